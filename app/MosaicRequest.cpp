// SPDX-License-Identifier: MIT
#include "app/MosaicRequest.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "documents/DocumentBudget.h"
#include "documents/InkMeter.h"
#include "engine/GenerateMosaic.h"
#include "engine/SizeRule.h"
#include "platform/ByteSource.h"
#include "platform/Exceptions.h"
#include "platform/ReplacingFile.h"
#include "platform/Unicode.h"
#include "sources/TextSource.h"

namespace gq {

namespace {

using namespace document_budget;

// Runs step, naming file in the failure it raises.
template <typename Step>
auto Blaming(const std::string& file, Step step) {
  try {
    return step();
  } catch (Exception& e) {
    e.SetFile(file);
    throw;
  }
}

void Warn(const RequestServices& services, const std::string& warning) {
  if (services.warning) services.warning(warning);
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
      Exception failure(msg::kTextLoadError);
      failure.SetCause(SystemReason(errno));
      throw failure;
    }
  }
  return bytes;
}

// A picture held by the front end stays as it was loaded and scaled, its
// warnings already told.
void LoadPicture(const MosaicRequest& request, const RequestServices& services) {
  PictureSource& picture = services.picture;
  if (!request.PictureFile) {
    if (request.Width || request.Height) picture.ScaleTo(request.Width, request.Height);
    return;
  }
  const std::string& file = *request.PictureFile;
  Blaming(file, [&] {
    picture.LoadFromFile(file, {request.Width, request.Height, request.Run.Colour});
  });
  picture.ScaleTo(request.Width, request.Height);
  std::vector<std::string> warnings = picture.Warnings();
  const PixelSize size = picture.OriginalSize();
  if (size.width == 0 || size.height == 0) warnings.push_back("the picture has no pixels");
  for (const std::string& warning : warnings) {
    if (request.Strict) {
      Exception failure(warning);
      failure.SetFile(file);
      throw failure;
    }
    Warn(services, (file.empty() ? "" : file + ": ") + warning);
  }
}

// The text of a file as the run takes it; without Unicode, says what the
// code page lost.
// The zero bytes of a text: told, or with --strict refused.
void TellZeroBytes(const MosaicRequest& request, const RequestServices& services,
                   const std::string& name, const TextLoss& loss) {
  std::string warning;
  if (loss.unmarked_utf16) {
    warning =
        "the text looks like UTF-16 without its byte-order mark, and is read as bytes up to its "
        "first zero byte; saved as UTF-8, or as UTF-16 with its mark, it is read whole";
  } else if (loss.cut_at_zero >= 0) {
    warning = "the text holds a zero byte at byte " + std::to_string(loss.cut_at_zero) +
              "; what follows it is left out";
  } else {
    return;
  }
  if (request.Strict) throw Exception(warning);  // the file is named by the caller
  Warn(services, name + ": " + warning);
}

std::string LoadText(const MosaicRequest& request, const RequestServices& services) {
  const std::string& file = *request.TextFile;
  const bool from_stdin = file == kStandardStream;
  const std::string name = from_stdin ? "standard input" : file;
  TextLoss loss;
  if (request.Run.Unicode) {
    std::string text = from_stdin ? UnicodeTextFromFileBytes(ReadStandardInput(), &loss)
                                  : LoadUnicodeTextFile(file, &loss);
    TellZeroBytes(request, services, name, loss);
    return text;
  }
  std::string text =
      from_stdin ? TextFromFileBytes(ReadStandardInput(), &loss) : LoadTextFile(file, &loss);
  TellZeroBytes(request, services, name, loss);
  if (loss.utf16) {
    Warn(services, name +
                       ": the text is UTF-16, read here byte by byte as Windows-1252; "
                       "--unicode reads it as UTF-16");
  }
  if (loss.replaced > 0) {
    Warn(services,
         name + ": " + std::to_string(loss.replaced) +
             (loss.replaced == 1 ? " character of the text is" : " characters of the text are") +
             " not in Windows-1252 and became '?'; --unicode keeps them");
  }
  return text;
}

// The ink of each size of the document, for a tone stage that matches it;
// none for any other, and for a flowing run, whose characters' ink is not
// that of the grid's cells.
std::unique_ptr<InkMeter> InkFor(const MosaicRequest& request, const TextLines& text) {
  if (request.Run.Tone.Mode != ToneMode::Auto || request.Run.Layout == LayoutMode::Flow) {
    return nullptr;
  }
  const MosaicSettings settings = ParseSettings(request.Run);
  return std::make_unique<InkMeter>(settings, request.Document, SampleGlyphs(settings, text));
}

std::string Megabytes(std::int64_t bytes) {
  return std::to_string((bytes + 500000) / 1000000) + " MB";
}

