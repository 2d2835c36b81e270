// SPDX-License-Identifier: MIT
// glyphquilt-cli: the mosaic engine for scripts and batch work.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/CliOptions.h"
#include "documents/DocumentSink.h"
#include "engine/GenerateMosaic.h"
#include "glyphquilt/Version.h"
#include "platform/ByteSource.h"
#include "platform/Exceptions.h"
#include "platform/ReplacingFile.h"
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

// Browsers take minutes to show a document of a few hundred thousand cells,
// and one cell per pixel of a photo gives millions.
constexpr std::int64_t kManyCells = 250000;
// A cell line of a typical document, in bytes.
constexpr std::int64_t kBytesPerCell = 80;

void WarnOfLargeDocument(const gq::MosaicJob& job, gq::PictureSource& picture) {
  const std::int64_t cells = gq::CountCells(job, picture);
  if (cells <= kManyCells) return;
  const gq::PixelSize size = picture.OriginalSize();
  std::cerr << "glyphquilt-cli: warning: the document will hold " << cells << " cells (about "
            << (cells * kBytesPerCell + 500000) / 1000000 << " MB) for the " << size.width << " x "
            << size.height
            << " pixels of the picture, more than a browser shows quickly; --width N or "
               "--height N scales the picture down\n";
}

// The bytes of standard input.
std::string ReadStandardInput() {
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      throw gq::Exception(gq::msg::kTextLoadError);
    }
  }
  return bytes;
}

// The text of the run, as a text file's bytes are taken; without --unicode,
// says what the code page lost.
std::string LoadText(const gq::CliOptions& options) {
  if (!options.Text) return gq::InitialText();
  const bool from_stdin = *options.Text == "-";
  if (options.Job.Unicode) {
    return from_stdin ? gq::UnicodeTextFromFileBytes(ReadStandardInput())
                      : gq::LoadUnicodeTextFile(*options.Text);
  }
  gq::TextLoss loss;
  std::string text = from_stdin ? gq::TextFromFileBytes(ReadStandardInput(), &loss)
                                : gq::LoadTextFile(*options.Text, &loss);
  const std::string name = from_stdin ? "standard input" : *options.Text;
  if (loss.utf16) {
    std::cerr << "glyphquilt-cli: warning: " << name
              << ": the text is UTF-16, read here byte by byte as Windows-1252; "
                 "--unicode reads it as UTF-16\n";
  }
  if (loss.replaced > 0) {
    std::cerr << "glyphquilt-cli: warning: " << name << ": " << loss.replaced
              << (loss.replaced == 1 ? " character of the text is" : " characters of the text are")
              << " not in Windows-1252 and became '?'; --unicode keeps them\n";
  }
  return text;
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

  TerminalProgress terminal;
  gq::NoProgress silent;
  const bool show_progress = !options.Quiet && ::isatty(STDERR_FILENO);
  gq::ProgressSink& progress = show_progress ? static_cast<gq::ProgressSink&>(terminal) : silent;
  // The file the step under way reads or writes, named in its failure.
  std::string file;
  try {
    gq::PictureSource picture;
    if (options.Picture) {
      file = *options.Picture;
      picture.LoadFromFile(file);
    }
    picture.ScaleTo(options.Width, options.Height);
    std::vector<std::string> warnings = picture.Warnings();
    const gq::PixelSize size = picture.OriginalSize();
    if (size.width == 0 || size.height == 0) warnings.push_back("the picture has no pixels");
    for (const std::string& warning : warnings) {
      if (options.Strict) throw gq::Exception(warning);
      std::cerr << "glyphquilt-cli: warning: " << (file.empty() ? "" : file + ": ") << warning
                << "\n";
    }

    file = options.Text.value_or("");
    gq::StringTextLines text(LoadText(options));

    const std::string target = options.Job.OutputPath;
    const bool to_stdout = target == "-";
    file = target;
    if (!to_stdout && options.Picture && gq::SameFile(target, *options.Picture)) {
      throw gq::Exception("is the picture; the document would be written over it");
    }
    if (!to_stdout && options.Text && gq::SameFile(target, *options.Text)) {
      throw gq::Exception("is the text; the document would be written over it");
    }
    if (!options.Width && !options.Height && options.Document.format == gq::DocumentFormat::Html) {
      file.clear();
      WarnOfLargeDocument(options.Job, picture);
      file = target;
    }
    // The document goes beside the target and replaces it only once whole;
    // standard output is written as it is.
    std::optional<gq::ReplacingFile> replacing;
    gq::MosaicJob job = options.Job;
    if (to_stdout) {
      job.OutputPath = "/dev/stdout";
    } else {
      replacing.emplace(target);
      job.OutputPath = replacing->WritePath();
    }
    gq::TextFeeds feeds;
    gq::RandomGenerator random;
    gq::DocumentOptions document = options.Document;
    document.warning = [](const std::string& warning) {
      std::cerr << "glyphquilt-cli: warning: " << warning << "\n";
    };
    std::unique_ptr<gq::CellSink> sink = gq::MakeDocumentSink(job.OutputPath, document);
    try {
      gq::GenerateMosaic(job, {picture, text}, {feeds, random, progress}, *sink);
    } catch (const gq::EInOutError&) {
      throw;  // the document's file
    } catch (const gq::EInvalidGraphic&) {
      file = options.Picture.value_or("");
      throw;
    } catch (const gq::Exception&) {
      file.clear();  // a setting, the size rule, the text
      throw;
    }
    if (replacing) replacing->Commit();
    if (show_progress) terminal.Finish();
    if (options.Open && !to_stdout) {
      gq::ShellRequest request;
      request.file = target;
      request.parameters = "";
      gq::DefaultShellOpener().Open(request);
    }
    if (!options.Quiet) {
      std::cerr << "glyphquilt-cli: wrote "
                << (to_stdout ? std::string("standard output") : gq::AbsolutePath(target)) << "\n";
    }
  } catch (const gq::Exception& e) {
    if (show_progress) terminal.Finish();
    std::cerr << "glyphquilt-cli: " << (file.empty() ? "" : file + ": ")
              << gq::ReportText(e.Message()) << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "glyphquilt-cli: " << gq::ReportText(gq::msg::kOutOfMemory) << "\n";
    return 1;
  }
  return 0;
}
