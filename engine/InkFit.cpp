// SPDX-License-Identifier: MIT
#include "engine/InkFit.h"

#include <algorithm>
#include <cmath>

namespace gq {

// Aims linearly between low and high by the clamped darkness. The strict < keeps the earlier
// weight on a tie: for low 100, high 900, darkness 0.5 and weights {300, 700}, the aim is 500,
// both are 200 away, and 300 is kept.
std::int32_t WeightOfDarkness(double darkness, std::int32_t low, std::int32_t high,
                              const std::vector<std::int32_t>& weights) {
  // An empty list gives 0, the document's own weight.
  if (weights.empty()) return 0;
  const double aim = low + (high - low) * std::clamp(darkness, 0.0, 1.0);
  std::int32_t best = weights.front();
  for (std::int32_t w : weights) {
    if (std::abs(w - aim) < std::abs(best - aim)) best = w;
  }
  return best;
}

InkPlan MakeInkPlan(const MosaicSettings& parsed, const SizeTable& sizes, const ToneTable& before,
                    const InkResponse& ink) {
  InkPlan plan;
  if (parsed.Weighted()) plan.weights = ink.Weights(parsed.WeightLow, parsed.WeightHigh);
  const bool weighted = !plan.weights.empty();
  // Without weights, the single weight 0 still gives each size one choice, and every weight[v]
  // stays 0.
  if (!weighted) plan.weights = {0};

  std::array<double, 256> darkness{};
  for (std::size_t v = 0; v < 256; ++v) {
    const double light = before[v] / 255.0;
    // With Invert, a light value counts as dark ink.
    darkness[v] = parsed.Invert ? light : 1.0 - light;
    plan.weight[v] =
        weighted ? WeightOfDarkness(darkness[v], parsed.WeightLow, parsed.WeightHigh, plan.weights)
                 : 0;
  }

  // Every size the rule gives, smallest first.
  std::vector<std::pair<std::int32_t, std::int64_t>> rule_sizes;
  for (int v = 0; v < 256; ++v) {
    const CellSize& cell = sizes[static_cast<std::uint8_t>(v)];
    if (cell.error == CellSize::Error::None && cell.emits)
      rule_sizes.emplace_back(cell.size, cell.half);
  }
  std::sort(rule_sizes.begin(), rule_sizes.end());
  // Sorting the pairs first lets unique drop repeated (size, half) pairs, so each pair yields
  // exactly one run of choices.
  rule_sizes.erase(std::unique(rule_sizes.begin(), rule_sizes.end()), rule_sizes.end());
  double ink_max = 0;
  for (const auto& [size, half] : rule_sizes) {
    plan.sizes.push_back(size);
    for (std::int32_t w : plan.weights) {
      plan.choices.push_back({size, half, w});
      // ink_max is the darkest clamped ink over all choices; it stays 0 when no cell emits, and
      // then every auto target is 0.
      ink_max = std::max(ink_max, std::clamp(ink.WeightedInk(size, w), 0.0, 1.0));
    }
  }

  const bool aimed = parsed.Tone.Mode == ToneMode::Auto;
  for (std::size_t v = 0; v < 256; ++v) {
    const CellSize& cell = sizes[static_cast<std::uint8_t>(v)];
    // Values whose cell has an error or emits nothing keep target 0.
    if (cell.error != CellSize::Error::None || !cell.emits) continue;
    plan.target[v] = aimed ? ink_max * darkness[v]
                           : std::clamp(ink.WeightedInk(cell.size, plan.weight[v]), 0.0, 1.0);
  }
  return plan;
}

int GlyphInkTable::Add(std::string_view glyph) {
  const std::vector<InkChoice>& choices = plan_.choices;
  std::vector<std::pair<float, std::uint16_t>> sorted;
  for (std::size_t c = 0; c < choices.size(); ++c) {
    sorted.emplace_back(static_cast<float>(std::clamp(
                            ink_.GlyphInk(glyph, choices[c].size, choices[c].weight), 0.0, 1.0)),
                        static_cast<std::uint16_t>(c));
  }
  // Of equal inks, the smaller size and the lighter weight first (the
  // choices are by size, then weight).
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // A span is the glyph's start in the flat inks_ and order_ arrays and its count, which is always
  // choices.size().
  spans_.push_back({inks_.size(), sorted.size()});
  for (const auto& [ink, c] : sorted) {
    inks_.push_back(ink);
    order_.push_back(c);
  }
  names_.emplace_back(glyph);
  // Returns the count before incrementing, so ids run 0, 1, 2 in the order of arrival.
  return glyphs_++;
}

std::size_t NearestInk(const float* inks, std::size_t n, double wanted) {
  std::size_t best = 0;
  // Reads inks[0], so n must be at least 1. The strict < below keeps the first of equal distances.
  double best_d = std::abs(inks[0] - wanted);
  for (std::size_t c = 1; c < n; ++c) {
    const double d = std::abs(inks[c] - wanted);
    if (d < best_d) {
      best_d = d;
      best = c;
    }
  }
  return best;
}

// The two extra columns are margins, so Place at column 0 or width - 1 can write behind and ahead
// without a bounds check.
InkDiffusion::InkDiffusion(std::int32_t width)
    : now_(static_cast<std::size_t>(std::max(width, 0)) + 2, 0.0),
      next_(static_cast<std::size_t>(std::max(width, 0)) + 2, 0.0) {}

void InkDiffusion::BeginRow(bool right_to_left) {
  // What the previous row carried below becomes this row's carry, and next_ is cleared to collect
  // the carry for the following row.
  std::swap(now_, next_);
  std::fill(next_.begin(), next_.end(), 0.0);
  ahead_ = right_to_left ? -1 : 1;
}

void InkDiffusion::Place(std::int32_t x, double target, double wanted, double ink, bool blank) {
  // A space passes on its own cell's ask whole, and what was carried to it
  // within the limit.
  const double limit = blank ? kCarryLimit + std::max(target, 0.0) : kCarryLimit;
  // With a blank cell of target 0.3, the limit is 0.8; if wanted is 1.2 and ink is 0, rest is 0.8.
  const double rest = std::clamp(wanted - ink, -limit, limit);
  const auto i = static_cast<std::size_t>(x) + 1;
  const auto ahead = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + ahead_);
  const auto behind = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) - ahead_);
  // The four shares sum to 16/16, so all of rest is passed on.
  now_[ahead] += rest * (7.0 / 16.0);
  next_[behind] += rest * (3.0 / 16.0);
  next_[i] += rest * (5.0 / 16.0);
  next_[ahead] += rest * (1.0 / 16.0);
}

}  // namespace gq
