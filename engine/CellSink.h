// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/MosaicSettings.h"

namespace gq {

// The colour of a cell that has none of its own, drawn in the document's
// letter colour; every negative value means the same.
inline constexpr std::int32_t kOwnColour = -1;

// One glyph of the mosaic as a run places it, in CSS pixels, whichever
// layout placed it. In a row of the grid, left and top are the corner of
// its block, in whole pixels, and the document sets the glyph in the block
// as its font does; in a run of a flowing line, left is the left edge of
// its advance, both as the run's measure shaped the run, and the glyph
// stands on the run's baseline (top is not used). The glyph is the bytes of
// one character (one byte of Windows-1252, or one grapheme cluster of UTF-8
// in a Unicode run), valid only during the call that hands it over; its
// colour is 0xRRGGBB, or kOwnColour.
struct Cell {
  std::string_view glyph;
  double left = 0;
  double top = 0;
  double advance = 0;
  std::int32_t font_size = 0;
  std::int32_t colour = kOwnColour;
  std::int32_t weight = 0;  // CSS font weight; 0: the document's own
};

// Cells handed to a sink together, left to right: a row of the grid, each
// cell in its block and no shaping needed, or a run of a flowing line,
// shaped as one piece of text, on its baseline (CSS pixels from the page's
// top).
struct CellRun {
  std::span<const Cell> cells;
  std::optional<double> baseline;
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
// once, then Page, then PutRun for every row of the picture that has cells,
// or every run of a flowing line, in reading order, then End; when anything
// fails from Begin on, it calls Abandon instead. A flowing run's text is
// measured by the measure the run was given (MosaicServices), not by the
// sink.
class CellSink {
 public:
  virtual ~CellSink() = default;
  // Creates the document for the settings of the run (with their numbers);
  // raises when it cannot.
  virtual void Begin(const MosaicSettings& settings) = 0;
  // The page, before the first cell.
  virtual void Page(const RunPage& page) { (void)page; }
  // The cells of one row or one run, never none.
  virtual void PutRun(const CellRun& run) = 0;
  // Completes the document; raises when it cannot be written whole.
  virtual void End() = 0;
  // Closes after a failure elsewhere, keeping what was written; never raises.
  virtual void Abandon() noexcept = 0;
};

}  // namespace gq