// The ink meter of a request's run, made at its first use and kept for the
// checks before the run and the run itself; a failure to make it is raised
// again at every use.
class RunInk {
 public:
  RunInk(const MosaicRequest& request, const TextLines& text) : request_(request), text_(text) {}
  InkMeter* Get() {
    if (!made_) {
      made_ = true;
      try {
        ink_ = InkFor(request_, text_);
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    if (failure_) std::rethrow_exception(failure_);
    return ink_.get();
  }

 private:
  const MosaicRequest& request_;
  const TextLines& text_;
  bool made_ = false;
  std::unique_ptr<InkMeter> ink_;
  std::exception_ptr failure_;
};

// The cells the run will write, the picture taken as the run takes it;
// none when the ink of the sizes cannot be measured (the run says what is
// wrong with its settings), 0 as well for settings that do not parse.
std::optional<std::int64_t> CountRunCells(const MosaicRequest& request,
                                          const RequestServices& services, RunInk& ink) {
  InkMeter* meter = nullptr;
  try {
    meter = ink.Get();
  } catch (const Exception&) {
    return std::nullopt;
  }
  return CountCells(request.Run, services.picture, meter);
}

std::string FewerCells(const MosaicRequest& request) {
  return request.Width || request.Height ? "a smaller --width or --height gives fewer cells"
                                         : "--width N or --height N scales the picture down";
}

// A PDF whose page would take more memory than its budget is refused before
// the run: cairo holds the whole page until it is written.
void RefuseTooLargePdf(const MosaicRequest& request, std::int64_t cells) {
  const bool colour = request.Run.Colour;
  if (cells <= MostPdfCells(colour)) return;
  Exception failure("the PDF would hold " + std::to_string(cells) +
                    " cells, and its page is kept in memory until it is written: about " +
                    Megabytes(PdfPageBytes(cells, colour)) + ", more than the " +
                    std::to_string(kPdfPageBytes >> 30) + " GiB a PDF may take (at most " +
                    std::to_string(MostPdfCells(colour)) + " cells" + (colour ? " in colour" : "") +
                    "); " + FewerCells(request));
  failure.SetFile(request.Document.Path);
  throw failure;
}

void WarnOfLargeDocument(const MosaicRequest& request, const RequestServices& services,
                         std::int64_t cells) {
  if (cells <= kManyCells) return;
  const bool scaled = request.Width || request.Height;
  const DocumentFormat format = request.Document.Format;
  if (format == DocumentFormat::Html && !scaled) {
    const PixelSize size = services.picture.OriginalSize();
    Warn(services, "the document will hold " + std::to_string(cells) + " cells (about " +
                       Megabytes(cells * kHtmlBytesPerCell) + ") for the " +
                       std::to_string(size.width) + " x " + std::to_string(size.height) +
                       " pixels of the picture, more than a browser shows quickly; --width N or "
                       "--height N scales the picture down");
    return;
  }
  std::string cost;
  switch (format) {
    case DocumentFormat::Html:
      cost = "the document will hold " + std::to_string(cells) + " cells (about " +
             Megabytes(cells * kHtmlBytesPerCell) + "), more than a browser shows quickly";
      break;
    case DocumentFormat::Svg:
      cost = "the SVG will hold " + std::to_string(cells) + " cells (about " +
             Megabytes(cells * kSvgBytesPerCell) + "), more than a viewer shows quickly";
      break;
    case DocumentFormat::Pdf:
      cost = "the PDF will hold " + std::to_string(cells) +
             " cells, and its page is kept in memory until it is written (about " +
             Megabytes(PdfPageBytes(cells, request.Run.Colour)) + ")";
      break;
    case DocumentFormat::Png:
      cost =
          "the PNG will draw " + std::to_string(cells) + " cells, glyph by glyph, which takes long";
      break;
  }
  Warn(services, cost + "; " + FewerCells(request));
}

// The gray values of a picture as a run reads them, kept for after the run.
class RecordingPicture final : public GrayPicture {
 public:
  explicit RecordingPicture(GrayPicture& picture) : picture_(picture) {}
  void TakeAsBitmap() override {
    picture_.TakeAsBitmap();
    gray_.assign(static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()), 255);
  }
  std::int32_t Width() const override { return picture_.Width(); }
  std::int32_t Height() const override { return picture_.Height(); }
  const std::uint8_t* Row(std::int32_t y) override {
    const std::uint8_t* row = picture_.Row(y);
    const auto width = static_cast<std::size_t>(Width());
    const std::size_t at = static_cast<std::size_t>(y) * width;
    if (at + width <= gray_.size()) std::copy(row, row + width, gray_.begin() + std::ptrdiff_t(at));
    return row;
  }
  const std::uint8_t* ColourRow(std::int32_t y) override { return picture_.ColourRow(y); }

  CellImage Gray() const { return CellImageOfGray(gray_, Width(), Height()); }

 private:
  GrayPicture& picture_;
  std::vector<std::uint8_t> gray_;
};

// The same cells, from one run, into two sinks.
class TeeSink final : public CellSink {
 public:
  TeeSink(CellSink& first, CellSink& second) : first_(first), second_(second) {}
  void Begin(const MosaicSettings& settings) override {
    first_.Begin(settings);
    second_.Begin(settings);
  }
  void Grid(std::int32_t columns, std::int32_t rows) override {
    first_.Grid(columns, rows);
    second_.Grid(columns, rows);
  }
  void PutRow(std::span<const Cell> cells) override {
    first_.PutRow(cells);
    second_.PutRow(cells);
  }
  // Both are measured by the first: the second draws what the first holds.
  TextMeasure* Measure() override { return first_.Measure(); }
  void Frame(std::int64_t width, std::int64_t height) override {
    first_.Frame(width, height);
    second_.Frame(width, height);
  }
  void PutRun(double baseline, std::span<const FlowCluster> run) override {
    first_.PutRun(baseline, run);
    second_.PutRun(baseline, run);
  }
  // The second first: a failure of either leaves the first to be abandoned.
  void End() override {
    second_.End();
    first_.End();
  }
  void Abandon() noexcept override {
    second_.Abandon();
    first_.Abandon();
  }

