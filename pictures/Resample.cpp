// SPDX-License-Identifier: MIT
#include "pictures/Resample.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "pictures/Bitmap.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

using Taps = ResampleTaps;

// The taps along one side of from pixels, of which the first extent (the
// whole side, or less) become the to new ones; each new pixel's are worked
// out when asked for, so that a side of millions of pixels costs nothing to
// hold.
class Axis {
 public:
  Axis(std::int32_t from, double extent, std::int32_t to)
      : from_(from), to_(to), extent_(extent), scale_(extent / to) {}

  Taps At(std::int32_t i) const {
    Taps t;
    if (from_ == to_ && extent_ == from_) {
      t.first = t.last = i;
      return t;
    }
    if (to_ < extent_) {
      // The new pixel covers [i, i + 1) * scale of the old ones.
      const double begin = i * scale_, end = (i + 1) * scale_;
      t.first = static_cast<std::int32_t>(std::floor(begin));
      t.last = std::min<std::int32_t>(from_ - 1, static_cast<std::int32_t>(std::ceil(end)) - 1);
      auto weight = [&](std::int32_t j) {
        const double overlap = std::min<double>(end, j + 1) - std::max<double>(begin, j);
        return static_cast<float>(overlap / scale_);
      };
      t.first_weight = weight(t.first);
      t.last_weight = weight(t.last);
      if (t.last > t.first + 1) t.inner_weight = weight(t.first + 1);
      return t;
    }
    // The new pixel's centre between the centres of two old ones.
    const double at = (i + 0.5) * scale_ - 0.5;
    const double base = std::floor(at);
    const double frac = at - base;
    const auto j = static_cast<std::int32_t>(base);
    if (j < 0) {
      t.first = t.last = 0;
    } else if (j >= from_ - 1) {
      t.first = t.last = from_ - 1;
    } else {
      t.first = j;
      t.last = j + 1;
      t.first_weight = static_cast<float>(1 - frac);
      t.last_weight = static_cast<float>(frac);
    }
    return t;
  }

  // The most old pixels one new pixel is made of.
  std::int32_t MostTaps() const {
    if (to_ >= extent_) return 2;
    return static_cast<std::int32_t>(std::min<double>(from_, std::ceil(scale_) + 2));
  }

 private:
  std::int32_t from_, to_;
  double extent_, scale_;
};

}  // namespace

PixelSize FitSize(PixelSize picture, std::optional<std::int32_t> width,
                  std::optional<std::int32_t> height) {
  if (picture.width <= 0 || picture.height <= 0 || (!width && !height)) return picture;
  const double w = picture.width, h = picture.height;
  double scale;
  if (width && height) {
    scale = std::min(*width / w, *height / h);
  } else if (width) {
    scale = *width / w;
  } else {
    scale = *height / h;
  }
  auto side = [scale](double v, std::optional<std::int32_t> exact) {
    if (exact && std::abs(v * scale - *exact) < 0.5) return *exact;
    // Far beyond any picture a run can take; the caller refuses such sizes.
    constexpr double kLargest = 1 << 30;
    return std::max<std::int32_t>(
        1, static_cast<std::int32_t>(std::lround(std::min(v * scale, kLargest))));
  };
  PixelSize size{side(w, width), side(h, height)};
  if (width) size.width = std::min(size.width, *width);
  if (height) size.height = std::min(size.height, *height);
  return size;
}

PixelSize FitSize(PixelSize picture, const ScaleWish& wish) {
  return FitSize(picture, wish.width, wish.height);
}

std::string ScaledRefusal(PixelSize picture, const ScaleWish& wish) {
  if (!wish.Scales()) return "";
  const PixelSize to = FitSize(picture, wish);
  if (std::uint64_t(to.width) * std::uint64_t(to.height) <= kMaxPixels) return "";
  return Format(msg::kScaledTooLarge, {std::to_string(to.width), std::to_string(to.height)});
}

// Each new pixel is a sum over old ones, its taps in ascending order and
// in float, first across each old row, then down the rows: the order of
// the additions is that of the taps whichever way the rows come, so that
// the new picture is the same to the last bit.
struct RowReducer::Plan {
  Plan(PixelSize from, PixelSize to, Extent part)
      : across(from.width, part.width, to.width), down(from.height, part.height, to.height) {}
  Axis across, down;
};

