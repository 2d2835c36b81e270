// SPDX-License-Identifier: MIT
// How far into its text a run reads, and how far a text reaches: the units
// of the feed (bytes, or grapheme clusters in a Unicode run) in one walk.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/MosaicSettings.h"
#include "engine/TextLines.h"

namespace gq {

// Units of a text as a feed walks it once, from its first line to its last,
// without the spaces the feed puts between lines: those only lengthen the
// walk, so a count without them never promises more of the text.
struct TextUnits {
  std::int64_t units = 0;
  // The units that are not spaces (a byte above 32, or a cluster that does
  // not start with white space): what a flowing line is filled with.
  std::int64_t letters = 0;
};

// The units a run of the parsed settings reads from its text at most, over
// a picture of width x height pixels as the run takes it: a grid one per
// cell, so at most one per pixel; a flowing run what the lines of its page
// can hold and what it samples for their height (see FlowTextReach). A run
// never reads further than both counts, whatever the text.
TextUnits RunTextReach(const MosaicSettings& parsed, std::int32_t width, std::int32_t height);

// The units of one walk of the text by the feed of the settings (their
// case, spaces and Unicode), counted until both reach those of enough.
TextUnits CountTextUnits(const MosaicSettings& settings, const TextLines& text,
                         const TextUnits& enough);

}  // namespace gq
