// SPDX-License-Identifier: MIT
// Times SVG, PDF and PNG runs against the HTML run of the same picture and
// reports the memory each adds; then a PDF poster of A0 on A4 sheets
// against the A0 page; then times our PDF against headless Chromium printing
// the HTML document of the same run to PDF. Every run is
// measured in a process of its own, so that memory freed by one run does
// not hide what the next one takes.
//
//   bench_documents [--no-chromium]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "FlatPicture.h"
#include "documents/DocumentSink.h"
#include "documents/HtmlDocument.h"
#include "engine/GenerateMosaic.h"
#include "sources/TextSource.h"
#include "support/ProcessStats.h"

namespace {

using gq::bench::FlatPicture;

using gq::test::PeakKiB;
using gq::test::ResetPeak;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Light and dark regions as in a photo, about half of the pixels white: the
// mixed picture of bench_engine, its waves scaled to the picture's width.
FlatPicture Mixed(double megapixels, std::uint32_t seed) {
  const auto w = static_cast<std::int32_t>(std::sqrt(megapixels * 1e6 * 4 / 3));
  const auto h = static_cast<std::int32_t>(megapixels * 1e6 / w);
  const double k = 4000.0 / w;
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> pixels(std::size_t(w) * h);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const double u = x * k, v = y * k;
      double wave = std::sin(u * 0.004) * std::cos(v * 0.003) + std::sin((u + v) * 0.0015);
      pixels[std::size_t(y) * w + x] =
          wave > 0 ? 255 : static_cast<std::uint8_t>(std::min(254.0, -wave * 180 + rng() % 40));
    }
  }
  return FlatPicture(w, h, std::move(pixels));
}

// Every pixel a cell of a random size.
FlatPicture Dark(std::int32_t side) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> pixels(std::size_t(side) * side);
  for (auto& v : pixels) v = static_cast<std::uint8_t>(rng() % 200);
  return FlatPicture(side, side, std::move(pixels));
}

struct RunResult {
  double seconds = 1e9;
  long added_kib = 0;
  std::uintmax_t bytes = 0;
  std::size_t cells = 0;
};

std::size_t CountCells(const std::string& html_path) {
  std::ifstream in(html_path, std::ios::binary);
  std::size_t cells = 0;
  for (std::string line; std::getline(in, line);) cells += line.rfind("<div", 0) == 0;
  return cells;
}

FlatPicture MakePicture(const std::string& name) {
  if (name == "photo") return Mixed(1.0, 3);
  if (name == "mixed") return Mixed(12.0, 1);
  return Dark(name == "dark100" ? 100 : 200);
}

gq::MosaicSettings Settings() {
  gq::MosaicSettings settings;
  settings.Texts.RandomExtra = "3";
  return settings;
}

// A document in DejaVu Sans at the path.
gq::DocumentDescription Document(gq::DocumentFormat format, const std::string& path) {
  gq::DocumentDescription document;
  document.Format = format;
  document.FontName = "DejaVu Sans";
  document.Path = path;
  return document;
}

// In the child: the best of some runs into the document, the most memory
// one added, and for HTML the number of cells.
int Child(const std::string& picture_name, const std::string& format_name, const std::string& page,
          const std::string& dir, int rounds) {
  FlatPicture picture = MakePicture(picture_name);
  gq::DocumentDescription document =
      Document(*gq::ParseDocumentFormat(format_name), dir + "/run." + format_name);
  // "A0/A4": a poster of A0 on sheets of A4.
  const std::size_t slash = page.find('/');
  if (slash != std::string::npos) {
    document.Poster = gq::ParsePageSize(page.substr(0, slash));
    document.Page = gq::ParsePageSize(page.substr(slash + 1));
  } else if (page != "-") {
    document.Page = gq::ParsePageSize(page);
  }
  const std::string& path = document.Path;
  gq::StringTextLines text(gq::InitialText());
  RunResult result;
  for (int round = 0; round < rounds; ++round) {
    gq::TextFeeds feeds;
    gq::RandomGenerator random;
    std::unique_ptr<gq::CellSink> sink = gq::MakeDocumentSink(document, path);
    ::sync();
    ResetPeak();
    const long before = PeakKiB();
    auto start = std::chrono::steady_clock::now();
    gq::GenerateMosaic(Settings(), {picture, text}, {feeds, random}, *sink);
    result.seconds = std::min(result.seconds, Seconds(std::chrono::steady_clock::now() - start));
    result.added_kib = std::max(result.added_kib, PeakKiB() - before);
    result.bytes = std::filesystem::file_size(path);
    if (document.Format == gq::DocumentFormat::Html) result.cells = CountCells(path);
    std::filesystem::remove(path);
  }
  std::printf("%.6f %ld %ju %zu %zu\n", result.seconds, result.added_kib, result.bytes,
              result.cells, picture.Bytes());
  return 0;
}

