// SPDX-License-Identifier: MIT
// Times generation runs on large pictures against writing the same number of
// bytes with one large write, and reports how much memory a run adds; the
// mixed picture also as a Unicode run of a Greek text, and through the tone
// stage of "auto".
//
//   bench_engine [megapixels]   (default 12)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FlatPicture.h"
#include "documents/HtmlDocument.h"
#include "engine/GenerateMosaic.h"
#include "pictures/Bitmap.h"
#include "platform/TextFile.h"
#include "sources/TextSource.h"
#include "support/ProcessStats.h"

namespace {

using gq::bench::FlatColourPicture;
using gq::bench::FlatPicture;

using gq::test::PeakKiB;
using gq::test::ResetPeak;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The same bytes through a buffer of the writer's size, without formatting.
double ChunkedWrite(const std::string& path, std::size_t bytes) {
  std::vector<char> chunk(gq::TextFileWriter::kBufferSize, 'x');
  ::sync();
  auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (std::size_t done = 0; done < bytes;) {
    ssize_t n = ::write(fd, chunk.data(), std::min(chunk.size(), bytes - done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return Seconds(std::chrono::steady_clock::now() - start);
}

double OneLargeWrite(const std::string& path, std::size_t bytes) {
  std::unique_ptr<char[]> buffer(new char[bytes]);
  for (std::size_t i = 0; i < bytes; i += 4096) buffer[i] = 'x';  // touch it before timing
  ::sync();
  auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::write(fd, buffer.get() + done, bytes - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return Seconds(std::chrono::steady_clock::now() - start);
}

// A text in Greek for the Unicode run: two bytes of UTF-8 for most
// characters, a combining accent here and there.
const char* const kGreekText =
    "\u0394\u03B7\u03BC\u03B9\u03BF\u03C5\u03C1\u03B3\u03B5\u03AF \u03AD\u03BD\u03B1 "
    "\u03BA\u03B5\u03AF\u03BC\u03B5\u03BD\u03BF \u03BC\u03C9\u03C3\u03B1\u03CA\u03BA\u03CC "
    "\u03B1\u03C0\u03CC \u03BC\u03B9\u03B1 \u03B5\u03B9\u03BA\u03CC\u03BD\u03B1 \r\n"
    "\u03BA\u03B1\u03B9 \u03AD\u03BD\u03B1 \u03BA\u03B5\u03AF\u03BC\u03B5\u03BD\u03BF "
    "\u03C4\u03B7\u03C2 \u03B5\u03C0\u03B9\u03BB\u03BF\u03B3\u03AE\u03C2 \u03C3\u03B1\u03C2. \r\n"
    "\u03A4\u03BF \u03BC\u03AD\u03B3\u03B5\u03B8\u03BF\u03C2 \u03C4\u03C9\u03BD "
    "\u03B3\u03C1\u03B1\u03BC\u03BC\u03AC\u03C4\u03C9\u03BD "
    "\u03B4\u03B5\u03AF\u03C7\u03BD\u03B5\u03B9 "
    "\u03C4\u03B7 \u03C6\u03C9\u03C4\u03B5\u03B9\u03BD\u03CC\u03C4\u03B7\u03C4\u03B1 \r\n"
    "\u03BA\u03AC\u03B8\u03B5 \u03C3\u03B7\u03BC\u03B5\u03AF\u03BF\u03C5 \u03C4\u03B7\u03C2 "
    "\u03B5\u03B9\u03BA\u03CC\u03BD\u03B1\u03C2, \u03BA\u03B1\u03B9 \u03C4\u03BF "
    "\u03BA\u03B5\u03AF\u03BC\u03B5\u03BD\u03BF \u03BC\u03AD\u03BD\u03B5\u03B9 "
    "\u03B1\u03BD\u03B1\u03B3\u03BD\u03CE\u03C3\u03B9\u03BC\u03BF. \r\n"
    "A\u0301\u03BB\u03C6\u03B1 \u03B2\u03B7\u0301\u03C4\u03B1 \u03B3\u03AC\u03BC\u03BC\u03B1.";

// Prints the figures of runs on the picture; returns the best run's time.
double Measure(const char* name, FlatPicture& picture, const std::filesystem::path& dir,
               bool colour = false, bool unicode = false, gq::ToneMode tone = gq::ToneMode::None) {
  gq::StringTextLines text(unicode ? std::string(kGreekText) : gq::InitialText());
  gq::TextFeeds feeds;
  gq::RandomGenerator random;
  gq::MosaicSettings settings;
  settings.Unicode = unicode;
  settings.Texts.RandomExtra = "3";
  settings.Colour = colour;
  settings.Tone.Mode = tone;
  const gq::DocumentDescription document;
  const std::string path = (dir / document.Path).string();

  double best_run = 1e9, best_write = 1e9, best_chunked = 1e9;
  long added_kib = 0;
  std::uintmax_t bytes = 0;
  for (int round = 0; round < 5; ++round) {
    // The baseline goes first from the second round on, so that neither
    // side always meets the page cache in the state the other left.
    if (round > 0) {
      best_write = std::min(best_write, OneLargeWrite((dir / "baseline.bin").string(), bytes));
      std::filesystem::remove((dir / "baseline.bin").string());
    }
    ResetPeak();
    const long before = PeakKiB();
    // Each timed step starts with the earlier steps' pages on disk, so that
    // none pays for another's write-back.
    ::sync();
    auto start = std::chrono::steady_clock::now();
    {
      gq::HtmlDocument html(path, document);
      gq::GenerateMosaic(settings, {picture, text}, {feeds, random}, html);
    }
    best_run = std::min(best_run, Seconds(std::chrono::steady_clock::now() - start));
    added_kib = std::max(added_kib, PeakKiB() - before);
    bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    if (round == 0) {
      best_write = std::min(best_write, OneLargeWrite((dir / "baseline.bin").string(), bytes));
      std::filesystem::remove((dir / "baseline.bin").string());
    }
    best_chunked = std::min(best_chunked, ChunkedWrite((dir / "chunked.bin").string(), bytes));
    std::filesystem::remove((dir / "chunked.bin").string());
  }
  std::printf(
      "%-13s %5.1f MB document: run %.3f s, one write %.3f s, ratio %.2f (aim 1.5); "
      "the bytes in writer-sized chunks %.3f s; "
      "memory added by the run %ld KiB (picture %zu KiB)\n",
      name, bytes / 1e6, best_run, best_write, best_run / best_write, best_chunked, added_kib,
      static_cast<std::size_t>(picture.Width()) * picture.Height() * (colour ? 4 : 1) / 1024);
  return best_run;
}

// The mixed picture in colour: hues that drift across the picture, about as
// bright as the gray values, white kept white. Returns R, G, B per pixel.
std::vector<std::uint8_t> Tinted(const std::vector<std::uint8_t>& gray, std::int32_t w,
                                 std::int32_t h) {
  std::vector<std::uint8_t> rgb(gray.size() * 3);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const double v = gray[i];
      const double hue = (x * 0.0007 + y * 0.0011) * 2 * M_PI;
      for (int c = 0; c < 3; ++c) {
        const double tint = v == 255 ? 0 : 90 * std::cos(hue + c * 2 * M_PI / 3);
        rgb[3 * i + c] = static_cast<std::uint8_t>(std::clamp(v + tint, 0.0, 255.0));
      }
    }
  }
  return rgb;
}

}  // namespace

int main(int argc, char** argv) {
  const double megapixels = argc > 1 ? std::atof(argv[1]) : 12.0;
  const auto w = static_cast<std::int32_t>(std::sqrt(megapixels * 1e6 * 4 / 3));
  const auto h = static_cast<std::int32_t>(megapixels * 1e6 / w);
  std::string dir = (std::filesystem::temp_directory_path() / "gq-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 1;

  std::mt19937 rng(1);
  // dark: every pixel gives a cell. mixed: light and dark regions, as in a
  // photo, about half of the pixels white. noise: each pixel white or dark
  // at random, the worst case for the processor's branch prediction.
  std::vector<std::uint8_t> dark(std::size_t(w) * h), mixed(std::size_t(w) * h),
      noise(std::size_t(w) * h);
  for (auto& v : dark) v = static_cast<std::uint8_t>(rng() % 200);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      double wave = std::sin(x * 0.004) * std::cos(y * 0.003) + std::sin((x + y) * 0.0015);
      mixed[std::size_t(y) * w + x] =
          wave > 0 ? 255 : static_cast<std::uint8_t>(std::min(254.0, -wave * 180 + rng() % 40));
    }
  }
  for (auto& v : noise) v = rng() % 2 ? 255 : static_cast<std::uint8_t>(rng() % 255);
  std::printf("pictures of %d x %d (%.1f megapixels)\n", w, h, double(w) * h / 1e6);
  // The colour picture's gray values are those of its colours.
  std::vector<std::uint8_t> tinted = Tinted(mixed, w, h), tinted_gray(mixed.size());
  for (std::size_t i = 0; i < tinted_gray.size(); ++i) {
    tinted_gray[i] = gq::GrayOf(tinted[3 * i], tinted[3 * i + 1], tinted[3 * i + 2]);
  }
  FlatPicture dark_picture(w, h, std::move(dark));
  FlatPicture mixed_picture(w, h, std::move(mixed));
  FlatPicture noise_picture(w, h, std::move(noise));
  FlatColourPicture colour_picture(w, h, std::move(tinted_gray), std::move(tinted));
  Measure("dark", dark_picture, dir);
  const double mixed_run = Measure("mixed", mixed_picture, dir);
  Measure("noise", noise_picture, dir);
  // The coloured mixed picture without and with --colour: the same cells,
  // each line longer by its colour.
  const double classic = Measure("mixed colours", colour_picture, dir);
  const double coloured = Measure("--colour", colour_picture, dir, true);
  std::printf("--colour against the run without it on the same picture: ratio %.2f\n",
              coloured / classic);
  // The Unicode feed on the mixed picture, a Greek text: one grapheme
  // cluster per cell.
  const double unicode = Measure("--unicode", mixed_picture, dir, false, true);
  std::printf("--unicode against the classic run on the same picture: ratio %.2f\n",
              unicode / mixed_run);
  // The tone stage: a histogram read before the run, then the same run
  // over a table of sizes with the tone folded in. Its cells are others, so
  // each run is set against its own document's one write.
  const double toned = Measure("--tone auto", mixed_picture, dir, false, false, gq::ToneMode::Auto);
  std::printf("--tone auto against the classic run on the same picture: ratio %.2f\n",
              toned / mixed_run);
  std::filesystem::remove_all(dir);
  return 0;
}
