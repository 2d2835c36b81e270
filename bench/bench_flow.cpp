// SPDX-License-Identifier: MIT
// The flowing layout against the grid, on the shared photographs: what
// Tesseract reads back from each one's mosaic on A4 at 300 dpi (the words
// of three letters or more it reads, and how many of them are words of the
// text), how much the same rendering looks like the photo (the reference
// likeness tool on the box that the ink covers, r and SSIM after a
// one-cell blur, averaged over all photos and over the camera pictures),
// for the plain flowing layout, with weights, with weights
// and fitted inks, and through the "text" preset,
// and the time of a flowing run of 40,000 characters into a PDF.
//
//   bench_flow [--speed] [folder of photos]   (default: the shared test photos)
//
// With --speed, only the time of the flowing run.
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "PhotoBench.h"
#include "documents/DocumentMeasure.h"
#include "documents/DocumentSink.h"
#include "engine/GenerateMosaic.h"
#include "sources/PictureSource.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCells = 160;  // the picture's width in pixels (= cells)
// The width of the picture of the timed run: about 40,000 characters.
constexpr int kSpeedCells = 312;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The words of a text in lower case, of letters only.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

struct Reading {
  int read = 0;   // words of 3 letters or more
  int known = 0;  // of them, words of the text
};

Reading Read(const fs::path& png, const std::set<std::string>& vocabulary, const fs::path& dir) {
  const fs::path base = dir / "ocr";
  Reading r;
  if (!gq::bench::Run("OMP_THREAD_LIMIT=3 tesseract '" + png.string() + "' '" + base.string() +
                      "' -l eng >/dev/null 2>&1")) {
    return r;
  }
  for (const std::string& w : Words(ReadAll(base.string() + ".txt"))) {
    if (w.size() < 3) continue;
    ++r.read;
    r.known += vocabulary.count(w) > 0;
  }
  return r;
}

// The box of the PNG's pixels that are not the page's white, as x0,y0,x1,y1.
std::string InkBox(const fs::path& png) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
      for (int x = 0; x < w; ++x) {
        if ((row[x] & 0xFFFFFF) != 0xFFFFFF) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x + 1);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y + 1);
        }
      }
    }
  }
  cairo_surface_destroy(image);
  return std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) + "," +
         std::to_string(y1);
}

struct Likeness {
  double r = -1, ssim = -1;  // after a one-cell blur
};

// r and SSIM after a one-cell blur, from the reference tool.
Likeness LikenessOf(const fs::path& photo, const fs::path& png, const fs::path& dir) {
  const fs::path out = dir / "likeness.txt";
  if (!gq::bench::Run("/usr/bin/python3 '" GQ_SHARED_DIR "/tools/likeness' '" + photo.string() +
                      "' '" + png.string() + "' 6 --width " + std::to_string(kCells) + " --box " +
                      InkBox(png) + " > '" + out.string() + "' 2>/dev/null")) {
    return {};
  }
  const std::string text = ReadAll(out);
  const auto value = [&](const std::string& name) {
    const std::size_t at = text.find(" " + name + "=");
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + name.size() + 2));
  };
  return {value("r_blur"), value("ssim_blur")};
}

// Counts the characters of a flowing run on their way to the document.
class Counting final : public gq::CellSink {
 public:
  explicit Counting(gq::CellSink& inner) : inner_(inner) {}
  void Begin(const gq::MosaicSettings& s) override { inner_.Begin(s); }
  void Page(const gq::RunPage& page) override { inner_.Page(page); }
  void PutRun(const gq::CellRun& run) override {
    characters += static_cast<std::int64_t>(run.cells.size());
    inner_.PutRun(run);
  }
  void End() override { inner_.End(); }
  void Abandon() noexcept override { inner_.Abandon(); }
  std::int64_t characters = 0;

