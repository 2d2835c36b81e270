// SPDX-License-Identifier: MIT
#include "app/MosaicRequest.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/RunPlan.h"
#include "app/RunSinks.h"
#include "documents/DocumentFormats.h"
#include "documents/DocumentMeasure.h"
#include "documents/MissingGlyphs.h"
#include "engine/FlowLayout.h"
#include "engine/GenerateMosaic.h"
#include "engine/SizeRule.h"
#include "engine/TakenPicture.h"
#include "engine/TextReach.h"
#include "measures/InkMeter.h"
#include "platform/ByteSource.h"
#include "platform/Exceptions.h"
#include "platform/ReplacingFile.h"
#include "platform/Unicode.h"
#include "sources/TextSource.h"

namespace gq {

namespace {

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
void LoadPicture(const RunPlan& plan, const RequestServices& services) {
  const MosaicRequest& request = plan.Request();
  PictureSource& picture = services.picture;
  if (!request.PictureFile) {
    if (request.Width || request.Height) picture.ScaleTo(request.Width, request.Height);
    return;
  }
  const std::string& file = *request.PictureFile;
  Blaming(file, [&] {
    picture.LoadFromFile(file, {request.Width, request.Height, plan.Run().Colour},
                         request.PictureFromPipe);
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
std::optional<TextUnits> ReachOf(const RunPlan& plan, const RequestServices& services) {
  const ParsedSettings* parsed = plan.IfParsed();
  if (!parsed) return std::nullopt;
  const PixelSize size = services.picture.RunSize();
  TextUnits reach = RunTextReach(**parsed, size.width, size.height);
  // The ink meter of a grid samples the first units of the text.
  reach.units = std::max<std::int64_t>(reach.units, static_cast<std::int64_t>(kGlyphSample));
  return reach;
}

std::string LoadText(const RunPlan& plan, const RequestServices& services) {
  const MosaicRequest& request = plan.Request();
  const std::string& file = *request.TextFile;
  const bool from_stdin = file == kStandardStream;
  const std::string name = from_stdin ? "standard input" : file;
  TextLoss loss;
  TextReading reading;
  const std::optional<TextUnits> reach = ReachOf(plan, services);
  std::string text = from_stdin ? ReadRunTextFromStandardInput(plan.Run(), reach, &loss, &reading)
                                : LoadRunText(file, plan.Run(), reach, &loss, &reading);
  TellZeroBytes(request, services, name, loss);
  if (reading.cut && reach) {
    const PixelSize size = services.picture.RunSize();
    const std::string take = plan.Run().Layout == LayoutMode::Grid
                                 ? "the " + std::to_string(size.width) + " x " +
                                       std::to_string(size.height) + " cells of the grid take"
                                 : "the lines of the flowing page take (at most " +
                                       std::to_string(reach->letters) +
                                       " characters besides spaces)";
    Warn(services, name + ": only the first " + std::to_string(reading.characters) +
                       " characters of the text are read, more than " + take +
                       "; the rest is left out");
  }
  if (plan.Run().Unicode) return text;
  for (const std::string& warning : CodePageLossWarnings(loss))
    Warn(services, name + ": " + warning);
  return text;
}

// The ink meter of a request's run, made at its first use and kept for the
// checks before the run and the run itself; a failure to make it is raised
// again at every use.
class RunInk {
 public:
  RunInk(const RunPlan& plan, const TextLines& text) : plan_(plan), text_(text) {}
  InkMeter* Get() {
    if (!made_) {
      made_ = true;
      try {
        ink_ = InkFor(plan_, text_);
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    if (failure_) std::rethrow_exception(failure_);
    return ink_.get();
  }

 private:
  const RunPlan& plan_;
  const TextLines& text_;
  bool made_ = false;
  std::unique_ptr<InkMeter> ink_;
  std::exception_ptr failure_;
};

// The cells the run will write, the picture taken as the run takes it;
// none when the ink of the sizes cannot be measured (the run says what is
// wrong with its settings), 0 as well for settings that do not parse.
std::optional<std::int64_t> CountRunCells(const RunPlan& plan, GrayPicture& picture, RunInk& ink) {
  InkMeter* meter = nullptr;
  try {
    meter = ink.Get();
  } catch (const Exception&) {
    return std::nullopt;
  }
  if (!plan.IfParsed() && plan.NotANumber()) return 0;
  return CountCells(plan.Settings(), picture, meter);  // a tone beyond its limits raises
}

// What a document holds: the cells of a grid, counted, or the characters
// of a flowing page, estimated; the picture told as the run takes it (a
// front end's picture may be scaled already).
DocumentContents ContentsOf(const RunPlan& plan, const RequestServices& services,
                            std::int64_t count, bool flow) {
  const MosaicRequest& request = plan.Request();
  DocumentContents contents;
  contents.count = count;
  contents.flow = flow;
  contents.colour = plan.Run().Colour;
  contents.tell_picture = !request.Width && !request.Height;
  if (contents.tell_picture) {
    const PixelSize size = services.picture.RunSize();
    contents.picture_width = size.width;
    contents.picture_height = size.height;
  }
  return contents;
}

std::string FewerCells(const MosaicRequest& request, const DocumentContents& contents) {
  return request.Width || request.Height
             ? std::string("a smaller --width or --height gives fewer ") + contents.Noun()
             : "--width N or --height N scales the picture down";
}

// A PDF whose page would take more memory than its budget is refused before
// the run: cairo holds the whole page until it is written.
void RefuseTooLargePdf(const RunPlan& plan, const DocumentContents& contents) {
  const std::optional<std::string> refusal = PdfBudgetRefusal(contents);
  if (!refusal) return;
  Exception failure(*refusal + "; " + FewerCells(plan.Request(), contents));
  failure.SetFile(plan.Request().Document.Path);
  throw failure;
}

// Warns of a large document, with the command line's remedy, or asks the
// front end whether to go on; false when it says no.
bool GoOnWithLargeDocument(const RunPlan& plan, const RequestServices& services,
                           const DocumentContents& contents) {
  const MosaicRequest& request = plan.Request();
  const std::optional<std::string> cost = LargeDocumentCost(request.Document.Format, contents);
  if (!cost) return true;
  if (services.ask_large) return services.ask_large(*cost);
  Warn(services, *cost + "; " + FewerCells(request, contents));
  return true;
}

// The characters a flowing run will set, estimated with the picture taken
// as the run takes it; none for settings that do not parse.
std::optional<std::int64_t> CountFlowCharacters(const RunPlan& plan, GrayPicture& picture) {
  // Settings of a tone beyond its limits are refused here, before the
  // document is touched.
  if (!plan.IfParsed() && !plan.NotANumber()) plan.Settings();
  if (!plan.IfParsed()) return std::nullopt;
  return EstimateFlowCharacters(*plan.Settings(), picture);
}

// Whether the picture, as a run took it, has pixels; a picture without is
// told of on its own.
bool HasPixels(const GrayPicture& picture) { return picture.Width() > 0 && picture.Height() > 0; }

// A strict request refuses, before anything is written, a run that would
// write no cell (counted with the picture taken); settings that do not
// parse, or a size rule that fails, are left for the run to raise.
void RefuseNoCell(const RunPlan& plan, GrayPicture& picture) {
  const ParsedSettings* settings = plan.IfParsed();
  if (!settings) return;
  if (SizeTable(**settings).AnyError() || !HasPixels(picture)) return;
  throw Exception(NoCellReason(**settings));
}

// The run into the document at path; its failures name the file they
// concern.
RequestResult RunInto(const RunPlan& plan, const RequestServices& services, GrayPicture& taken,
                      const TextLines& text, RunInk& ink, const std::string& path) {
  const MosaicRequest& request = plan.Request();
  const std::string& target = request.Document.Path;
  std::unique_ptr<CellSink> document = MakeDocumentSink(request.Document, path, services.warning);
  // What the fonts lack is drawn as boxes where the document draws its
  // letters itself; an HTML page leaves them to the browser's fonts.
  MissingGlyphSink glyphs(*document,
                          request.Run.Unicode && request.Document.Format != DocumentFormat::Html,
                          request.Strict);
  CountingSink counted(glyphs);
  CellSink* const sink = &counted;
  RequestResult result;
  try {
    DocumentMeasure measure(request.Document, plan.Run());
    const MosaicServices run_services{services.feeds, services.random, services.progress, ink.Get(),
                                      &measure};
    if (!request.Likeness) {
      GenerateMosaic(plan.Settings(), {taken, text}, run_services, *sink);
    } else {
      RecordingPicture picture(taken);
      LikenessRender render(request.Document);
      TeeSink both(*sink, render);
      GenerateMosaic(plan.Settings(), {picture, text}, run_services, both);
      result.likeness =
          render.Blocks() ? CompareLikeness(*render.Blocks(), picture.Gray()) : LikenessFigures{};
    }
    if (counted.Cells() == 0 && HasPixels(taken)) {
      result.no_cell = NoCellReason(*plan.Settings());
      Warn(services, *result.no_cell);
    }
    if (const std::optional<std::string> lacking = glyphs.Warning()) Warn(services, *lacking);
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

void RefuseWrappingSettings(const RunPlan& plan, const PixelSize& run_size) {
  if (!plan.IfParsed()) return;
  const MosaicSettings& s = *plan.Settings();
  using Setting = ESettingOutOfRange::Setting;
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int32_t>::min();
  const SettingTexts& typed = plan.Run().Texts;
  const auto refuse = [](Setting setting, const std::string& takes, const std::string& value) {
    throw ESettingOutOfRange(setting, "takes " + takes + ", not '" + value + "'");
  };
  // The sizes of the rule before the base is added, over every gray value
  // it gives one (a tone stage gives some of them).
  const auto range = SizeTable(s).UnwrappedRange();
  if (!range) return;  // the rule fails: the run says so
  const std::int64_t smallest = range->first - s.BaseExtra;
  const std::int64_t largest = range->second - s.BaseExtra;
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
  return RunRequest(RunPlan(request), services);
}

RequestResult RunRequest(const RunPlan& plan, const RequestServices& services) {
  const MosaicRequest& request = plan.Request();
  LoadPicture(plan, services);
  std::optional<StringTextLines> loaded;
  if (request.TextFile) {
    loaded.emplace(Blaming(*request.TextFile, [&] { return LoadText(plan, services); }));
  } else if (!services.text) {
    loaded.emplace(InitialText());
  }
  const TextLines& text = loaded ? static_cast<const TextLines&>(*loaded) : *services.text;

  const std::string& target = request.Document.Path;
  RefuseToOverwriteInputs(request);
  RefuseWrappingSettings(plan, services.picture.RunSize());
  // What a document holds and costs: the grid's cells, or the characters
  // of the flowing page, estimated from its area at the sizes of the
  // picture's gray values. A flowing run is empty exactly where the grid is.
  // The counts and the run take the picture once.
  TakenPicture picture(services.picture);
  const bool grid = plan.Run().Layout == LayoutMode::Grid;
  const bool pdf = request.Document.Format == DocumentFormat::Pdf;
  const bool warn = request.WarnOfLargeDocument;
  RunInk ink(plan, text);
  if (!grid && (pdf || warn)) {
    const std::optional<std::int64_t> characters = CountFlowCharacters(plan, picture);
    const DocumentContents contents = ContentsOf(plan, services, characters.value_or(0), true);
    if (characters && pdf) RefuseTooLargePdf(plan, contents);
    if (characters && warn && !GoOnWithLargeDocument(plan, services, contents)) {
      RequestResult cancelled;
      cancelled.cancelled = true;
      return cancelled;
    }
  }
  if ((grid && (pdf || warn)) || request.Strict) {
    const std::optional<std::int64_t> cells = CountRunCells(plan, picture, ink);
    const DocumentContents contents = ContentsOf(plan, services, cells.value_or(0), false);
    if (cells && grid && pdf) RefuseTooLargePdf(plan, contents);
    if (cells && grid && warn && !GoOnWithLargeDocument(plan, services, contents)) {
      RequestResult cancelled;
      cancelled.cancelled = true;
      return cancelled;
    }
    if (cells && request.Strict && *cells == 0) RefuseNoCell(plan, picture);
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
  RequestResult result = RunInto(plan, services, picture, text, ink, path);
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
