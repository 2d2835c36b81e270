// SPDX-License-Identifier: MIT
// glyphquilt-cli: the mosaic engine for scripts and batch work.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/MosaicRequest.h"
#include "cli/CliOptions.h"
#include "glyphquilt/Version.h"
#include "platform/ByteSource.h"
#include "platform/Exceptions.h"

namespace {

// A one-line progress display on a terminal.
class TerminalProgress : public gq::ProgressSink {
 public:
  void SetMaximum(std::int32_t maximum) override { max_ = maximum; }
  void SetPosition(std::int32_t position) override {
    if (max_ <= 0) return;
    int percent = static_cast<int>((std::int64_t{position} + 1) * 100 / max_);
    if (percent > shown_) {
      shown_ = percent;
      std::fprintf(stderr, "\rglyphquilt-cli: %3d%%", percent);
      std::fflush(stderr);
    }
  }
  // Ends the display's line, if it showed one.
  void Finish() {
    if (shown_ >= 0) std::fputs("\n", stderr);
    shown_ = -1;
  }

 private:
  std::int32_t max_ = 0;
  int shown_ = -1;
};

// A figure with the given decimals, or "n/a" where the picture gives none
// (an SSIM of fewer than 11 cells across or down, a flat picture).
std::string Figure(double value, int decimals) {
  if (std::isnan(value)) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "likeness: correlation 0.9312, SSIM 0.5621, ink 0.412 to 0.998"
std::string LikenessLine(const gq::LikenessFigures& f) {
  if (std::isnan(f.ink_min))
    return "likeness: not measured: the drawing would be too large, or the grid has no pitch\n";
  return "likeness: correlation " + Figure(f.correlation, 4) + ", SSIM " + Figure(f.ssim, 4) +
         ", ink " + Figure(f.ink_min, 3) + " to " + Figure(f.ink_max, 3) + "\n";
}

// The option of a setting.
const char* OptionName(gq::ESettingOutOfRange::Setting setting) {
  switch (setting) {
    case gq::ESettingOutOfRange::Setting::MinSize:
      return "--min-size";
    case gq::ESettingOutOfRange::Setting::BaseExtra:
      return "--base-extra";
    case gq::ESettingOutOfRange::Setting::RandomExtra:
      return "--random-extra";
    case gq::ESettingOutOfRange::Setting::GridSize:
      return "--grid-size";
  }
  return "";
}

// Runs the request; the exit status.
int Run(const gq::CliOptions& options) {
  const gq::MosaicRequest& request = options.Request;
  TerminalProgress terminal;
  const bool show_progress = !options.Quiet && ::isatty(STDERR_FILENO);
  gq::PictureSource picture;
  gq::TextFeeds feeds;
  gq::RandomGenerator random;
  gq::ProgressSink& progress =
      show_progress ? static_cast<gq::ProgressSink&>(terminal) : gq::NoProgressSink();
  const gq::RequestServices services{picture,
                                     feeds,
                                     random,
                                     nullptr,
                                     progress,
                                     gq::DefaultShellOpener(),
                                     [](const std::string& warning) {
                                       std::cerr << "glyphquilt-cli: warning: " << warning << "\n";
                                     }};
  gq::RequestResult result;
  try {
    result = gq::RunRequest(request, services);
  } catch (const gq::ESettingOutOfRange& e) {
    // A value the option takes only within bounds this run sets: refused as
    // the options' other values are.
    terminal.Finish();
    std::cerr << "glyphquilt-cli: " << e.Report(OptionName(e.Which())) << "\n"
              << "Try 'glyphquilt-cli --help' for more information.\n";
    return 2;
  } catch (const gq::Exception& e) {
    terminal.Finish();
    // The system's reason after the message, where the message does not give it.
    std::cerr << "glyphquilt-cli: " << (e.File().empty() ? "" : e.File() + ": ")
              << gq::ReportText(e.Message()) << (e.Cause().empty() ? "" : " (" + e.Cause() + ")")
              << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    terminal.Finish();
    std::cerr << "glyphquilt-cli: " << gq::ReportText(gq::msg::kOutOfMemory) << "\n";
    return 1;
  }
  terminal.Finish();
  if (!options.Quiet) {
    const std::string& target = request.Document.Path;
    std::cerr << "glyphquilt-cli: wrote "
              << (gq::OnStandardOutput(target) ? std::string("standard output")
                                               : gq::AbsolutePath(target))
              << "\n";
  }
  if (result.likeness) {
    // Beside a document on standard output, on standard error.
    std::ostream& out = gq::OnStandardOutput(request.Document.Path) ? std::cerr : std::cout;
    out << LikenessLine(*result.likeness) << std::flush;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  gq::CliOptions options;
  try {
    options = gq::ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const gq::UsageError& e) {
    std::cerr << "glyphquilt-cli: " << e.message << "\n"
              << "Try 'glyphquilt-cli --help' for more information.\n";
    return 2;
  }
  if (options.Help) {
    std::cout << gq::CliUsage();
    return 0;
  }
  if (options.Version) {
    std::cout << "glyphquilt-cli " << gq::kProgramVersion << "\n";
    return 0;
  }
  return Run(options);
}
