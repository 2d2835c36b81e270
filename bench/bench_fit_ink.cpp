// SPDX-License-Identifier: MIT
// What weights and fitted inks cost: a photo's HTML document with
// --tone auto, against the same with --fit-ink and --weights 200-700, at
// about 40,000 and about 1,000,000 cells (the ink meter made in each run,
// as the tool makes it).
//
//   bench_fit_ink [PICTURE]   (default: Garden.jpg of the shared photos)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "PhotoBench.h"
#include "app/MosaicRequest.h"

namespace {

using gq::bench::Measure;
using gq::bench::Times;

}  // namespace

int main(int argc, char** argv) {
  const std::string picture_file =
      argc > 1 ? argv[1] : (std::filesystem::path(GQ_PHOTO_DIR) / "Garden.jpg").string();
  const auto dir =
      std::filesystem::temp_directory_path() / ("bench_fit_ink." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Picture widths that give about 40,000 and 1,000,000 cells of a photo
  // of 4:3 whose every pixel is a cell.
  for (const std::int32_t width : {268, 1341}) {
    const auto run = [&](bool fitted, std::int64_t* cells) {
      gq::MosaicRequest request;
      request.PictureFile = picture_file;
      request.Width = width;
      request.Document.Path = (dir / "x.htm").string();
      request.Run.Tone.Mode = gq::ToneMode::Auto;
      if (fitted) {
        request.Run.FitInk = true;
        request.Run.WeightLow = 200;
        request.Run.WeightHigh = 700;
      }
      gq::PictureSource picture;
      gq::TextFeeds feeds;
      gq::RandomGenerator random;
      gq::RunRequest(request, {picture, feeds, random});
      if (cells) {
        // One line per cell, besides the two of the header and the footer.
        std::ifstream html(request.Document.Path, std::ios::binary);
        std::int64_t lines = 0;
        for (std::string line; std::getline(html, line);) ++lines;
        *cells = lines - 3;
      }
    };
    std::int64_t cells = 0;
    run(false, &cells);
    const int runs = width < 500 ? 9 : 3;
    const Times plain = Measure(runs, [&] { run(false, nullptr); });
    const Times fitted = Measure(runs, [&] { run(true, nullptr); });
    std::printf(
        "%s at %d across, %lld cells: --tone auto %.1f ms, with --fit-ink --weights "
        "200-700 %.1f ms (%.2f x)\n",
        std::filesystem::path(picture_file).filename().c_str(), width,
        static_cast<long long>(cells), plain.best * 1e3, fitted.best * 1e3,
        fitted.best / plain.best);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