RowReducer::RowReducer(PixelSize from, PixelSize to, int channels, std::optional<Extent> extent,
                       bool bottom_up)
    : from_(from),
      to_(to),
      channels_(channels),
      bottom_up_(bottom_up),
      out_row_(static_cast<std::size_t>(std::max(0, to.width)) * channels) {
  out_.resize(out_row_ * static_cast<std::size_t>(std::max(0, to.height)));
  if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return;
  const Extent part = extent.value_or(Extent{double(from.width), double(from.height)});
  plan_ = std::make_unique<Plan>(from, to, part);
  across_.resize(static_cast<std::size_t>(to.width));
  for (std::int32_t x = 0; x < to.width; ++x) across_[x] = plan_->across.At(x);
  held_rows_ = plan_->down.MostTaps();
  held_.resize(out_row_ * static_cast<std::size_t>(held_rows_));
  sum_.resize(out_row_);
  pending_ = bottom_up ? to.height - 1 : 0;
  pending_taps_ = plan_->down.At(pending_);
}

RowReducer::~RowReducer() = default;

std::int32_t RowReducer::LastRowNeeded() const {
  if (!plan_) return -1;
  return plan_->down.At(to_.height - 1).last;
}

bool RowReducer::Done() const {
  return !plan_ || (bottom_up_ ? pending_ < 0 : pending_ >= to_.height);
}

void RowReducer::AddPart(std::int32_t y, std::int32_t x0, std::int32_t count,
                         const std::uint8_t* samples) {
  if (Done() || count <= 0) return;
  // Rows no new pixel is made of (below the extent) are not kept.
  if (!bottom_up_ && y < pending_taps_.first) return;
  if (y > LastRowNeededCached()) return;
  float* r = held_.data() + out_row_ * static_cast<std::size_t>(y % held_rows_);
  // Each new pixel's sum goes on where the row's last part left it, its
  // taps added in the same order as from a whole row.
  if (x0 == 0) part_from_ = 0;
  const std::int32_t end = x0 + count - 1;  // the part's last pixel
  for (std::int32_t x = part_from_; x < to_.width; ++x) {
    const Taps& t = across_[x];
    if (t.first > end) break;
    if (t.last < x0) {
      part_from_ = x + 1;
      continue;
    }
    const std::int32_t to = std::min(t.last, end);
    for (int c = 0; c < channels_; ++c) {
      auto sample = [&](std::int32_t j) {
        return samples[static_cast<std::size_t>(j - x0) * channels_ + c];
      };
      float& out = r[static_cast<std::size_t>(x) * channels_ + c];
      float sum = t.first >= x0 ? 0 : out;
      std::int32_t j = std::max(t.first, x0);
      if (j == t.first) sum += t.first_weight * sample(j++);
      for (const std::int32_t inner = std::min(to, t.last - 1); j <= inner; ++j) {
        sum += t.inner_weight * sample(j);
      }
      if (j == t.last && j <= to) sum += t.last_weight * sample(j);
      out = sum;
    }
    // Pixels whose taps the part ends are not added into again.
    if (t.last <= end && part_from_ == x) part_from_ = x + 1;
  }
  if (end < from_.width - 1) return;  // the row goes on in its next part
  // The new rows whose old rows have all come.
  while (!Done() && (bottom_up_ ? y <= pending_taps_.first : y >= pending_taps_.last)) {
    std::fill(sum_.begin(), sum_.end(), 0.0f);
    for (std::int32_t j = pending_taps_.first; j <= pending_taps_.last; ++j) {
      const float w = pending_taps_.Weight(j);  // once a row, not once a pixel
      const float* held = held_.data() + out_row_ * static_cast<std::size_t>(j % held_rows_);
      for (std::size_t i = 0; i < out_row_; ++i) sum_[i] += w * held[i];
    }
    std::uint8_t* dst = out_.data() + out_row_ * static_cast<std::size_t>(pending_);
    for (std::size_t i = 0; i < out_row_; ++i) {
      dst[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum_[i]), 0L, 255L));
    }
    pending_ += bottom_up_ ? -1 : 1;
    if (!Done()) pending_taps_ = plan_->down.At(pending_);
  }
}

std::int32_t RowReducer::LastRowNeededCached() {
  if (last_needed_ < 0) last_needed_ = LastRowNeeded();
  return last_needed_;
}

std::vector<std::uint8_t> RowReducer::Take() { return std::move(out_); }

std::vector<std::uint8_t> Resample(PixelSize from, PixelSize to, int channels,
                                   const std::function<const std::uint8_t*(std::int32_t)>& row,
                                   std::optional<Extent> extent) {
  RowReducer reducer(from, to, channels, extent);
  const std::int32_t last = reducer.LastRowNeeded();
  for (std::int32_t y = 0; y <= last; ++y) reducer.Add(y, row(y));
  return reducer.Take();
}

}  // namespace gq
