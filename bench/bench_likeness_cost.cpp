// SPDX-License-Identifier: MIT
// What measuring costs: the ink meter of a run's font, text and grid (what
// a tone stage matching the ink borrows), and a request measuring its
// likeness against the same request writing a PNG document.
//
// usage: bench_likeness_cost [PICTURE [WIDTH...]]  (default: the built-in
// picture, at 160 and 400 cells across)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PhotoBench.h"
#include "app/MosaicRequest.h"
#include "measures/InkMeter.h"
#include "sources/TextSource.h"

namespace {

using gq::bench::Measure;
using gq::bench::Times;

// Times holds seconds, so both figures are multiplied by 1e3 to print milliseconds.
void Report(const char* what, const Times& t) {
  std::printf("%-44s %8.1f ms (median %8.1f ms)\n", what, t.best * 1e3, t.median * 1e3);
}

// The meter as a run would make it, asked for every size from 0 to largest.
void MeterRun(const gq::MosaicSettings& settings, const gq::DocumentDescription& document,
              std::int32_t largest) {
  // The meter is built from the parsed settings, so the size strings set below (such as "24") take
  // effect only through this step.
  const gq::MosaicSettings parsed = gq::ParseSettings(settings);
  const gq::StringTextLines text(gq::InitialText());
  const gq::InkMeter meter(parsed, document, gq::SampleGlyphs(parsed, text));
  double sum = 0;
  // Sizes run from 0 to largest inclusive: 16 calls of Ink for largest 15.
  for (std::int32_t size = 0; size <= largest; ++size) sum += meter.Ink(size);
  // Using the sum keeps the Ink calls' results from going unread; a negative total ends the
  // process.
  if (sum < 0) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  // An empty name means the built-in picture: request_of then leaves PictureFile unset.
  const std::string picture_file = argc > 1 ? argv[1] : "";
  std::vector<std::int32_t> widths;
  // Widths come from the second argument on; a non-number gives 0 through atoi.
  for (int i = 2; i < argc; ++i) widths.push_back(std::atoi(argv[i]));
  if (widths.empty()) widths = {160, 400};
  // The process id in the folder's name keeps runs at the same time apart.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("bench_likeness_cost." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);

  gq::DocumentDescription font;
  gq::MosaicSettings initial;
  Report("ink meter, initial numbers (sizes 0-15)",
         Measure(9, [&] { MeterRun(initial, font, 15); }));
  gq::MosaicSettings wide = initial;
  wide.Texts.MinSize = "0";
  wide.Texts.MaxSize = "24";
  wide.Texts.Levels = "24";
  Report("ink meter, sizes 0-24", Measure(9, [&] { MeterRun(wide, font, 24); }));

  for (const std::int32_t width : widths) {
    std::printf("%s at %d cells across:\n",
                picture_file.empty() ? "the built-in picture" : picture_file.c_str(), width);
    // The format follows the path's extension, and the likeness runs write to their own "y" files.
    const auto request_of = [&](const char* name, bool likeness) {
      gq::MosaicRequest request;
      if (!picture_file.empty()) request.PictureFile = picture_file;
      request.Width = width;
      request.Document.Path = (dir / name).string();
      request.Document.Format = gq::FormatForPath(request.Document.Path);
      request.Likeness = likeness;
      return request;
    };
    const auto run = [&](const gq::MosaicRequest& request) {
      gq::PictureSource picture;
      gq::TextFeeds feeds;
      gq::RandomGenerator random;
      gq::RunRequest(request, {picture, feeds, random});
    };
    const Times html = Measure(7, [&] { run(request_of("x.htm", false)); });
    const Times png = Measure(7, [&] { run(request_of("x.png", false)); });
    const Times html_likeness = Measure(7, [&] { run(request_of("y.htm", true)); });
    const Times png_likeness = Measure(7, [&] { run(request_of("y.png", true)); });
    Report("  HTML", html);
    Report("  PNG", png);
    Report("  HTML with the likeness", html_likeness);
    Report("  PNG with the likeness", png_likeness);
    // The likeness's cost is the HTML median with it minus the one without, over the PNG median:
    // with 40 ms, 30 ms and a 50 ms PNG, 10 / 50 gives 20%.
    std::printf("  the likeness costs %.0f%% of writing the PNG (medians: %.1f ms of %.1f ms)\n",
                100 * (html_likeness.median - html.median) / png.median,
                (html_likeness.median - html.median) * 1e3, png.median * 1e3);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
