// SPDX-License-Identifier: MIT
#include "pictures/Reduced.h"

#include <algorithm>

namespace gq {

// True only when the wish scales, the fitted size differs from the picture's, and that size is not
// refused; a refused size stays with the reader's refusal.
bool ReducesFor(PixelSize size, const ScaleWish& wish) {
  return wish.Scales() && FitSize(size, wish) != size && ScaledRefusal(size, wish).empty();
}

ReducingRows::ReducingRows(PixelSize from, PixelSize to, bool colour, bool bottom_up)
    : from_(from), to_(to), colour_(colour), gray_(from, to, 1, std::nullopt, bottom_up) {
  // The gray reducer always runs on one channel; a three-channel colour reducer is made only for a
  // run that takes colours.
  if (colour) rgb_.emplace(from, to, 3, std::nullopt, bottom_up);
}

void ReducingRows::Begin(Bitmap::Format format, const Bitmap::Palette& palette, std::int32_t part) {
  // A part of 0, or one wider than the picture, gives the whole row; part 500 of a 2000-pixel row
  // gives 500.
  const std::int32_t width = part > 0 ? std::min(part, from_.width) : from_.width;
  row_ = format == Bitmap::Format::Indexed8 ? Bitmap::Indexed(width, 1, palette)
                                            : Bitmap::Rgb24(width, 1);
  // A gray-ramp row already holds gray indices, so only other rows need a gray buffer, and its
  // colour reducer is dropped.
  if (!row_.IsGray()) gray_row_.resize(static_cast<std::size_t>(width));
  // A gray picture has no colours to reduce.
  if (row_.IsGray()) rgb_.reset();
  // Rgb24 rows go to the colour reducer as they are; only indexed rows need a three-byte-a-pixel
  // copy.
  if (rgb_ && format == Bitmap::Format::Indexed8) {
    rgb_row_.resize(std::size_t{3} * static_cast<std::size_t>(width));
  }
}

void ReducingRows::DonePart(std::int32_t y, std::int32_t x0, std::int32_t count) {
  // The rows as the run takes them from a bitmap: the gray ramp's indices
  // as they are, other rows through the bitmap's own conversions.
  if (row_.IsGray()) {
    gray_.AddPart(y, x0, count, row_.ScanLine(0));
  } else {
    row_.GrayRow(0, gray_row_.data());
    gray_.AddPart(y, x0, count, gray_row_.data());
  }
  if (!rgb_) return;
  if (row_.PixelFormat() == Bitmap::Format::Rgb24) {
    rgb_->AddPart(y, x0, count, row_.ScanLine(0));
  } else {
    row_.RgbRow(0, rgb_row_.data());
    rgb_->AddPart(y, x0, count, rgb_row_.data());
  }
}

ReducedPicture ReducingRows::Take() {
  ReducedPicture reduced;
  reduced.size = to_;
  reduced.gray = gray_.Take();
  // Set from the row format, so it holds even when no colours were taken.
  reduced.has_colours = !row_.IsGray();
  if (rgb_) reduced.rgb = rgb_->Take();
  return reduced;
}

std::uint64_t ReducingRows::HeldBytes(PixelSize from, PixelSize to, bool colour,
                                      Bitmap::Format format, std::int32_t part) {
  const std::uint64_t channels = colour ? 4 : 1;
  const std::uint64_t w =
      static_cast<std::uint32_t>(part > 0 ? std::min(part, from.width) : from.width);
  const bool indexed = format == Bitmap::Format::Indexed8;
  const std::uint64_t row = indexed ? 1 + 1 + (colour ? 3 : 0) : 3 + 1;
  const std::uint64_t out = std::uint64_t{static_cast<std::uint32_t>(to.width)} *
                            static_cast<std::uint32_t>(to.height) * channels;
  const double scale = to.height > 0 ? double(from.height) / to.height : 1;
  const std::uint64_t held_rows = static_cast<std::uint64_t>(scale) + 3;
  // For 4000x3000 indexed colour to 400x300: 5*4000 + 4*13*400*4 + 400*300*4 = 583200 bytes.
  return row * w + 4 * held_rows * static_cast<std::uint32_t>(to.width) * channels + out;
}

}  // namespace gq
