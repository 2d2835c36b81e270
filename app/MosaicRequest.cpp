// SPDX-License-Identifier: MIT
#include "app/MosaicRequest.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "documents/DocumentBudget.h"
#include "documents/DocumentMeasure.h"
#include "documents/InkMeter.h"
#include "engine/FlowLayout.h"
#include "engine/GenerateMosaic.h"
#include "engine/SizeRule.h"
#include "engine/TextReach.h"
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
  const std::string warning = ZeroBytesWarning(loss);
  if (warning.empty()) return;
  if (request.Strict) throw Exception(warning);  // the file is named by the caller
  Warn(services, name + ": " + warning);
}

// How far into its text the run reads, the picture taken as the run takes
// it; none for settings that do not parse (the run says what is wrong).
std::optional<TextUnits> ReachOf(const MosaicRequest& request, const RequestServices& services) {
  MosaicSettings parsed;
  try {
    parsed = ParseSettings(request.Run);
  } catch (const Exception&) {
    return std::nullopt;
  }
  const PixelSize size = services.picture.RunSize();
  TextUnits reach = RunTextReach(parsed, size.width, size.height);
  // The ink meter of a grid samples the first units of the text.
  reach.units = std::max<std::int64_t>(reach.units, static_cast<std::int64_t>(kGlyphSample));
  return reach;
}

// The text of standard input, read as far as the run reads it.
std::string ReadStandardInput(const MosaicSettings& settings, const std::optional<TextUnits>& reach,
                              TextLoss& loss, TextReading& reading) {
  try {
    DescriptorStream in(STDIN_FILENO);
    std::string text = ReadRunText(in, settings, reach, &loss, &reading);
    if (reading.cut) in.StopReading();
    return text;
  } catch (const Exception& e) {
    Exception failure(msg::kTextLoadError);
    failure.SetCause(e.Message());
    throw failure;
  }
}

