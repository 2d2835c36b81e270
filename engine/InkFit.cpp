// SPDX-License-Identifier: MIT
#include "engine/InkFit.h"

#include <algorithm>
#include <cmath>

namespace gq {

std::int32_t WeightOfDarkness(double darkness, std::int32_t low, std::int32_t high,
                              const std::vector<std::int32_t>& weights) {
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
  if (!weighted) plan.weights = {0};

  std::array<double, 256> darkness{};
  for (std::size_t v = 0; v < 256; ++v) {
    const double light = before[v] / 255.0;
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
  rule_sizes.erase(std::unique(rule_sizes.begin(), rule_sizes.end()), rule_sizes.end());
  double ink_max = 0;
  for (const auto& [size, half] : rule_sizes) {
    for (std::int32_t w : plan.weights) {
      plan.choices.push_back({size, half, w});
      ink_max = std::max(ink_max, std::clamp(ink.WeightedInk(size, w), 0.0, 1.0));
    }
  }

  const bool aimed = parsed.Tone.Mode == ToneMode::Auto;

  for (std::size_t v = 0; v < 256; ++v) {
    const CellSize& cell = sizes[static_cast<std::uint8_t>(v)];
    if (cell.error != CellSize::Error::None || !cell.emits) continue;
    plan.target[v] = aimed ? ink_max * std::pow(darkness[v], kDarknessPower)
                           : std::clamp(ink.WeightedInk(cell.size, plan.weight[v]), 0.0, 1.0);
  }
  return plan;
}

int GlyphInkTable::Add(std::string_view glyph) {
  const std::size_t at = inks_.size();
  inks_.resize(at + choices_.size());
  for (std::size_t c = 0; c < choices_.size(); ++c) {
    inks_[at + c] = static_cast<float>(
        std::clamp(ink_.GlyphInk(glyph, choices_[c].size, choices_[c].weight), 0.0, 1.0));
  }
  return static_cast<int>(at / std::max<std::size_t>(choices_.size(), 1));
}

std::size_t NearestInk(const float* inks, std::size_t n, double wanted) {
  std::size_t best = 0;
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

InkDiffusion::InkDiffusion(std::int32_t width)
    : now_(static_cast<std::size_t>(std::max(width, 0)) + 2, 0.0),
      next_(static_cast<std::size_t>(std::max(width, 0)) + 2, 0.0) {}

void InkDiffusion::BeginRow(bool right_to_left) {
  std::swap(now_, next_);
  std::fill(next_.begin(), next_.end(), 0.0);
  ahead_ = right_to_left ? -1 : 1;
}

void InkDiffusion::Place(std::int32_t x, double wanted, double ink, bool blank) {
  const double rest = blank ? wanted : std::clamp(wanted - ink, -kCarryLimit, kCarryLimit);
  const auto i = static_cast<std::size_t>(x) + 1;
  const auto ahead = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + ahead_);
  const auto behind = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) - ahead_);
  now_[ahead] += rest * (7.0 / 16.0);
  next_[behind] += rest * (3.0 / 16.0);
  next_[i] += rest * (5.0 / 16.0);
  next_[ahead] += rest * (1.0 / 16.0);
}

}  // namespace gq
