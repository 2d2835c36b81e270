// SPDX-License-Identifier: MIT
// The flowing layout: the text set in lines across the picture, each
// character at the size of the gray value under it, advancing by its own
// width.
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
#include "engine/TextReach.h"

namespace gq {

// The sizes a flowing run sets its characters in, from the six numbers:
// every line is as high as the ink of the text's glyphs reaches at largest,
// and no character is smaller than smallest, so that the text stays
// readable where the picture is light.
struct FlowSizes {
  // The largest size the size rule gives any gray value (MaxSize plus
  // BaseExtra for the initial rule), plus the largest random part; 0 when
  // the rule gives no size.
  std::int32_t largest = 0;
  // The larger of the smallest size the rule gives and kSmallestShare of
  // its largest (without the random part), rounded.
  std::int32_t smallest = 0;
};
inline constexpr double kSmallestShare = 0.25;
// The sizes of a run's settings, their numbers parsed.
FlowSizes FlowSizesOf(const MosaicSettings& parsed);

// The page of a flowing run holds the picture's pixels at GridSize CSS
// pixels each, with one pitch of margin on every side.
inline std::int64_t FlowMargin(const MosaicSettings& parsed) {
  return parsed.GridSize > 0 ? parsed.GridSize : 0;
}

// The units a flowing run of the parsed settings reads from its text at
// most, over a picture of width x height pixels: the units it samples for
// the height of its lines, and the letters its lines can hold, which a
// line of at least one pixel's height and each of its runs between the
// paper bounds, whatever the widths of the characters.
TextUnits FlowTextReach(const MosaicSettings& parsed, std::int32_t width, std::int32_t height);

// About how many characters a flowing run of the parsed settings sets over
// the picture (taken as a bitmap, as the run takes it), before the run: its
// lines about kFlowLineShare of the largest size apart, each filled across
// with characters about kFlowAdvanceShare of their size wide, at the size
// the rule gives the gray value under them, at least the smallest; paper
// holds none. For what a document of the run will cost.
inline constexpr double kFlowLineShare = 1.2;
inline constexpr double kFlowAdvanceShare = 0.5;
std::int64_t EstimateFlowCharacters(const MosaicSettings& parsed, GrayPicture& picture);

// A flowing run into the sink, its settings parsed and its feeds reset, the
// sink begun, its text measured by measure (none raises): Page, then PutRun for the runs of every
// line, from the top. Lines follow each other as high as the ink of the text's glyphs at the
// largest size reaches above and below the baseline (its first units, read
// on a feed of the run's own), in whole pixels.
// Each character takes the mean gray value of the pixels under its advance
// and the line's height, after the tone stage, through the size rule, at
// least the smallest size; its colour is that of the pixel under its centre
// on the line's middle row, and a space takes the size of the character
// before it, widened under "auto" where the word before it is lighter
// than its sizes show (RunTone::wanted), by at most the word's own width.
// A line breaks where Unicode's rules allow (after a space for a classic
// run) and where a word would pass its end; a word is broken only when it
// is wider than the line. Where the rule gives no size and a threshold is
// set, the line leaves paper: it is cut into runs between the paper, each
// filled as a line is, and a word that does not fit a run goes on to the
// next. A line of the text passing to the next gives a space, and the text
// starts again when used up. Raises as the grid does.
void PutFlow(const MosaicSettings& parsed, GrayPicture& picture, const TextLines& text,
             TextFeeds& feeds, RandomGenerator& random, ProgressSink& progress,
             const InkResponse* ink, TextMeasure* measure, CellSink& sink);

}  // namespace gq
