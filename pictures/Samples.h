// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pictures/Bitmap.h"

// What the readers built on a decoding library (PNG, WebP, TIFF, GIF) share:
// the size check, sizes in checked 64-bit arithmetic, 16-bit samples taken
// to 8 bits, and alpha blended over white.
namespace gq {

namespace msg {
inline constexpr const char* kPictureTooLarge = "Das Bild ist zu groß (%d × %d Pixel)";
// A file whose decoding would need more memory or work than the budget.
inline constexpr const char* kPictureTooCostly =
    "Das Bild braucht zu viel Speicher (%d × %d Pixel)";
inline constexpr const char* kPictureEmpty = "Das Bild hat keine Pixel (%d × %d)";
}  // namespace msg

// What a picture file may cost before it is refused; the fuzz targets and
// the tests lower the cap.
struct DecodeLimits {
  std::uint64_t max_pixels = kMaxPixels;
  // Bytes held beside the bitmap while decoding, and bytes inflated.
  std::uint64_t max_decoded_bytes = budget::kDecodedBytes;
  std::uint64_t max_inflated_bytes = budget::kInflatedBytes;
};

// a * b, or nothing when the product does not fit 64 bits.
std::optional<std::uint64_t> CheckedMul(std::uint64_t a, std::uint64_t b);
// a * b * c, likewise.
std::optional<std::uint64_t> CheckedMul(std::uint64_t a, std::uint64_t b, std::uint64_t c);

// Why a picture of width x height pixels is refused (kPictureTooLarge above
// the cap, kPictureEmpty with no pixels), or "" when it may be read.
std::string SizeRefusal(std::uint64_t width, std::uint64_t height, const DecodeLimits& limits);

// A 16-bit sample to 8 bits, rounded: round(v / 257), as libpng's
// png_set_scale_16 and ImageMagick do it.
constexpr std::uint8_t Scale16To8(std::uint32_t v) {
  return static_cast<std::uint8_t>((v * 255 + 32895) >> 16);
}

// A sample of b bits (1, 2, 4) spread to 0..255.
constexpr std::uint8_t ScaleBitsTo8(std::uint32_t v, int bits) {
  return static_cast<std::uint8_t>(v * 255 / ((1u << bits) - 1));
}

// A colour value c with alpha a (255 opaque) shown over white, rounded as
// the icon reader does it.
constexpr std::uint8_t OverWhite(std::uint32_t c, std::uint32_t a) {
  return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

// The same for a colour value already multiplied by its alpha (associated
// alpha): c + (255 - a), which is exactly OverWhite of the unassociated
// value; kept within 255 for values larger than their alpha.
constexpr std::uint8_t PremultipliedOverWhite(std::uint32_t c, std::uint32_t a) {
  const std::uint32_t v = c + (255 - (a > 255 ? 255 : a));
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// How the 8-bit samples of one decoded row are laid out.
enum class Samples { Gray, GrayAlpha, Rgb, Rgba };

// Turns width pixels of 8-bit samples into one bitmap row: for an Indexed8
// bitmap with the gray ramp (gray samples only) one gray byte per pixel, for
// an Rgb24 bitmap three; alpha is blended over white.
void ToBitmapRow(Samples layout, const std::uint8_t* in, std::int32_t width, Bitmap::Format format,
                 std::uint8_t* out);

}  // namespace gq
