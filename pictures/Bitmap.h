// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pictures/Budget.h"

namespace gq {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The gray value the user sees in a colour, in integer arithmetic.
constexpr std::uint8_t GrayOf(unsigned r, unsigned g, unsigned b) {
  return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Largest number of pixels a picture may have (see pictures/Budget.h): a
// header claiming more is refused before anything is allocated.
inline constexpr std::uint64_t kMaxPixels = budget::kPixels;

// Frees pixel memory: large pictures are mapped so that the kernel can back
// them with huge pages, which makes filling them several times faster.
struct PixelMemory {
  std::size_t mapped = 0;  // bytes mapped at base, 0 when taken from new[]
  void* base = nullptr;
  void operator()(std::uint8_t* p) const;
};

// A decoded picture, row 0 at the top: either one byte per pixel indexing a
// 256-entry palette (every depth up to 8 bits), or three bytes R, G, B per
// pixel. A default-constructed bitmap is empty (0 x 0).
class Bitmap {
 public:
  enum class Format { Indexed8, Rgb24 };
  using Palette = std::array<Rgb, 256>;

  Bitmap() = default;
  // Pixels start as 0. The caller has checked the size against kMaxPixels.
  static Bitmap Indexed(std::int32_t width, std::int32_t height, const Palette& palette);
  static Bitmap Rgb24(std::int32_t width, std::int32_t height);
  static Palette GrayPalette();

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  Format PixelFormat() const { return format_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  std::size_t Stride() const {
    return format_ == Format::Indexed8 ? width_ : std::size_t{3} * width_;
  }
  const Palette& Colors() const { return palette_; }
  // True when the palette is the gray ramp, so indices are gray values.
  bool IsGray() const { return format_ == Format::Indexed8 && gray_; }

  std::uint8_t* ScanLine(std::int32_t y) { return pixels_.get() + y * Stride(); }
  const std::uint8_t* ScanLine(std::int32_t y) const { return pixels_.get() + y * Stride(); }

  // The gray values of row y (Width() bytes): the index itself for the gray
  // ramp, otherwise the brightness of each pixel's colour.
  void GrayRow(std::int32_t y, std::uint8_t* out) const;
  // The colours of row y, 3 x Width() bytes R, G, B, as the picture is shown.
  void RgbRow(std::int32_t y, std::uint8_t* out) const;

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  Format format_ = Format::Indexed8;
  Palette palette_{};
  std::array<std::uint8_t, 256> gray_lut_{};
  bool gray_ = true;
  static std::unique_ptr<std::uint8_t[], PixelMemory> AllocatePixels(std::size_t n);
  std::unique_ptr<std::uint8_t[], PixelMemory> pixels_;
};

}  // namespace gq
