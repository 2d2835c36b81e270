// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gq {

struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The size a picture of the given size takes when scaled to a width, a
// height, or to fit inside both, keeping its proportions (each side at least
// one pixel). Without either the size stays.
PixelSize FitSize(PixelSize picture, std::optional<std::int32_t> width,
                  std::optional<std::int32_t> height);

// The scale a run asks of its picture, known before the picture is read: a
// width, a height, both (to fit inside) or neither. A reader given it can
// refuse a picture whose scaled size is too large from its header, and
// decode a picture smaller where the run shrinks it anyway.
struct ScaleWish {
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  bool Scales() const { return width.has_value() || height.has_value(); }
};

// The size a picture of the given size takes for the wish (see FitSize).
PixelSize FitSize(PixelSize picture, const ScaleWish& wish);

// Why a picture of this size cannot be scaled as wished
// ("Das skalierte Bild wäre zu groß ..."), or "" when it can.
std::string ScaledRefusal(PixelSize picture, const ScaleWish& wish);

// Resamples a picture of 8-bit samples (channels per pixel, interleaved) to
// another size. Along a side that shrinks, every new pixel is the average of
// the area it covers, parts of pixels counted by their share, so that fine
// patterns become their mean gray instead of moiré; along a side that grows,
// the new pixels are interpolated linearly between the old ones' centres.
// row(y) gives the samples of source row y, valid until the next call; rows
// are asked for in ascending order. Returns the new rows, top first.
//
// The extent is the part of the source, from its top left corner and in
// its pixels, that becomes the new picture: the whole of it when not given.
// A picture decoded at a reduced scale has its last pixels padded beyond
// the picture's edge, so its picture is a fraction of a pixel smaller.
struct Extent {
  double width = 0, height = 0;
};
std::vector<std::uint8_t> Resample(PixelSize from, PixelSize to, int channels,
                                   const std::function<const std::uint8_t*(std::int32_t)>& row,
                                   std::optional<Extent> extent = std::nullopt);

}  // namespace gq