RunResult Measure(const std::string& picture, const char* format, const std::string& page,
                  const std::string& dir, int rounds, std::size_t* picture_bytes = nullptr) {
  const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe --run " + picture +
                              " " + format + " " + page + " '" + dir + "' " +
                              std::to_string(rounds);
  RunResult r;
  FILE* child = ::popen(command.c_str(), "r");
  std::size_t bytes = 0;
  if (!child || std::fscanf(child, "%lf %ld %ju %zu %zu", &r.seconds, &r.added_kib, &r.bytes,
                            &r.cells, &bytes) != 5) {
    std::printf("  %s: the run failed\n", format);
  }
  if (child) ::pclose(child);
  if (picture_bytes) *picture_bytes = bytes;
  return r;
}

void Formats(const char* label, const std::string& picture, const std::string& dir, int rounds) {
  std::size_t picture_bytes = 0;
  const RunResult base = Measure(picture, "html", "-", dir, rounds, &picture_bytes);
  std::printf("%s, %zu cells: HTML %.3f s, %.1f MB, memory added %ld KiB (picture %zu KiB)\n",
              label, base.cells, base.seconds, base.bytes / 1e6, base.added_kib,
              picture_bytes / 1024);
  for (const char* format : {"svg", "pdf", "png"}) {
    const RunResult r = Measure(picture, format, "A3", dir, rounds);
    std::printf(
        "  %s A3%s %8.3f s, ratio to HTML %7.2f; %7.1f MB; memory added %8ld KiB, %6.1f bytes per "
        "cell\n",
        format, std::string(format) == "png" ? " 300 dpi" : "        ", r.seconds,
        r.seconds / base.seconds, r.bytes / 1e6, r.added_kib,
        r.added_kib * 1024.0 / double(std::max<std::size_t>(1, base.cells)));
  }
  std::fflush(stdout);
}

// The PDF of an A0 poster on A4 sheets against the PDF of one A0 page.
void Poster(const char* label, const std::string& picture, const std::string& dir, int rounds) {
  const RunResult page = Measure(picture, "pdf", "A0", dir, rounds);
  const RunResult sheets = Measure(picture, "pdf", "A0/A4", dir, rounds);
  std::printf(
      "%s: PDF on an A0 page %.3f s, %.2f MB, memory added %ld KiB; on A4 sheets %.3f s "
      "(%.2fx), %.2f MB (%.2fx), memory added %ld KiB\n",
      label, page.seconds, page.bytes / 1e6, page.added_kib, sheets.seconds,
      sheets.seconds / page.seconds, sheets.bytes / 1e6, double(sheets.bytes) / double(page.bytes),
      sheets.added_kib);
  std::fflush(stdout);
}

// Our PDF of the picture against headless Chromium printing the HTML
// document of the same run.
void AgainstChromium(const std::string& picture_name, const std::string& dir) {
  const RunResult ours = Measure(picture_name, "pdf", "-", dir, 3);
  FlatPicture picture = MakePicture(picture_name);
  gq::StringTextLines text(gq::InitialText());
  gq::TextFeeds feeds;
  gq::RandomGenerator random;
  const gq::DocumentDescription document = Document(gq::DocumentFormat::Html, dir + "/m.htm");
  {
    gq::HtmlDocument html(document.Path, document);
    gq::GenerateMosaic(Settings(), {picture, text}, {feeds, random}, html);
  }
  const std::size_t cells = CountCells(document.Path);
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync "
      "--user-data-dir='" +
      dir + "/profile' --no-pdf-header-footer --print-to-pdf='" + dir + "/chromium.pdf' 'file://" +
      document.Path + "' >/dev/null 2>&1";
  auto start = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  const double chromium = Seconds(std::chrono::steady_clock::now() - start);
  if (rc != 0 || !std::filesystem::exists(dir + "/chromium.pdf")) {
    std::printf("%zu cells: chromium failed (status %d)\n", cells, rc);
    return;
  }
  std::printf(
      "%6zu cells: our PDF %.3f s (%.2f MB), chromium --print-to-pdf %.2f s (%.2f MB): ours "
      "%.0fx faster (aim 200x)\n",
      cells, ours.seconds, ours.bytes / 1e6, chromium,
      std::filesystem::file_size(dir + "/chromium.pdf") / 1e6, chromium / ours.seconds);
  std::filesystem::remove(dir + "/chromium.pdf");
  std::filesystem::remove(document.Path);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "--run") {
    return Child(argv[2], argv[3], argv[4], argv[5], std::atoi(argv[6]));
  }
  const bool chromium = !(argc > 1 && std::string(argv[1]) == "--no-chromium");
  std::string dir = (std::filesystem::temp_directory_path() / "gq-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 1;
  Formats("1-megapixel photo-like picture", "photo", dir, 3);
  Formats("12-megapixel mixed picture", "mixed", dir, 1);
  Poster("1-megapixel photo-like picture", "photo", dir, 3);
  Poster("12-megapixel mixed picture", "mixed", dir, 1);
  if (chromium && std::system("command -v chromium >/dev/null") == 0) {
    AgainstChromium("dark100", dir);
    AgainstChromium("dark200", dir);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
