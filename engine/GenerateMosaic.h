// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "engine/CellSink.h"
#include "engine/FlowLine.h"
#include "engine/GrayPicture.h"
#include "engine/InkResponse.h"
#include "engine/MosaicSettings.h"
#include "engine/Progress.h"
#include "engine/RandomGenerator.h"
#include "engine/TextFeeds.h"
#include "engine/TextLines.h"

namespace gq {

// The picture and the text of a run.
struct MosaicInput {
  GrayPicture& picture;
  const TextLines& text;
};

// What a run borrows from its front end: the feeds and the random generator
// carry on from one run to the next; progress is the front end's own.
struct MosaicServices {
  TextFeeds& feeds;
  RandomGenerator& random;
  ProgressSink& progress = NoProgressSink();
  // The ink of each size, for a tone stage that matches it; none: an
  // estimate from the size alone.
  const InkResponse* ink = nullptr;
  // The measure of a flowing run's text in the font of the document it is
  // written into (made once from the document's description, whatever sinks
  // the run feeds); a flowing run without one raises.
  TextMeasure* measure = nullptr;
};

// One generation run of the parsed settings into the sink: resets the feed,
// hands the sink its cells row by row reporting progress, and ends the sink.
// Every failure is raised after the sink has been abandoned, if it was begun.
void GenerateMosaic(const ParsedSettings& settings, const MosaicInput& input,
                    const MosaicServices& services, CellSink& sink);

// How many cells a run with these settings writes for the picture, which is
// taken as a run takes it, with the same tone stage (ink as the run's
// services hold it).
std::int64_t CountCells(const ParsedSettings& settings, GrayPicture& picture,
                        const InkResponse* ink = nullptr);
// The same for settings as typed; 0 when they are not numbers.
std::int64_t CountCells(const MosaicSettings& settings, GrayPicture& picture,
                        const InkResponse* ink = nullptr);

}  // namespace gq
