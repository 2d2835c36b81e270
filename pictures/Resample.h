// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
  // The run takes the picture's colours too.
  bool colour = false;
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
// The same resampling with the rows handed over as they come, each once and
// whole: top first, or with bottom_up from the bottom, as a reader of a
// bottom-up file has them. Holds the new picture and, of the old one, only
// the rows resampled across that the pending new row is made of; the new
// picture is the same to the last bit as Resample's, whichever way the
// rows come. Rows past LastRowNeeded may be left out.
// The old pixels one new pixel is made of along one side, first to last,
// with their weights: the first's, the last's, and that of each pixel
// between them, which a shrinking side covers wholly so that all weigh the
// same.
struct ResampleTaps {
  std::int32_t first = 0, last = 0;
  float first_weight = 1, inner_weight = 1, last_weight = 1;
  float Weight(std::int32_t j) const {
    return j == first ? first_weight : j == last ? last_weight : inner_weight;
  }
};

class RowReducer {
 public:
  RowReducer(PixelSize from, PixelSize to, int channels,
             std::optional<Extent> extent = std::nullopt, bool bottom_up = false);
  ~RowReducer();
  RowReducer(const RowReducer&) = delete;
  RowReducer& operator=(const RowReducer&) = delete;
  // Row y of the old picture, channels x from.width samples.
  void Add(std::int32_t y, const std::uint8_t* samples) { AddPart(y, 0, from_.width, samples); }
  // The pixels x0 to x0 + count - 1 of row y, channels x count samples: a
  // row may come in parts, left to right, each row's parts one after
  // another, so that a very wide row is never held whole. The new picture
  // is the same to the last bit as with the rows whole.
  void AddPart(std::int32_t y, std::int32_t x0, std::int32_t count, const std::uint8_t* samples);
  // The last old row any new pixel is made of (-1 for an empty picture).
  std::int32_t LastRowNeeded() const;
  // True once every new row is made.
  bool Done() const;
  // The new rows, top first, once every old row has come.
  std::vector<std::uint8_t> Take();

 private:
  struct Plan;
  std::int32_t LastRowNeededCached();
  PixelSize from_, to_;
  int channels_;
  bool bottom_up_;
  std::size_t out_row_;
  std::vector<std::uint8_t> out_;
  std::unique_ptr<Plan> plan_;
  std::vector<ResampleTaps> across_;
  // The old rows resampled across, in a ring of held_rows_ rows by index.
  std::int32_t held_rows_ = 0;
  std::vector<float> held_;
  std::vector<float> sum_;
  std::int32_t pending_ = 0;    // the next new row to make
  std::int32_t part_from_ = 0;  // the first new pixel the row's next part adds into
  ResampleTaps pending_taps_;
  std::int32_t last_needed_ = -1;
};

std::vector<std::uint8_t> Resample(PixelSize from, PixelSize to, int channels,
                                   const std::function<const std::uint8_t*(std::int32_t)>& row,
                                   std::optional<Extent> extent = std::nullopt);

}  // namespace gq
