// SPDX-License-Identifier: MIT
#include "pictures/Bitmap.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace gq {

namespace {
// 2 MiB, the huge-page size the mapping is aligned to.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

// When mapped is nonzero, p lies inside a mapping that starts at base, so the whole mapping is
// unmapped from base rather than from p.
void PixelMemory::operator()(std::uint8_t* p) const {
  if (mapped) {
    ::munmap(base, mapped);
  } else {
    delete[] p;
  }
}

std::unique_ptr<std::uint8_t[], PixelMemory> Bitmap::AllocatePixels(std::size_t n) {
  // Below four huge pages, value-initialised new[] gives zeroed pixels; n of 0 still allocates one
  // byte so that the pointer is not null.
  if (n < 4 * kHugePage) return {new std::uint8_t[n ? n : 1](), PixelMemory{}};
  // Anonymous mappings start zeroed; one spare huge page lets the pixels
  // start on a huge-page boundary.
  const std::size_t length = (n + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  auto addr = reinterpret_cast<std::uintptr_t>(base);
  // Rounds base up to the next 2 MiB boundary; the spare page guarantees that n bytes still fit
  // after the shift.
  auto* pixels = reinterpret_cast<std::uint8_t*>((addr + kHugePage - 1) / kHugePage * kHugePage);
  ::madvise(pixels, length - kHugePage, MADV_HUGEPAGE);
  return {pixels, PixelMemory{length, base}};
}

Bitmap::Palette Bitmap::GrayPalette() {
  Palette p;
  for (int i = 0; i < 256; ++i) {
    auto v = static_cast<std::uint8_t>(i);
    p[i] = {v, v, v};
  }
  return p;
}

Bitmap Bitmap::Indexed(std::int32_t width, std::int32_t height, const Palette& palette) {
  Bitmap bmp;
  bmp.width_ = width;
  bmp.height_ = height;
  bmp.format_ = Format::Indexed8;
  bmp.palette_ = palette;
  bmp.gray_ = true;
  // gray_ stays true only when each entry i is exactly (i, i, i); gray_lut_ caches every entry's
  // gray so GrayRow avoids recomputing it.
  for (int i = 0; i < 256; ++i) {
    const Rgb& c = palette[i];
    bmp.gray_lut_[i] = GrayOf(c.r, c.g, c.b);
    if (c.r != i || c.g != i || c.b != i) bmp.gray_ = false;
  }
  std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  bmp.pixels_ = AllocatePixels(n);
  return bmp;
}

Bitmap Bitmap::Rgb24(std::int32_t width, std::int32_t height) {
  Bitmap bmp;
  bmp.width_ = width;
  bmp.height_ = height;
  bmp.format_ = Format::Rgb24;
  bmp.gray_ = false;
  std::size_t n =
      std::size_t{3} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  bmp.pixels_ = AllocatePixels(n);
  return bmp;
}

// Rgb24 computes the gray of each pixel, a gray-ramp palette copies indices straight through, and
// any other palette looks them up in gray_lut_.
void Bitmap::GrayRow(std::int32_t y, std::uint8_t* out) const {
  const std::uint8_t* row = ScanLine(y);
  if (format_ == Format::Rgb24) {
    for (std::int32_t x = 0; x < width_; ++x, row += 3) out[x] = GrayOf(row[0], row[1], row[2]);
  } else if (gray_) {
    std::memcpy(out, row, static_cast<std::size_t>(width_));
  } else {
    for (std::int32_t x = 0; x < width_; ++x) out[x] = gray_lut_[row[x]];
  }
}

// Rgb24 rows are copied whole (Stride is 3 x width); indexed rows expand each index through the
// palette.
void Bitmap::RgbRow(std::int32_t y, std::uint8_t* out) const {
  const std::uint8_t* row = ScanLine(y);
  if (format_ == Format::Rgb24) {
    std::memcpy(out, row, Stride());
    return;
  }
  for (std::int32_t x = 0; x < width_; ++x) {
    const Rgb& c = palette_[row[x]];
    out[3 * x] = c.r;
    out[3 * x + 1] = c.g;
    out[3 * x + 2] = c.b;
  }
}

}  // namespace gq
