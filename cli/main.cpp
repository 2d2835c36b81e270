// SPDX-License-Identifier: MIT
// glyphquilt-cli: the mosaic engine for scripts and batch work.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/CliOptions.h"
#include "documents/DocumentSink.h"
#include "engine/GenerateMosaic.h"
#include "glyphquilt/Version.h"
#include "platform/ByteSource.h"
#include "platform/Exceptions.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"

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
  void Finish() {
    if (shown_ >= 0) std::fputs("\n", stderr);
  }

 private:
  std::int32_t max_ = 0;
  int shown_ = -1;
};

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

  TerminalProgress terminal;
  gq::NoProgress silent;
  const bool show_progress = !options.Quiet && ::isatty(STDERR_FILENO);
  gq::ProgressSink& progress = show_progress ? static_cast<gq::ProgressSink&>(terminal) : silent;
  try {
    gq::PictureSource picture;
    if (options.Picture) picture.LoadFromFile(*options.Picture);
    gq::StringTextLines text(options.Text ? gq::LoadTextFile(*options.Text) : gq::InitialText());
    gq::CharacterFeed feed;
    gq::RandomGenerator random;
    gq::RecordingOpener opener;  // opened after the run, when --open asks for it
    gq::DocumentOptions document = options.Document;
    document.warning = [](const std::string& warning) {
      std::cerr << "glyphquilt-cli: warning: " << warning << "\n";
    };
    std::unique_ptr<gq::CellSink> sink = gq::MakeDocumentSink(options.Job.OutputPath, document);
    gq::GenerateMosaic(options.Job, {picture, text}, {feed, random, progress, opener}, *sink);
    if (show_progress) terminal.Finish();
    if (options.Open) {
      for (const gq::ShellRequest& request : opener.requests)
        gq::DefaultShellOpener().Open(request);
    }
    if (!options.Quiet) {
      std::cerr << "glyphquilt-cli: wrote " << gq::AbsolutePath(options.Job.OutputPath) << "\n";
    }
  } catch (const gq::Exception& e) {
    if (show_progress) terminal.Finish();
    std::cerr << "glyphquilt-cli: " << gq::ReportText(e.Message()) << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "glyphquilt-cli: " << gq::ReportText(gq::msg::kOutOfMemory) << "\n";
    return 1;
  }
  return 0;
}
