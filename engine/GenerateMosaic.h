// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "engine/CellSink.h"
#include "engine/GrayPicture.h"
#include "engine/MosaicSettings.h"
#include "engine/Progress.h"
#include "engine/RandomGenerator.h"
#include "engine/TextFeeds.h"
#include "engine/TextLines.h"
#include "platform/ShellOpen.h"

namespace gq {

inline constexpr const char* kOutputFileName = "output.htm";

// Everything one run reads from a front end's controls or options.
struct MosaicJob : MosaicChoices {
  std::string OutputPath = kOutputFileName;
};

// The picture and the text of a run.
struct MosaicInput {
  GrayPicture& picture;
  const TextLines& text;
};

// What a run borrows from its front end: the feeds and the random generator
// carry on from one run to the next; progress and the shell are the front
// end's own.
struct MosaicServices {
  TextFeeds& feeds;
  RandomGenerator& random;
  ProgressSink& progress = NoProgressSink();
  ShellOpener& shell = NullShellOpener();
};

// One generation run into the HTML document at job.OutputPath: parses the
// settings, resets the feed, writes the document row by row reporting
// progress, and asks the shell to open it. Every failure is raised after
// closing the file, if it was created.
void GenerateMosaic(const MosaicJob& job, const MosaicInput& input, const MosaicServices& services);

// The same run into another sink; the shell is asked to open job.OutputPath
// once the sink has ended.
void GenerateMosaic(const MosaicJob& job, const MosaicInput& input, const MosaicServices& services,
                    CellSink& sink);

// How many cells a run with these choices writes for the picture, which is
// taken as a run takes it; 0 when the settings are not numbers.
std::int64_t CountCells(const MosaicChoices& choices, GrayPicture& picture);

}  // namespace gq
