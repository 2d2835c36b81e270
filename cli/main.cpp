// SPDX-License-Identifier: MIT
// glyphquilt-cli: the mosaic engine for scripts and batch work.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/MosaicRequest.h"
#include "cli/Batch.h"
#include "cli/CliOptions.h"
#include "cli/Compressed.h"
#include "cli/Report.h"
#include "glyphquilt/Version.h"
#include "platform/ByteSource.h"
#include "platform/Exceptions.h"
#include "platform/IntConvert.h"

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

// Tells the streams directly, for a single picture.
class StreamReport : public gq::Report {
 public:
  void Warning(const std::string& text) override {
    std::cerr << "glyphquilt-cli: warning: " << text << "\n";
  }
  void Failure(const std::string& text, bool usage) override {
    std::cerr << "glyphquilt-cli: " << text << "\n";
    if (usage) std::cerr << "Try 'glyphquilt-cli --help' for more information.\n";
  }
  void Wrote(const std::string& where) override {
    std::cerr << "glyphquilt-cli: wrote " << where << "\n";
  }
  void Likeness(const std::string& line, bool to_stderr) override {
    (to_stderr ? std::cerr : std::cout) << line << std::flush;
  }
};

// The number option whose text the run could not convert, in the order the
// run converts them; "" where none fails.
std::string FailedNumberOption(const gq::SettingTexts& texts, const std::string& message) {
  const std::pair<const char*, const std::string*> numbers[] = {
      {"--min-size", &texts.MinSize},
      {"--max-size", &texts.MaxSize},
      {"--levels", &texts.Levels},
      {"--grid-size", &texts.GridSize},
      {"--random-extra", &texts.RandomExtra},
      {"--base-extra", &texts.BaseExtra}};
  for (const auto& [name, text] : numbers) {
    if (gq::TryStrToInt(*text)) continue;
    if (message == gq::Format(gq::msg::kInvalidInteger, {*text})) return name;
    return "";
  }
  return "";
}

// Runs the request, with its picture and document from the options; the
// exit status.
int RunRequestOf(const gq::CliOptions& options, gq::Report& report, gq::ProgressSink& progress) {
  gq::MosaicRequest request = options.Request;
  request.PictureFromPipe = true;
  gq::PictureSource picture;
  gq::TextFeeds feeds;
  gq::RandomGenerator random;
  const gq::RequestServices services{picture,
                                     feeds,
                                     random,
                                     nullptr,
                                     progress,
                                     gq::DefaultShellOpener(),
                                     [&](const std::string& warning) { report.Warning(warning); }};
  gq::RequestResult result;
  try {
    if (options.Compressed) {
      gq::RefuseToOverwriteInputs(request);
      gq::CompressedTarget compressed(request.Document.Path);
      request.Document.Path = compressed.DocumentPath();
      result = gq::RunRequest(request, services);
      compressed.Commit();
      request.Document.Path = options.Request.Document.Path;
    } else {
      result = gq::RunRequest(request, services);
    }
  } catch (const gq::ESettingOutOfRange& e) {
    // A value the option takes only within bounds this run sets: refused as
    // the options' other values are.
    report.Failure(e.Report(OptionName(e.Which())), true);
    return 2;
  } catch (const gq::Exception& e) {
    // The system's reason after the message, where the message does not
    // give it; a number option the run cannot convert is named.
    std::string option;
    if (e.File().empty() && dynamic_cast<const gq::EConvertError*>(&e)) {
      option = FailedNumberOption(request.Run.Texts, e.Message());
    }
    report.Failure((e.File().empty() ? "" : e.File() + ": ") +
                       (option.empty() ? "" : option + ": ") + gq::ReportText(e.Message()) +
                       (e.Cause().empty() ? "" : " (" + e.Cause() + ")"),
                   false);
    return 1;
  } catch (const std::bad_alloc&) {
    report.Failure(gq::ReportText(gq::msg::kOutOfMemory), false);
    return 1;
  }
  const std::string& target = request.Document.Path;
  if (!options.Quiet || options.Batch) {
    report.Wrote(gq::OnStandardOutput(target) ? std::string("standard output")
                                              : gq::AbsolutePath(target));
  }
  if (result.likeness) {
    // Beside a document on standard output, on standard error.
    report.Likeness(LikenessLine(*result.likeness), gq::OnStandardOutput(target));
  }
  return 0;
}

// Runs the request of a single picture; the exit status.
int Run(const gq::CliOptions& options) {
  TerminalProgress terminal;
  const bool show_progress = !options.Quiet && ::isatty(STDERR_FILENO);
  gq::ProgressSink& progress =
      show_progress ? static_cast<gq::ProgressSink&>(terminal) : gq::NoProgressSink();
  // The progress line ends before anything else is told.
  class Finishing : public StreamReport {
   public:
    explicit Finishing(TerminalProgress& terminal) : terminal_(terminal) {}
    void Failure(const std::string& text, bool usage) override {
      terminal_.Finish();
      StreamReport::Failure(text, usage);
    }
    void Wrote(const std::string& where) override {
      terminal_.Finish();
      StreamReport::Wrote(where);
    }
    void Likeness(const std::string& line, bool to_stderr) override {
      terminal_.Finish();
      StreamReport::Likeness(line, to_stderr);
    }

   private:
    TerminalProgress& terminal_;
  } report(terminal);
  const int status = RunRequestOf(options, report, progress);
  terminal.Finish();
  return status;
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
  if (options.Batch) return gq::RunBatch(options, RunRequestOf);
  return Run(options);
}