 private:
  CellSink& first_;
  CellSink& second_;
};

// Passes the cells, or a flowing run's clusters, on and counts them.
class CountingSink final : public CellSink {
 public:
  explicit CountingSink(CellSink& sink) : sink_(sink) {}
  void Begin(const MosaicSettings& settings) override { sink_.Begin(settings); }
  void Grid(std::int32_t columns, std::int32_t rows) override { sink_.Grid(columns, rows); }
  void PutRow(std::span<const Cell> cells) override {
    cells_ += static_cast<std::int64_t>(cells.size());
    sink_.PutRow(cells);
  }
  TextMeasure* Measure() override { return sink_.Measure(); }
  void Frame(std::int64_t width, std::int64_t height) override { sink_.Frame(width, height); }
  void PutRun(double baseline, std::span<const FlowCluster> run) override {
    cells_ += static_cast<std::int64_t>(run.size());
    sink_.PutRun(baseline, run);
  }
  void End() override { sink_.End(); }
  void Abandon() noexcept override { sink_.Abandon(); }
  std::int64_t Cells() const { return cells_; }

 private:
  CellSink& sink_;
  std::int64_t cells_ = 0;
};

// Why a run of these settings (parsed) wrote no cell for a picture that has
// pixels: the sizes give none to any gray value, or none to the picture's.
std::string NoCellReason(const MosaicSettings& s) {
  const SizeTable sizes(s);
  int first = -1, last = -1;
  for (int v = 0; v < 256; ++v) {
    if (!sizes.Emits(static_cast<std::uint8_t>(v))) continue;
    if (first < 0) first = v;
    last = v;
  }
  const std::string reason = "the document holds no cell: ";
  if (first < 0) {
    if (s.MinSize == s.MaxSize) {
      return reason + "the minimum and the maximum font size are both " +
             std::to_string(s.MinSize) +
             ", which leaves no step between them; a --max-size above --min-size gives the "
             "dark pixels their sizes";
    }
    return reason + "the sizes give no gray value a font size above 0";
  }
  const std::string toned = s.Tone.IsIdentity() ? "" : " after the tone stage";
  if (first == 0) {
    return reason + "every pixel is lighter" + toned +
           " than the sizes allow: only gray values up to " + std::to_string(last) +
           " of 255 get a cell";
  }
  if (last == 255) {
    return reason + "every pixel is darker" + toned +
           " than the sizes allow: only gray values from " + std::to_string(first) +
           " of 255 up get a cell";
  }
  return reason + "no pixel has" + toned + " a gray value that gets a cell (" +
         std::to_string(first) + " to " + std::to_string(last) + " of 255)";
}

// Whether the picture, as a run took it, has pixels; a picture without is
// told of on its own.
bool HasPixels(const GrayPicture& picture) { return picture.Width() > 0 && picture.Height() > 0; }

// A strict request refuses, before anything is written, a run that would
// write no cell (counted with the picture taken); settings that do not
// parse, or a size rule that fails, are left for the run to raise.
void RefuseNoCell(const MosaicRequest& request, const RequestServices& services) {
  MosaicSettings settings;
  try {
    settings = ParseSettings(request.Run);
  } catch (const Exception&) {
    return;
  }
  if (SizeTable(settings).AnyError() || !HasPixels(services.picture)) return;
  throw Exception(NoCellReason(settings));
}

// The run into the document at path; its failures name the file they
// concern.
RequestResult RunInto(const MosaicRequest& request, const RequestServices& services,
                      const TextLines& text, RunInk& ink, const std::string& path) {
  const std::string& target = request.Document.Path;
  std::unique_ptr<CellSink> document = MakeDocumentSink(request.Document, path, services.warning);
  CountingSink counted(*document);
  CellSink* const sink = &counted;
  RequestResult result;
  try {
    const MosaicServices run_services{services.feeds, services.random, services.progress,
                                      ink.Get()};
    if (!request.Likeness) {
      GenerateMosaic(request.Run, {services.picture, text}, run_services, *sink);
    } else {
      RecordingPicture picture(services.picture);
      LikenessRender render(request.Document);
      TeeSink both(*sink, render);
      GenerateMosaic(request.Run, {picture, text}, run_services, both);
      result.likeness =
          render.Blocks() ? CompareLikeness(*render.Blocks(), picture.Gray()) : LikenessFigures{};
    }
    if (counted.Cells() == 0 && HasPixels(services.picture)) {
      Warn(services, NoCellReason(ParseSettings(request.Run)));
    }
    const std::int64_t cut = services.feeds.clusters.CutClusters();
    if (cut > 0) {
      Warn(services, "the text holds " + std::to_string(cut) +
                         (cut == 1 ? " grapheme cluster" : " grapheme clusters") +
                         " of more than " + std::to_string(kMaxClusterFollowers + 1) +
                         " characters (combining marks, joiners); a cell holds its first " +
                         std::to_string(kMaxClusterFollowers + 1));
    }
  } catch (EInOutError& e) {
    e.SetFile(target);  // the document's file
    throw;
  } catch (EInvalidGraphic& e) {
    e.SetFile(request.PictureFile.value_or(""));
    throw;
  } catch (Exception& e) {
    e.SetFile("");  // a setting, the size rule, the text
    throw;
  }
  return result;
}

}  // namespace

