// SPDX-License-Identifier: MIT
#include "pictures/Samples.h"

#include <cstring>

#include "platform/Exceptions.h"

namespace gq {

// Returns nothing when the product overflows 64 bits, for example 2^32 × 2^32, so callers can
// refuse a size rather than use a wrapped value.
std::optional<std::uint64_t> CheckedMul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

std::optional<std::uint64_t> CheckedMul(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  // A nullopt from a × b is passed on, so an overflow in either multiplication yields nothing.
  const std::optional<std::uint64_t> ab = CheckedMul(a, b);
  if (!ab) return std::nullopt;
  return CheckedMul(*ab, c);
}

std::string SizeRefusal(std::uint64_t width, std::uint64_t height, const DecodeLimits& limits) {
  const std::optional<std::uint64_t> pixels = CheckedMul(width, height);
  const char* pattern = nullptr;
  // Emptiness is checked first, so 0 × 2^40 is reported as empty, not as too large.
  if (width == 0 || height == 0) {
    pattern = msg::kPictureEmpty;
  } else if (!pixels || *pixels > limits.max_pixels || width > INT32_MAX || height > INT32_MAX) {
    pattern = msg::kPictureTooLarge;
  } else {
    return "";
  }
  return Format(pattern, {std::to_string(width), std::to_string(height)});
}

void ToBitmapRow(Samples layout, const std::uint8_t* in, std::int32_t width, Bitmap::Format format,
                 std::uint8_t* out) {
  // Any format other than Indexed8 gets three bytes per pixel.
  const bool gray_out = format == Bitmap::Format::Indexed8;
  switch (layout) {
    case Samples::Gray:
      if (gray_out) {
        std::memcpy(out, in, static_cast<std::size_t>(width));
      } else {
        for (std::int32_t x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
      }
      return;
    case Samples::GrayAlpha:
      for (std::int32_t x = 0; x < width; ++x, in += 2) {
        // The alpha sample is blended into gray before the output format is chosen.
        const std::uint8_t v = OverWhite(in[0], in[1]);
        if (gray_out) {
          out[x] = v;
        } else {
          out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
        }
      }
      return;
    case Samples::Rgb:
      if (gray_out) {
        for (std::int32_t x = 0; x < width; ++x, in += 3) out[x] = GrayOf(in[0], in[1], in[2]);
      } else {
        std::memcpy(out, in, std::size_t{3} * static_cast<std::size_t>(width));
      }
      return;
    case Samples::Rgba:
      for (std::int32_t x = 0; x < width; ++x, in += 4) {
        // Each channel is blended over white first, so a gray output is the gray of the already
        // blended colour.
        const std::uint8_t r = OverWhite(in[0], in[3]);
        const std::uint8_t g = OverWhite(in[1], in[3]);
        const std::uint8_t b = OverWhite(in[2], in[3]);
        if (gray_out) {
          out[x] = GrayOf(r, g, b);
        } else {
          out[3 * x] = r;
          out[3 * x + 1] = g;
          out[3 * x + 2] = b;
        }
      }
      return;
  }
}

}  // namespace gq