std::string LoadText(const MosaicRequest& request, const RequestServices& services) {
  const std::string& file = *request.TextFile;
  const bool from_stdin = file == kStandardStream;
  const std::string name = from_stdin ? "standard input" : file;
  TextLoss loss;
  TextReading reading;
  const std::optional<TextUnits> reach = ReachOf(request, services);
  std::string text = from_stdin ? ReadStandardInput(request.Run, reach, loss, reading)
                                : LoadRunText(file, request.Run, reach, &loss, &reading);
  TellZeroBytes(request, services, name, loss);
  if (reading.cut && reach) {
    const PixelSize size = services.picture.RunSize();
    const std::string take = request.Run.Layout == LayoutMode::Grid
                                 ? "the " + std::to_string(size.width) + " x " +
                                       std::to_string(size.height) + " cells of the grid take"
                                 : "the lines of the flowing page take (at most " +
                                       std::to_string(reach->letters) +
                                       " characters besides spaces)";
    Warn(services, name + ": only the first " + std::to_string(reading.characters) +
                       " characters of the text are read, more than " + take +
                       "; the rest is left out");
  }
  if (request.Run.Unicode) return text;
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

// What a document holds: the cells of a grid, counted, or the characters
// of a flowing page, estimated.
struct DocumentItems {
  std::int64_t count = 0;
  bool flow = false;

  // "250000 cells", "about 250000 characters".
  std::string Told() const {
    return (flow ? "about " : "") + std::to_string(count) + (flow ? " characters" : " cells");
  }
  const char* Noun() const { return flow ? "characters" : "cells"; }
};

std::string FewerCells(const MosaicRequest& request, const DocumentItems& items) {
  return request.Width || request.Height
             ? std::string("a smaller --width or --height gives fewer ") + items.Noun()
             : "--width N or --height N scales the picture down";
}

// A PDF whose page would take more memory than its budget is refused before
// the run: cairo holds the whole page until it is written.
void RefuseTooLargePdf(const MosaicRequest& request, const DocumentItems& items) {
  const bool colour = request.Run.Colour;
  const std::int64_t most = MostPdfCells(colour, items.flow);
  if (items.count <= most) return;
  Exception failure("the PDF would hold " + items.Told() +
                    ", and its page is kept in memory until it is written: about " +
                    Megabytes(PdfPageBytes(items.count, colour, items.flow)) + ", more than the " +
                    std::to_string(kPdfPageBytes >> 30) + " GiB a PDF may take (at most " +
                    std::to_string(most) + " " + items.Noun() +
                    (colour && !items.flow ? " in colour" : "") + "); " +
                    FewerCells(request, items));
  failure.SetFile(request.Document.Path);
  throw failure;
}

// What a document of more cells (or flowing characters) than a viewer shows
// quickly would cost, in the terms of its format; none for fewer.
std::optional<std::string> LargeDocumentCost(const MosaicRequest& request,
                                             const RequestServices& services,
                                             const DocumentItems& items) {
  const std::int64_t cells = items.count;
  if (cells <= kManyCells) return std::nullopt;
  const bool scaled = request.Width || request.Height;
  switch (request.Document.Format) {
    case DocumentFormat::Html:
      if (!scaled) {
        // As the run takes it: a front end's picture may be scaled already.
        const PixelSize size = services.picture.RunSize();
        return "the document will hold " + items.Told() + " (about " +
               Megabytes(cells * kHtmlBytesPerCell) + ") for the " + std::to_string(size.width) +
               " x " + std::to_string(size.height) +
               " pixels of the picture, more than a browser shows quickly";
      }
      return "the document will hold " + items.Told() + " (about " +
             Megabytes(cells * kHtmlBytesPerCell) + "), more than a browser shows quickly";
    case DocumentFormat::Svg:
      return "the SVG will hold " + items.Told() + " (about " +
             Megabytes(cells * kSvgBytesPerCell) + "), more than a viewer shows quickly";
    case DocumentFormat::Pdf:
      return "the PDF will hold " + items.Told() +
             ", and its page is kept in memory until it is written (about " +
             Megabytes(PdfPageBytes(cells, request.Run.Colour, items.flow)) + ")";
    case DocumentFormat::Png:
      return "the PNG will draw " + items.Told() + ", glyph by glyph, which takes long";
  }
  return std::nullopt;
}

// Warns of a large document, with the command line's remedy, or asks the
// front end whether to go on; false when it says no.
bool GoOnWithLargeDocument(const MosaicRequest& request, const RequestServices& services,
                           const DocumentItems& items) {
  const std::optional<std::string> cost = LargeDocumentCost(request, services, items);
  if (!cost) return true;
  if (services.ask_large) return services.ask_large(*cost);
  Warn(services, *cost + "; " + FewerCells(request, items));
  return true;
}

// The characters a flowing run will set, estimated with the picture taken
// as the run takes it; none for settings that do not parse.
std::optional<std::int64_t> CountFlowCharacters(const MosaicRequest& request,
                                                const RequestServices& services) {
  try {
    return EstimateFlowCharacters(ParseSettings(request.Run), services.picture);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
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
  void Page(const RunPage& page) override {
    first_.Page(page);
    second_.Page(page);
  }
  void PutRun(const CellRun& run) override {
    first_.PutRun(run);
    second_.PutRun(run);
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

// Passes the cells on and counts them.
class CountingSink final : public CellSink {
 public:
  explicit CountingSink(CellSink& sink) : sink_(sink) {}
  void Begin(const MosaicSettings& settings) override { sink_.Begin(settings); }
  void Page(const RunPage& page) override { sink_.Page(page); }
  void PutRun(const CellRun& run) override {
    cells_ += static_cast<std::int64_t>(run.cells.size());
    sink_.PutRun(run);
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
    DocumentMeasure measure(request.Document, request.Run);
    const MosaicServices run_services{services.feeds, services.random, services.progress, ink.Get(),
                                      &measure};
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
      result.no_cell = NoCellReason(ParseSettings(request.Run));
      Warn(services, *result.no_cell);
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

namespace {

const char* Caption(ESettingOutOfRange::Setting setting) {
  switch (setting) {
    case ESettingOutOfRange::Setting::MinSize:
      return "Minimum Font Size";
    case ESettingOutOfRange::Setting::BaseExtra:
      return "Additional Base Font Size";
    case ESettingOutOfRange::Setting::RandomExtra:
      return "Additional Random Font Size";
    case ESettingOutOfRange::Setting::GridSize:
      return "Mosaic Grid Size";
  }
  return "";
}

}  // namespace

ESettingOutOfRange::ESettingOutOfRange(Setting setting, std::string takes)
    : Exception(std::string(Caption(setting)) + " " + takes),
      setting_(setting),
      takes_(std::move(takes)) {}

void RefuseWrappingSettings(const MosaicRequest& request, const PixelSize& run_size) {
  MosaicSettings s;
  try {
    s = ParseSettings(request.Run);
  } catch (const Exception&) {
    return;
  }
  using Setting = ESettingOutOfRange::Setting;
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int32_t>::min();
  const SettingTexts& typed = request.Run.Texts;
  const auto refuse = [](Setting setting, const std::string& takes, const std::string& value) {
    throw ESettingOutOfRange(setting, "takes " + takes + ", not '" + value + "'");
  };
  // The sizes of the rule before the base is added, over every gray value
  // it gives one (a tone stage gives some of them).
  std::int64_t largest = kLeast, smallest = kMost;
  for (int v = 0; v < 256; ++v) {
    const CellSize cell = ComputeCellSize(v, s.Levels, s.MinSize, s.MaxSize, s.BaseExtra);
    if (cell.error != CellSize::Error::None) continue;
    largest = std::max(largest, cell.unwrapped - s.BaseExtra);
    smallest = std::min(smallest, cell.unwrapped - s.BaseExtra);
  }
  if (smallest > largest) return;  // the rule fails: the run says so
  if (largest > kMost || smallest < kLeast) {
    refuse(Setting::MinSize,
           "a size whose font sizes, with the maximum and the levels, stay within 32 bits "
           "(here from " +
               std::to_string(smallest) + " to " + std::to_string(largest) + " pixels)",
           typed.MinSize);
  }
  const std::int64_t random = s.RandomExtra > 1 ? s.RandomExtra - 1 : 0;
  if (largest + s.BaseExtra > kMost) {
    refuse(Setting::BaseExtra,
           "at most " + std::to_string(kMost - largest - random) +
               " with these font sizes, where the largest stays within " + std::to_string(kMost) +
               " pixels",
           typed.BaseExtra);
  }
  if (smallest + s.BaseExtra < kLeast) {
    refuse(Setting::BaseExtra,
           "at least " + std::to_string(kLeast - smallest) +
               " with these font sizes, where the smallest stays within " + std::to_string(kLeast) +
               " pixels",
           typed.BaseExtra);
  }
  if (largest + s.BaseExtra > 0 && largest + s.BaseExtra + random > kMost) {
    refuse(Setting::RandomExtra,
           "at most " + std::to_string(kMost - (largest + s.BaseExtra) + 1) +
               " with these font sizes, where the largest stays within " + std::to_string(kMost) +
               " pixels",
           typed.RandomExtra);
  }
  // A grid's cell of column x (or row y) sits at (2 + x) pitches; a
  // flowing page is a pitch wider than the picture's pitches at each side.
  const std::int64_t side = std::max(run_size.width, run_size.height);
  if (side <= 0) return;
  const std::int64_t last = side + (s.Layout == LayoutMode::Grid ? 1 : 2);
  const std::string within =
      std::string(s.Layout == LayoutMode::Grid ? ", where the last cell's position stays within "
                                               : ", where the page's side stays within ");
  const std::string picture = "for a picture of " + std::to_string(run_size.width) + " × " +
                              std::to_string(run_size.height) + " cells" + within;
  if (s.GridSize > kMost / last) {
    refuse(Setting::GridSize,
           "at most " + std::to_string(kMost / last) + " " + picture + std::to_string(kMost) +
               " pixels",
           typed.GridSize);
  }
  if (s.Layout == LayoutMode::Grid && s.GridSize < kLeast / last) {
    refuse(Setting::GridSize,
           "at least " + std::to_string(kLeast / last) + " " + picture + std::to_string(kLeast) +
               " pixels",
           typed.GridSize);
  }
}

bool OnStandardOutput(const std::string& document_path) {
  return document_path == kStandardStream || NamedDescriptor(document_path) == STDOUT_FILENO;
}

void RefuseToOverwriteInputs(const MosaicRequest& request) {
  const std::string& target = request.Document.Path;
  const bool to_stdout = target == kStandardStream;
  const std::string file = to_stdout ? "/dev/stdout" : target;
  // A stream is on the input only where it is on the input's file: a
  // terminal that is standard input and output alike is no file to spoil.
  const bool stream = to_stdout || NamedDescriptor(target);
  if (stream && !IsRegularFile(file)) return;
  const auto refuse = [&](const char* message) {
    EOverwritesInput failure(message);
    failure.SetFile(to_stdout ? "standard output" : target);
    throw failure;
  };
  const std::optional<std::string>& picture =
      request.PictureFile ? request.PictureFile : request.HeldPictureFile;
  const std::optional<std::string>& text =
      request.TextFile ? request.TextFile : request.HeldTextFile;
  if (picture && SameFile(file, *picture)) {
    refuse("is the picture; the document would be written over it");
  }
  if (text && SameFile(file, *text == kStandardStream ? "/dev/stdin" : *text)) {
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
  RefuseWrappingSettings(request, services.picture.RunSize());
  // What a document holds and costs: the grid's cells, or the characters
  // of the flowing page, estimated from its area at the sizes of the
  // picture's gray values. A flowing run is empty exactly where the grid is.
  const bool grid = request.Run.Layout == LayoutMode::Grid;
  const bool pdf = request.Document.Format == DocumentFormat::Pdf;
  const bool warn = request.WarnOfLargeDocument;
  RunInk ink(request, text);
  if (!grid && (pdf || warn)) {
    const std::optional<std::int64_t> characters = CountFlowCharacters(request, services);
    if (characters && pdf) RefuseTooLargePdf(request, {*characters, true});
    if (characters && warn && !GoOnWithLargeDocument(request, services, {*characters, true})) {
      RequestResult cancelled;
      cancelled.cancelled = true;
      return cancelled;
    }
  }
  if ((grid && (pdf || warn)) || request.Strict) {
    const std::optional<std::int64_t> cells = CountRunCells(request, services, ink);
    if (cells && grid && pdf) RefuseTooLargePdf(request, {*cells});
    if (cells && grid && warn && !GoOnWithLargeDocument(request, services, {*cells})) {
      RequestResult cancelled;
      cancelled.cancelled = true;
      return cancelled;
    }
    if (cells && request.Strict && *cells == 0) RefuseNoCell(request, services);
  }
  // A stream (standard output, a descriptor named by its path) takes the
  // document once it is whole, as a file is replaced only then.
  const bool to_stdout = target == kStandardStream;
  const std::string file = to_stdout ? "/dev/stdout" : target;
  const bool stream = to_stdout || NamedDescriptor(target);
  std::optional<ReplacingFile> replacing;
  if (request.WriteWhole || stream) {
    Blaming(target, [&] { replacing.emplace(file); });
  }
  const std::string path = replacing ? replacing->WritePath() : file;
  RequestResult result = RunInto(request, services, text, ink, path);
  if (replacing) Blaming(target, [&] { replacing->Commit(); });
  if (request.Open && !stream) {
    ShellRequest open;
    open.file = target;
    open.parameters = "";
    if (const std::optional<std::string> why = services.shell.Open(open)) {
      Warn(services, target + ": not opened: " + *why);
    }
  }
  return result;
}

}  // namespace gq
