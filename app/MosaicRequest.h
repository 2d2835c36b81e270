// SPDX-License-Identifier: MIT
// A request for one mosaic, as every front end states it, and the one
// function that runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "documents/DocumentDescription.h"
#include "documents/DocumentSink.h"
#include "engine/MosaicSettings.h"
#include "engine/Progress.h"
#include "engine/RandomGenerator.h"
#include "engine/TextFeeds.h"
#include "engine/TextLines.h"
#include "measures/Likeness.h"
#include "platform/Exceptions.h"
#include "platform/ShellOpen.h"
#include "sources/PictureSource.h"

namespace gq {

// "-" as the text file reads standard input, as the document's path writes
// standard output.
inline constexpr const char* kStandardStream = "-";

class RunPlan;

struct MosaicRequest {
  // The picture: a file loaded into the front end's picture source, or none
  // for what it holds. Width and Height scale it for the run.
  std::optional<std::string> PictureFile;
  std::optional<std::int32_t> Width;
  std::optional<std::int32_t> Height;
  // A picture file that is a pipe, or "-", is read from it as its bytes
  // come (else refused as no plain file).
  bool PictureFromPipe = false;
  // The text: a file (or standard input) read as the run's Unicode setting
  // reads it, or none for the front end's lines, or else the built-in text.
  std::optional<std::string> TextFile;
  // The files the front end's picture and lines were loaded from, without a
  // picture or text file of the request: the document must not replace
  // them either.
  std::optional<std::string> HeldPictureFile;
  std::optional<std::string> HeldTextFile;
  MosaicSettings Run;
  // The tone mode was not chosen: the run takes its layout's
  // (DefaultToneMode), whatever Run holds.
  bool ToneOfLayout = false;
  DocumentDescription Document;
  // The document is written beside its path and replaces it only once
  // whole; else it is written in place. A stream takes it once whole either
  // way.
  bool WriteWhole = true;
  // A warning of the picture stops the request instead, before anything is
  // written.
  bool Strict = false;
  // A warning when the document holds more cells than its format shows or
  // writes quickly, in the terms of its format.
  bool WarnOfLargeDocument = false;
  // The shell is asked to open the document once it is written.
  bool Open = false;
  // The cells are drawn as the PNG document would draw them, beside the
  // document, and compared with the picture.
  bool Likeness = false;
};

// The refusal to write the document over the picture or the text it is
// made from; Exception::File names the document.
class EOverwritesInput : public Exception {
 public:
  using Exception::Exception;
  // "path: is the picture; ...", as the command-line tool reports it.
  std::string Report() const { return ReportText(File() + ": " + Message()); }
};

// A setting that would carry a font size, or a grid's positions, past 32
// bits, where they wrap: refused before anything is written. The message
// names the setting by the window's box; Report by a front end's name.
class ESettingOutOfRange : public Exception {
 public:
  enum class Setting { MinSize, BaseExtra, RandomExtra, GridSize };
  // "takes at most N ..., not 'typed'" follows the name.
  ESettingOutOfRange(Setting setting, std::string takes);
  Setting Which() const { return setting_; }
  std::string Report(const std::string& name) const { return name + " " + takes_; }

 private:
  Setting setting_;
  std::string takes_;
};

// Raises ESettingOutOfRange when a run of the request's settings, with the
// picture at its run size, would give a font size beyond 32 bits or, in the
// grid, a position beyond them; a run whose settings do not parse is left
// to raise its own error.
void RefuseWrappingSettings(const RunPlan& plan, const PixelSize& run_size);

// Raises EOverwritesInput when the document's path is the file of the
// request's picture or text, or of the picture or text the front end holds;
// for standard output, or a path that names a descriptor, when the
// descriptor is on that file.
void RefuseToOverwriteInputs(const MosaicRequest& request);

// True when the document goes to standard output: "-", or a path that
// names its descriptor (/dev/stdout, /dev/fd/1, /proc/self/fd/1).
bool OnStandardOutput(const std::string& document_path);

// What a request found out beside its document.
struct RequestResult {
  // How much the mosaic looks like its picture, when the request asked.
  std::optional<LikenessFigures> likeness;
  // Why the document holds no cell, when it holds none for a picture that
  // has pixels; told as a warning as well.
  std::optional<std::string> no_cell;
  // The front end answered the question of a large document with no:
  // nothing was written or opened.
  bool cancelled = false;
};

// What a request runs with: the front end's own state, which carries on
// from one request to the next.
struct RequestServices {
  PictureSource& picture;
  TextFeeds& feeds;
  RandomGenerator& random;
  const TextLines* text = nullptr;  // the front end's lines, if it has them
  ProgressSink& progress = NoProgressSink();
  ShellOpener& shell = NullShellOpener();
  // Told each warning, with the file it concerns first where there is one.
  WarningHandler warning = {};
  // Asked, instead of the warning of a large document, whether the run goes
  // on: told what the document would cost (without the command line's
  // remedy), before anything is written. No ends the request at once.
  std::function<bool(const std::string&)> ask_large = {};
};

// Loads the picture and the text, runs the mosaic into its document and
// opens the document when asked; measures the likeness when asked. A run
// with the tone mode Auto borrows the ink of each size measured for the
// document's font, the text and the grid. Every failure is raised as it is, naming
// the file it concerns in Exception::File (empty for a setting, the size
// rule or the text's characters); a document written whole is then left as
// it was.
RequestResult RunRequest(const RunPlan& plan, const RequestServices& services);
// The same for the request planned here.
RequestResult RunRequest(const MosaicRequest& request, const RequestServices& services);

}  // namespace gq
