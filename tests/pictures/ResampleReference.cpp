// SPDX-License-Identifier: MIT
#include "pictures/ResampleReference.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace gq::test {

namespace {

// The source pixels one new pixel is made of, with their weights.
struct Taps {
  std::int32_t first = 0;
  std::vector<float> weights;
};

// The taps along one side of from pixels, of which the first extent (the
// whole side, or less) become the to new ones.
std::vector<Taps> AxisTaps(std::int32_t from, double extent, std::int32_t to) {
  std::vector<Taps> taps(static_cast<std::size_t>(to));
  if (from == to && extent == from) {
    for (std::int32_t i = 0; i < to; ++i) taps[i] = {i, {1.0f}};
    return taps;
  }
  const double scale = extent / to;
  for (std::int32_t i = 0; i < to; ++i) {
    Taps& t = taps[i];
    if (to < extent) {
      // The new pixel covers [i, i + 1) * scale of the old ones.
      const double begin = i * scale, end = (i + 1) * scale;
      t.first = static_cast<std::int32_t>(std::floor(begin));
      const auto last =
          std::min<std::int32_t>(from - 1, static_cast<std::int32_t>(std::ceil(end)) - 1);
      for (std::int32_t j = t.first; j <= last; ++j) {
        const double overlap = std::min<double>(end, j + 1) - std::max<double>(begin, j);
        t.weights.push_back(static_cast<float>(overlap / scale));
      }
    } else {
      // The new pixel's centre between the centres of two old ones.
      const double at = (i + 0.5) * scale - 0.5;
      const double base = std::floor(at);
      const double frac = at - base;
      const auto j = static_cast<std::int32_t>(base);
      if (j < 0) {
        t = {0, {1.0f}};
      } else if (j >= from - 1) {
        t = {from - 1, {1.0f}};
      } else {
        t = {j, {static_cast<float>(1 - frac), static_cast<float>(frac)}};
      }
    }
  }
  return taps;
}

}  // namespace

std::vector<std::uint8_t> ReferenceResample(
    PixelSize from, PixelSize to, int channels,
    const std::function<const std::uint8_t*(std::int32_t)>& row, std::optional<Extent> extent) {
  const auto out_row = static_cast<std::size_t>(to.width) * channels;
  std::vector<std::uint8_t> out(out_row * static_cast<std::size_t>(to.height));
  if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return out;
  const Extent part = extent.value_or(Extent{double(from.width), double(from.height)});
  const std::vector<Taps> across = AxisTaps(from.width, part.width, to.width);
  const std::vector<Taps> down = AxisTaps(from.height, part.height, to.height);

  // Source rows resampled across, kept while new rows still need them.
  std::deque<std::pair<std::int32_t, std::vector<float>>> rows;
  std::int32_t next_row = 0;
  auto across_row = [&](std::int32_t y) -> const std::vector<float>& {
    while (next_row <= y) {
      const std::uint8_t* src = row(next_row);
      std::vector<float> r(out_row);
      for (std::int32_t x = 0; x < to.width; ++x) {
        const Taps& t = across[x];
        for (int c = 0; c < channels; ++c) {
          float sum = 0;
          for (std::size_t k = 0; k < t.weights.size(); ++k) {
            sum += t.weights[k] * src[(static_cast<std::size_t>(t.first) + k) * channels + c];
          }
          r[static_cast<std::size_t>(x) * channels + c] = sum;
        }
      }
      rows.emplace_back(next_row++, std::move(r));
    }
    for (const auto& [index, r] : rows) {
      if (index == y) return r;
    }
    return rows.back().second;  // not reached: y is always still kept
  };

  std::vector<float> sum(out_row);
  for (std::int32_t y = 0; y < to.height; ++y) {
    const Taps& t = down[y];
    while (!rows.empty() && rows.front().first < t.first) rows.pop_front();
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::size_t k = 0; k < t.weights.size(); ++k) {
      const std::vector<float>& r = across_row(t.first + static_cast<std::int32_t>(k));
      for (std::size_t i = 0; i < out_row; ++i) sum[i] += t.weights[k] * r[i];
    }
    std::uint8_t* dst = out.data() + out_row * static_cast<std::size_t>(y);
    for (std::size_t i = 0; i < out_row; ++i) {
      dst[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
  }
  return out;
}

}  // namespace gq::test