 private:
  gq::CellSink& inner_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool speed_only = argc > 1 && std::string(argv[1]) == "--speed";
  if (speed_only) {
    --argc;
    ++argv;
  }
  const fs::path folder = argc > 1 ? argv[1] : GQ_SHARED_DIR "/testdata/photos";
  std::vector<fs::path> photos;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".jpg" || ext == ".png") photos.push_back(entry.path());
  }
  std::sort(photos.begin(), photos.end());
  if (photos.empty()) {
    std::printf("no photos in %s\n", folder.string().c_str());
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("bench_flow." + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string text_file = GQ_TEXT;
  const std::vector<std::string> text_words = Words(ReadAll(text_file));
  const std::set<std::string> vocabulary(text_words.begin(), text_words.end());
  const bool have_tesseract = gq::bench::Run("tesseract --version >/dev/null 2>&1");
  if (!have_tesseract) std::printf("no tesseract: the words are not read\n");
  if (speed_only) photos.resize(1);

  struct Layout {
    const char* name;
    const char* options;
  };
  const Layout layouts[] = {{"grid", ""},
                            {"flow", "--layout flow"},
                            {"flow, tone none", "--layout flow --tone none"},
                            {"flow, weights", "--layout flow --weights 200-700"},
                            {"flow, fit, weights", "--layout flow --fit-ink --weights 200-700"},
                            {"preset text", "--preset text"}};
  if (!speed_only) {
    std::printf(
        "A4 at 300 dpi, %d cells across; Tesseract: words of 3+ letters read, of them words "
        "of the text (share); likeness: r and SSIM after a one-cell blur on the ink's box\n",
        kCells);
    std::printf("%-24s", "photo");
    for (const Layout& l : layouts) std::printf(" | %-36s", l.name);
    std::printf("\n");
  }
  std::vector<double> sum_r(std::size(layouts)), sum_ssim(std::size(layouts)),
      sum_share(std::size(layouts));
  std::vector<int> sum_known(std::size(layouts));
  // Of the shared photographs, the camera pictures have names in capitals;
  // coins, moon and the deep field are of another kind, and the cameras'
  // likeness is averaged apart as well.
  const auto camera = [](const fs::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
  };
  std::vector<double> camera_r(std::size(layouts)), camera_ssim(std::size(layouts));
  int cameras = 0;
  for (const fs::path& photo : photos) {
    if (speed_only) break;
    cameras += camera(photo);
    std::printf("%-24s", photo.filename().string().c_str());
    for (std::size_t i = 0; i < std::size(layouts); ++i) {
      const fs::path png = dir / "page.png";
      const std::string command = "'" GQ_CLI "' -q '" + photo.string() + "' -t '" + text_file +
                                  "' --font 'DejaVu Sans' --width " + std::to_string(kCells) +
                                  " --page A4 " + layouts[i].options + " -o '" + png.string() + "'";
      if (!gq::bench::Run(command)) {
        std::printf(" | %-36s", "failed");
        continue;
      }
      const Reading reading = have_tesseract ? Read(png, vocabulary, dir) : Reading{};
      const Likeness like = LikenessOf(photo, png, dir);
      const double share = reading.read ? double(reading.known) / reading.read : 0;
      sum_r[i] += like.r;
      sum_ssim[i] += like.ssim;
      sum_share[i] += share;
      sum_known[i] += reading.known;
      if (camera(photo)) {
        camera_r[i] += like.r;
        camera_ssim[i] += like.ssim;
      }
      std::printf(" | %4d read %4d known %3.0f%% r %.3f ssim %.3f", reading.read, reading.known,
                  100 * share, like.r, like.ssim);
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  if (!speed_only) {
    std::printf("%-24s", "mean");
    for (std::size_t i = 0; i < std::size(layouts); ++i) {
      std::printf(" | %9s %4.0f known %3.0f%% r %.3f ssim %.3f", "",
                  double(sum_known[i]) / photos.size(), 100 * sum_share[i] / photos.size(),
                  sum_r[i] / photos.size(), sum_ssim[i] / photos.size());
    }
    std::printf("\n");
    if (cameras > 0) {
      std::printf("%-24s", "mean of the cameras'");
      for (std::size_t i = 0; i < std::size(layouts); ++i) {
        std::printf(" | %25s r %.3f ssim %.3f", "", camera_r[i] / cameras,
                    camera_ssim[i] / cameras);
      }
      std::printf("\n");
    }
  }

  // Speed: a flowing run of about 40,000 characters into a PDF.
  gq::PictureSource picture;
  picture.LoadFromFile(photos.front().string());
  picture.ScaleTo(kSpeedCells, std::nullopt);
  gq::StringTextLines lines(ReadAll(text_file));
  gq::MosaicSettings settings;
  settings.Layout = gq::LayoutMode::Flow;
  gq::DocumentDescription document;
  document.Format = gq::DocumentFormat::Pdf;
  document.FontName = "DejaVu Sans";
  document.Path = (dir / "speed.pdf").string();
  std::int64_t characters = 0;
  const gq::bench::Times times = gq::bench::Measure(5, [&] {
    gq::TextFeeds feeds;
    gq::RandomGenerator random;
    std::unique_ptr<gq::CellSink> sink = gq::MakeDocumentSink(document, document.Path);
    Counting counting(*sink);
    gq::DocumentMeasure measure(document, settings);
    gq::GenerateMosaic(settings, {picture, lines},
                       {feeds, random, gq::NoProgressSink(), nullptr, &measure}, counting);
    characters = counting.characters;
  });
  std::printf(
      "flow into a PDF, %s at %d pixels across: %lld characters, best %.3f s, median "
      "%.3f s\n",
      photos.front().filename().string().c_str(), kSpeedCells, static_cast<long long>(characters),
      times.best, times.median);
  fs::remove_all(dir);
  return 0;
}