void RefuseToOverwriteInputs(const MosaicRequest& request) {
  const std::string& target = request.Document.Path;
  if (target == kStandardStream) return;
  const auto refuse = [&](const char* message) {
    EOverwritesInput failure(message);
    failure.SetFile(target);
    throw failure;
  };
  const std::optional<std::string>& picture =
      request.PictureFile ? request.PictureFile : request.HeldPictureFile;
  const std::optional<std::string>& text =
      request.TextFile ? request.TextFile : request.HeldTextFile;
  if (picture && SameFile(target, *picture)) {
    refuse("is the picture; the document would be written over it");
  }
  if (text && SameFile(target, *text)) {
    refuse("is the text; the document would be written over it");
  }
}

RequestResult RunRequest(const MosaicRequest& request, const RequestServices& services) {
  LoadPicture(request, services);
  std::optional<StringTextLines> loaded;
  if (request.TextFile) {
    loaded.emplace(Blaming(*request.TextFile, [&] { return LoadText(request, services); }));
  } else if (!services.text) {
    loaded.emplace(InitialText());
  }
  const TextLines& text = loaded ? static_cast<const TextLines&>(*loaded) : *services.text;

  const std::string& target = request.Document.Path;
  RefuseToOverwriteInputs(request);
  // The grid's cells: what a grid document holds and costs. Lines of text
  // hold far fewer characters than the grid has cells, so a flowing run is
  // neither warned of nor refused for their number; it is empty exactly
  // where the grid is.
  const bool grid = request.Run.Layout == LayoutMode::Grid;
  const bool pdf = grid && request.Document.Format == DocumentFormat::Pdf;
  const bool warn = grid && request.WarnOfLargeDocument;
  RunInk ink(request, text);
  if (pdf || warn || request.Strict) {
    const std::optional<std::int64_t> cells = CountRunCells(request, services, ink);
    if (cells && pdf) RefuseTooLargePdf(request, *cells);
    if (cells && warn) WarnOfLargeDocument(request, services, *cells);
    if (cells && request.Strict && *cells == 0) RefuseNoCell(request, services);
  }
  // Standard output is written as it comes.
  const bool to_stdout = target == kStandardStream;
  std::optional<ReplacingFile> replacing;
  std::string path = to_stdout ? "/dev/stdout" : target;
  if (request.WriteWhole && !to_stdout) {
    Blaming(target, [&] { replacing.emplace(target); });
  }
  if (replacing) path = replacing->WritePath();
  RequestResult result = RunInto(request, services, text, ink, path);
  if (replacing) Blaming(target, [&] { replacing->Commit(); });
  if (request.Open && !to_stdout) {
    ShellRequest open;
    open.file = target;
    open.parameters = "";
    services.shell.Open(open);
  }
  return result;
}

}  // namespace gq
