// SPDX-License-Identifier: MIT
#include "engine/ToneStage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/FlowLayout.h"
#include "engine/SizeRule.h"

namespace gq {

namespace {

std::uint8_t Clipped(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

template <typename F>
ToneTable Mapped(F f) {
  ToneTable t;
  for (int v = 0; v < 256; ++v) t[static_cast<std::size_t>(v)] = Clipped(f(v));
  return t;
}

std::uint64_t Total(const GrayHistogram& h) {
  std::uint64_t n = 0;
  for (std::uint64_t c : h) n += c;
  return n;
}

}  // namespace

ToneTable IdentityTone() {
  ToneTable t;
  for (int v = 0; v < 256; ++v) t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
  return t;
}

ToneTable StretchTone(const GrayHistogram& histogram, double cut) {
  const std::uint64_t n = Total(histogram);
  const double share = cut * static_cast<double>(n);
  // The first value below which, and the last above which, at most the
  // share lies.
  int lo = 0;
  for (double below = 0; lo < 255; ++lo) {
    below += static_cast<double>(histogram[static_cast<std::size_t>(lo)]);
    if (below > share) break;
  }
  int hi = 255;
  for (double above = 0; hi > 0; --hi) {
    above += static_cast<double>(histogram[static_cast<std::size_t>(hi)]);
    if (above > share) break;
  }
  if (n == 0 || hi <= lo) return IdentityTone();
  return Mapped([&](int v) { return (v - lo) * 255.0 / (hi - lo); });
}

ToneTable EqualizeTone(const GrayHistogram& histogram) {
  const std::uint64_t n = Total(histogram);
  std::size_t first = 0;
  while (first < 256 && histogram[first] == 0) ++first;
  if (n == 0 || histogram[first] == n) return IdentityTone();
  const double darkest = static_cast<double>(histogram[first]);
  const double rest = static_cast<double>(n) - darkest;
  ToneTable t{};
  std::uint64_t cumulative = 0;
  for (std::size_t v = 0; v < 256; ++v) {
    cumulative += histogram[v];
    t[v] = v < first ? 0 : Clipped((static_cast<double>(cumulative) - darkest) * 255.0 / rest);
  }
  return t;
}

ToneTable BrightnessTone(std::int32_t brightness) {
  return Mapped([&](int v) { return v + 255.0 * brightness / 100.0; });
}

ToneTable ContrastTone(std::int32_t contrast) {
  if (contrast >= 100) return Mapped([](int v) { return v >= 128 ? 255.0 : 0.0; });
  const double factor = contrast <= 0 ? (100.0 + contrast) / 100.0 : 100.0 / (100.0 - contrast);
  return Mapped([&](int v) { return 127.5 + (v - 127.5) * factor; });
}

ToneTable GammaTone(double gamma) {
  return Mapped([&](int v) { return 255.0 * std::pow(v / 255.0, 1.0 / gamma); });
}

ToneTable ThresholdTone(std::optional<std::int32_t> threshold) {
  ToneTable t = IdentityTone();
  if (threshold) {
    for (int v = std::max(*threshold, 0); v < 256; ++v) t[static_cast<std::size_t>(v)] = 255;
  }
  return t;
}

ToneTable AdjustTone(const ToneSettings& tone) {
  ToneTable t = IdentityTone();
  if (tone.Brightness != 0) t = Compose(t, BrightnessTone(tone.Brightness));
  if (tone.Contrast != 0) t = Compose(t, ContrastTone(tone.Contrast));
  if (tone.Gamma != 1.0) t = Compose(t, GammaTone(tone.Gamma));
  if (tone.Threshold) t = Compose(t, ThresholdTone(tone.Threshold));
  return t;
}

ToneTable Compose(const ToneTable& first, const ToneTable& second) {
  ToneTable t;
  for (std::size_t v = 0; v < 256; ++v) t[v] = second[first[v]];
  return t;
}

double EstimatedInk::Ink(std::int32_t font_size) const {
  if (font_size <= 0 || grid_ <= 0) return 0.0;
  const double ratio = static_cast<double>(font_size) / grid_;
  return 1.0 - std::exp(-kCoverage * ratio * ratio);
}

namespace {

// The mean ink of a cell of this size with the random part added: the
// random draws are spread evenly over 0 .. range-1.
double MeanInk(const InkResponse& ink, std::int32_t size, std::int32_t random_range) {
  if (random_range <= 1) return ink.Ink(size);
  // At most 64 of the draws, spread evenly, for a wide range.
  const std::int32_t samples = std::min<std::int32_t>(random_range, 64);
  double sum = 0;
  for (std::int32_t k = 0; k < samples; ++k) {
    const auto extra =
        static_cast<std::int32_t>(static_cast<std::int64_t>(k) * random_range / samples);
    sum += ink.Ink(size + extra);
  }
  return sum / samples;
}

// A value the rule may be given, and the ink it gives.
struct Choice {
  int value;
  double ink;
  bool emits;
};

// For each gray value w, the choice whose ink is nearest target(w): as the
// targets fall, so does the ink chosen (a nearest neighbour of a monotonic
// target is monotonic). Of equal inks, no cell before a cell, then the
// value nearest the gray value itself. With Invert the rule is given
// 255 - value: for a light value, the ink the match gives the dark one.
template <typename Target>
ToneTable NearestInk(const std::vector<Choice>& choices, bool invert, Target target_of) {
  ToneTable match;
  for (int w = 0; w < 256; ++w) {
    const double target = target_of(w);
    const Choice* best = nullptr;
    for (const Choice& c : choices) {
      if (!best) {
        best = &c;
        continue;
      }
      const double d = std::abs(c.ink - target), best_d = std::abs(best->ink - target);
      if (d < best_d || (d == best_d && (c.emits < best->emits ||
                                         (c.emits == best->emits &&
                                          std::abs(c.value - w) < std::abs(best->value - w))))) {
        best = &c;
      }
    }
    match[static_cast<std::size_t>(w)] = static_cast<std::uint8_t>(best->value);
  }
  if (!invert) return match;
  ToneTable inverted;
  for (std::size_t v = 0; v < 256; ++v)
    inverted[v] = static_cast<std::uint8_t>(255 - match[255 - v]);
  return inverted;
}

}  // namespace

ToneTable InkMatchTone(const MosaicSettings& parsed, const InkResponse* ink) {
  const EstimatedInk estimate(parsed.GridSize);
  const InkResponse& response = ink ? *ink : estimate;
  // The ink of each value the rule is given, without Invert; the values
  // whose rule fails are never chosen.
  std::vector<Choice> choices;
  double ink_max = 0;
  for (int u = 0; u < 256; ++u) {
    const CellSize cell =
        ComputeCellSize(u, parsed.Levels, parsed.MinSize, parsed.MaxSize, parsed.BaseExtra);
    if (cell.error != CellSize::Error::None) continue;
    const double ink_u =
        cell.emits ? std::clamp(MeanInk(response, cell.size, parsed.RandomExtra), 0.0, 1.0) : 0.0;
    choices.push_back({u, ink_u, cell.emits});
    ink_max = std::max(ink_max, ink_u);
  }
  if (choices.empty() || ink_max <= 0) return IdentityTone();
  return NearestInk(choices, parsed.Invert,
                    [&](int w) { return ink_max * std::pow(1.0 - w / 255.0, kDarknessPower); });
}

bool ToneNeedsHistogram(const ToneSettings& tone) {
  return tone.Mode == ToneMode::Auto || tone.Mode == ToneMode::Equalize;
}

ToneTable BeforeMatchTone(const ToneSettings& tone, const GrayHistogram& histogram) {
  ToneTable t = IdentityTone();
  switch (tone.Mode) {
    case ToneMode::None:
      break;
    case ToneMode::Equalize:
      t = EqualizeTone(histogram);
      break;
    case ToneMode::Auto:
      t = StretchTone(histogram);
      break;
  }
  return Compose(t, AdjustTone(tone));
}

namespace {

// The largest ink per area of a flowing line the rule gives, in units of
// the size: the largest size, with the mean of the random part.
double FlowInkMax(const MosaicSettings& parsed, std::vector<Choice>* choices,
                  std::int32_t smallest) {
  const bool paper = parsed.Tone.Threshold.has_value();
  const double random_mean = (std::max(parsed.RandomExtra, 1) - 1) / 2.0;
  double ink_max = 0;
  for (int u = 0; u < 256; ++u) {
    const CellSize cell =
        ComputeCellSize(u, parsed.Levels, parsed.MinSize, parsed.MaxSize, parsed.BaseExtra);
    if (cell.error != CellSize::Error::None) continue;
    // Without a size, the smallest is set, unless a threshold leaves paper.
    const double ink = cell.emits ? std::max(cell.size, smallest) + random_mean
                       : paper    ? 0.0
                                  : smallest + random_mean;
    if (choices) choices->push_back({u, ink, cell.emits});
    ink_max = std::max(ink_max, ink);
  }
  return ink_max;
}

}  // namespace

ToneTable FlowInkMatchTone(const MosaicSettings& parsed, std::int32_t smallest) {
  std::vector<Choice> choices;
  const double ink_max = FlowInkMax(parsed, &choices, smallest);
  if (choices.empty() || ink_max <= 0) return IdentityTone();
  const bool paper = parsed.Tone.Threshold.has_value();
  const double ink_min = smallest + (std::max(parsed.RandomExtra, 1) - 1) / 2.0;
  return NearestInk(choices, parsed.Invert, [&](int w) {
    if (paper && w == 255) return 0.0;
    return std::max(ink_min, ink_max * std::pow(1.0 - w / 255.0, kFlowDarknessPower));
  });
}

RunTone MakeTone(const MosaicSettings& parsed, const GrayHistogram& histogram,
                 const InkResponse* ink) {
  const ToneSettings& tone = parsed.Tone;
  RunTone run;
  if (tone.IsIdentity()) return run;
  const ToneTable before = BeforeMatchTone(tone, histogram);
  run.table = before;
  if (tone.Mode != ToneMode::Auto) return run;
  if (parsed.Layout == LayoutMode::Grid) {
    run.table = Compose(before, InkMatchTone(parsed, ink));
    return run;
  }
  const std::int32_t smallest = FlowSizesOf(parsed).smallest;
  run.table = Compose(before, FlowInkMatchTone(parsed, smallest));
  const double ink_max = FlowInkMax(parsed, nullptr, smallest);
  if (ink_max <= 0) return run;
  std::array<double, 256> wanted{};
  for (std::size_t v = 0; v < 256; ++v) {
    const double light = before[v] / 255.0;
    wanted[v] = ink_max * std::pow(parsed.Invert ? light : 1.0 - light, kFlowDarknessPower);
  }
  run.wanted = wanted;
  return run;
}

ToneTable MakeToneTable(const MosaicSettings& parsed, const GrayHistogram& histogram,
                        const InkResponse* ink) {
  return MakeTone(parsed, histogram, ink).table;
}

GrayHistogram HistogramOf(GrayPicture& picture) {
  if (const GrayHistogram* kept = picture.KeptHistogram()) return *kept;
  // Four counts of their own, so that a run of equal values does not wait
  // on the count it has just raised.
  std::array<GrayHistogram, 4> part{};
  const std::int32_t width = picture.Width();
  for (std::int32_t y = 0, height = picture.Height(); y < height; ++y) {
    const std::uint8_t* row = picture.Row(y);
    std::int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
      ++part[0][row[x]];
      ++part[1][row[x + 1]];
      ++part[2][row[x + 2]];
      ++part[3][row[x + 3]];
    }
    for (; x < width; ++x) ++part[0][row[x]];
  }
  GrayHistogram h{};
  for (std::size_t v = 0; v < 256; ++v) h[v] = part[0][v] + part[1][v] + part[2][v] + part[3][v];
  return h;
}

RunTone ToneOf(const MosaicSettings& parsed, GrayPicture& picture, const InkResponse* ink) {
  if (parsed.Tone.IsIdentity()) return {};
  const GrayHistogram histogram =
      ToneNeedsHistogram(parsed.Tone) ? HistogramOf(picture) : GrayHistogram{};
  return MakeTone(parsed, histogram, ink);
}

}  // namespace gq
