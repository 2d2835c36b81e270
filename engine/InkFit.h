// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/InkResponse.h"
#include "engine/MosaicSettings.h"
#include "engine/SizeRule.h"
#include "engine/ToneStage.h"

namespace gq {

// A size and weight a cell may be given: the size without the random part,
// half of it as the cell's block is placed, and the CSS weight (0: the
// document's own).
struct InkChoice {
  std::int32_t size = 0;
  std::int64_t half = 0;
  std::int32_t weight = 0;
};

// What a run with --weights or --fit-ink knows before its first cell, for
// each gray value of the picture: the ink its cell asks for and the weight
// of its cell when the ink is not fitted; and the choices a fitted cell has.
struct InkPlan {
  std::array<double, 256> target{};
  std::array<std::int32_t, 256> weight{};
  // Every size of the rule with every weight, by size, then weight.
  std::vector<InkChoice> choices;
  // The sizes of the rule, ascending.
  std::vector<std::int32_t> sizes;
  // The weights of the run, ascending; {0} without --weights.
  std::vector<std::int32_t> weights;
};

// The weight a cell of darkness d (0 white, 1 black) is given: the one of
// the weights nearest low + (high - low) * d.
std::int32_t WeightOfDarkness(double darkness, std::int32_t low, std::int32_t high,
                              const std::vector<std::int32_t>& weights);

// The plan of the run's settings (parsed), sizes the rule with its whole
// tone stage, before that stage without the match to the ink of "auto".
// With "auto" a cell asks for ink_max * d, d its darkness after the tone
// stage and ink_max the largest ink of any size and weight: the fitted
// grid sees where each letter's ink falls, so it can aim at the tone
// itself, on the scale of the darkest the run can print. With any other
// tone it asks for the ink of the size and weight its value gives. The
// weights are those the ink response draws in the range; none leaves
// weights off.
InkPlan MakeInkPlan(const MosaicSettings& parsed, const SizeTable& sizes, const ToneTable& before,
                    const InkResponse& ink);

// The inks of a glyph's choices, ascending, and the choice of each.
struct GlyphInks {
  const float* inks;
  const std::uint16_t* choice;
  std::size_t n;

  // The choice whose ink is nearest what is wanted, and its ink.
  std::pair<std::size_t, double> Nearest(double wanted) const {
    const std::size_t at = NearestAt(wanted);
    return {choice[at], inks[at]};
  }
  // Where in the list that choice is.
  std::size_t NearestAt(double wanted) const {
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (inks[mid] < wanted) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    std::size_t best = lo == n ? n - 1 : lo;
    if (lo > 0 && (lo == n || wanted - inks[lo - 1] <= inks[lo] - wanted)) best = lo - 1;
    // Of equal inks, the first: the smallest size, the lightest weight.
    while (best > 0 && inks[best - 1] == inks[best]) --best;
    return best;
  }
  // Whether the glyph inks nothing at any size and weight: a space.
  bool Blank() const { return inks[n - 1] <= 0; }
};

// The ink of each choice of a plan for each glyph, asked of the response
// once per glyph, sorted by their ink.
class GlyphInkTable {
 public:
  GlyphInkTable(const InkResponse& ink, const InkPlan& plan) : ink_(ink), plan_(plan) {
    bytes_.fill(-1);
  }
  // The glyph's number in the table, from 0 in the order they came.
  int Id(std::string_view glyph) {
    int* index;
    if (glyph.size() == 1) {
      index = &bytes_[static_cast<unsigned char>(glyph[0])];
    } else {
      index = &long_.try_emplace(std::string(glyph), -1).first->second;
    }
    if (*index < 0) *index = Add(glyph);
    return *index;
  }
  // The choices of a glyph; valid while the table lives.
  GlyphInks Of(int id) const {
    const Span& span = spans_[static_cast<std::size_t>(id)];
    return {inks_.data() + span.at, order_.data() + span.at, span.n};
  }
  GlyphInks Of(std::string_view glyph) { return Of(Id(glyph)); }
  // The bytes of the glyph of a number; they stay where they are while
  // the table lives.
  std::string_view Name(int id) const { return names_[static_cast<std::size_t>(id)]; }

 private:
  struct Span {
    std::size_t at, n;
  };
  int Add(std::string_view glyph);

  const InkResponse& ink_;
  const InkPlan& plan_;
  std::array<int, 256> bytes_;
  std::unordered_map<std::string, int> long_;
  int glyphs_ = 0;
  std::deque<std::string> names_;
  std::vector<Span> spans_;  // by glyph
  std::vector<float> inks_;
  std::vector<std::uint16_t> order_;
};

// The choice whose ink is nearest what is wanted; of equal ones the first.
std::size_t NearestInk(const float* inks, std::size_t n, double wanted);

// Error diffusion of ink over a grid, row after row, each row in the order
// it is read: what a cell asks for and could not be given goes on to the
// cells not yet placed, 7/16 to the next cell of the row and 3/16, 5/16
// and 1/16 to the cells of the next row behind, below and ahead. What a
// letter passes on is at most kCarryLimit of a cell either way, so that a
// field darker than any letter can print does not carry its want far
// beyond it; a space passes on its own cell's target besides.
class InkDiffusion {
 public:
  static constexpr double kCarryLimit = 0.5;

  explicit InkDiffusion(std::int32_t width);
  // Starts the next row, read from the right where right_to_left.
  void BeginRow(bool right_to_left = false);
  // What the cell in column x asks for: its own target with what was
  // carried to it.
  double Wanted(std::int32_t x, double target) const {
    return target + now_[static_cast<std::size_t>(x) + 1];
  }
  // The cell in column x was given ink, of wanted (as Wanted said for its
  // target); blank: its character inks nothing at any size.
  void Place(std::int32_t x, double target, double wanted, double ink, bool blank);
  // The cell in column x is paper: what was carried to it is dropped.
  void Paper(std::int32_t x) { (void)x; }

 private:
  std::vector<double> now_, next_;  // a column of margin each side
  int ahead_ = 1;
};

}  // namespace gq
