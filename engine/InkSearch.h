// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "engine/InkResponse.h"

namespace gq {

// A footprint as the search uses it: for each part of a block it covers,
// the share of the paper it leaves and its inverse; with the choice of the
// plan it draws.
struct ChoicePrint {
  std::int32_t x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<float> keep, inverse;
  std::uint16_t choice = 0;
};
ChoicePrint MakeChoicePrint(const GlyphFootprint& print, std::uint16_t choice);

// A cell of the search: its column, the prints it may take (ascending by
// their ink) and the one it has.
struct SearchCell {
  std::int32_t x = 0;
  std::uint16_t n = 0;
  std::uint16_t at = 0;
  const ChoicePrint* const* options = nullptr;
  std::int32_t glyph = 0;  // the caller's
};

// A search for the footprint of each cell that makes the grid, seen
// blurred, look most like the picture: the grid's gray is what the cells'
// footprints leave of the paper (overlapping ink inks it once, as where
// letters fall at random), and the cost is the squared difference of that
// gray and the picture's, both blurred by a Gaussian of one cell. Each
// step tries for a cell the prints next to its own in ink, then further
// the way that lowers the cost, and keeps the one that lowers it most (a
// direct search, as halftoning does it).
//
// The rows come in one after another and leave when done, so the search
// holds only a band of rows, whatever the picture's height: a row is first
// given its picture (Target), then its cells (Place), then searched with
// the rows around it, then read and dropped.
class InkSearch {
 public:
  // The blur's reach in rows: a change of a cell's print moves the cost
  // this many rows (and columns) beyond its footprint.
  static constexpr std::int32_t kReach = 5;

  // width: the grid's cells across; split: the parts each side of a
  // block that the prints are given in.
  InkSearch(std::int32_t width, std::int32_t split);
  std::int32_t Split() const { return split_; }

  // Row y (the next after the last given) as the picture asks it: the
  // gray of each cell, 0 black to 1 white.
  void Target(std::int32_t y, const float* gray);
  // The cells of row y, each with the print it starts with, put on the
  // grid; the rows the prints reach into must have been given. From now on
  // the row counts in the cost.
  void Place(std::int32_t y, std::vector<SearchCell> cells);
  // Steps over the cells of rows first to last - 1, passes times.
  void Search(std::int32_t first, std::int32_t last, int passes);
  const std::vector<SearchCell>& Cells(std::int32_t y) const { return At(y).cells; }
  // Forgets the rows before y.
  void DropBefore(std::int32_t y);
  std::int32_t Given() const { return base_ + static_cast<std::int32_t>(rows_.size()); }
  // Tells the search of a print its cells may take, before they take it.
  void Admit(const ChoicePrint& print);

 private:
  struct Row {
    // The picture's gray and the cost's slope by block, the grid's gray
    // by part of a block: split rows of split parts a block.
    std::vector<float> target, gray, weighted;
    std::vector<SearchCell> cells;
    bool placed = false;
  };
  Row& At(std::int32_t y) { return rows_[static_cast<std::size_t>(y - base_)]; }
  const Row& At(std::int32_t y) const { return rows_[static_cast<std::size_t>(y - base_)]; }
  bool Held(std::int32_t y) const { return y >= base_ && y < Given(); }
  // What one thread works a change out in: its box in blocks and in
  // parts, the gray's change by part and the counted change by block.
  struct alignas(128) Work {
    std::int32_t bx = 0, by = 0, bw = 0, bh = 0;  // in blocks
    std::int32_t sx = 0, sy = 0, sw = 0, sh = 0;  // in parts
    std::vector<float> change, counted, scratch, along;
  };
  // The change of the gray in the box of the two prints when the cell at
  // (x, y) goes from one to the other; returns the cost's change, or
  // something at least the bound once the change is sure to cost that.
  double Try(Work& w, std::int32_t x, std::int32_t y, const ChoicePrint& from,
             const ChoicePrint& to, double bound = std::numeric_limits<double>::infinity());
  // Puts the change Try last worked out on the grid.
  void Apply(Work& w);
  // Adds the kernel times the difference d over the box to the slope.
  void Spread(Work& w, std::int32_t bx, std::int32_t by, std::int32_t bw, std::int32_t bh,
              const float* d);
  // One step of the search for one cell.
  void Step(Work& w, SearchCell& cell, std::int32_t y);

  // The search runs on kThreads threads at the most.
  static constexpr std::size_t kThreads = 8;

  std::int32_t width_, split_;
  std::int32_t base_ = 0;
  std::deque<Row> rows_;
  std::vector<double> kernel_;  // the blur's autocorrelation, 0 to kReach
  std::vector<Work> works_;     // one a thread
  std::int32_t reach_ = 0;      // the most blocks a print reaches beside its own
};

}  // namespace gq
