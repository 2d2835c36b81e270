// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/FlowLine.h"
#include "engine/MosaicSettings.h"

namespace gq {

// The colour of a cell that has none of its own, drawn in the document's
// letter colour; every negative value means the same.
inline constexpr std::int32_t kOwnColour = -1;

// One character of the mosaic, as a run places it: the top-left corner of
// its block in CSS pixels, its font size, its colour (0xRRGGBB, or
// kOwnColour) and its weight. The glyph is the bytes of one character (one byte of
// Windows-1252, or one grapheme cluster of UTF-8 in a Unicode run), valid
// only during the call that hands it over.
struct Cell {
  std::int32_t font_size = 0;
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::string_view glyph;
  std::int32_t colour = kOwnColour;
  std::int32_t weight = 0;  // CSS font weight; 0: the document's own
};

// The page a run puts its glyphs on, told before the first: for a grid run
// the size of the picture the cells come from, in pixels (one cell per pixel
// at most); for a flowing run its page in CSS pixels.
struct RunPage {
  bool flow = false;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// Where a run puts its cells: a document of some format. A run calls Begin
// once, then Page, then PutRow for the cells of every row of the picture
// that has some, in reading order, then End; when anything fails from Begin
// on, it calls Abandon instead. A flowing run calls PutRun in place of
// PutRow; its text is measured by the measure the run was given
// (MosaicServices), not by the sink.
class CellSink {
 public:
  virtual ~CellSink() = default;
  // Creates the document for the settings of the run (with their numbers);
  // raises when it cannot.
  virtual void Begin(const MosaicSettings& settings) = 0;
  // The page, before the first cell.
  virtual void Page(const RunPage& page) { (void)page; }
  // The cells of one row, left to right.
  virtual void PutRow(std::span<const Cell> cells) = 0;
  // The clusters of one run of a line, left to right in reading order, on
  // the baseline (CSS pixels from the page's top), as the run's measure
  // shaped them.
  virtual void PutRun(double baseline, std::span<const FlowCluster> run) {
    (void)baseline;
    (void)run;
  }
  // Completes the document; raises when it cannot be written whole.
  virtual void End() = 0;
  // Closes after a failure elsewhere, keeping what was written; never raises.
  virtual void Abandon() noexcept = 0;
};

}  // namespace gq
