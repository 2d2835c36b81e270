// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/Resample.h"

namespace gq {

// A picture decoded straight to the size a run takes it at: the gray rows
// Resample makes of its gray rows, and, for a run that takes the colours of
// a picture that has them, the colour rows Resample makes of its colours;
// the same bytes as when the picture is decoded whole and then resampled.
struct ReducedPicture {
  PixelSize size;
  std::vector<std::uint8_t> gray;
  // 3 bytes a pixel; empty for a picture on the gray ramp, which has no
  // colours to give, and for a run that does not take them.
  std::vector<std::uint8_t> rgb;
  bool has_colours = false;  // the picture has them, taken or not
};

// Whether a reader given the wish decodes a picture of this size straight
// to the scaled size: the wish scales it to another size, one it can take
// (a size too large once scaled is refused as before, the picture read).
bool ReducesFor(PixelSize size, const ScaleWish& wish);

// Takes a decoder's rows one at a time, each as a row of the bitmap the
// decoder would have filled, and adds it into the reduced picture: the
// picture itself is never held. A decoder writes row y into Row() and
// then calls Done(y); rows come from the top, or from the bottom. Begun
// with a part width, Row() holds that many pixels, and a decoder hands a
// row over in parts, left to right, each by DonePart: a very wide row is
// never held whole.
class ReducingRows {
 public:
  ReducingRows(PixelSize from, PixelSize to, bool colour, bool bottom_up = false);
  // The format of the rows, before the first; allocates the one row, or
  // the one part of a row of at most part pixels (0: the whole row).
  void Begin(Bitmap::Format format, const Bitmap::Palette& palette, std::int32_t part = 0);
  std::uint8_t* Row() { return row_.ScanLine(0); }
  // The pixels Row() holds: the row's width, or the part's.
  std::int32_t PartWidth() const { return row_.Width(); }
  void Done(std::int32_t y) { DonePart(y, 0, from_.width); }
  // Row() holds the pixels x0 to x0 + count - 1 of row y.
  void DonePart(std::int32_t y, std::int32_t x0, std::int32_t count);
  // The last row any new pixel is made of: a decoder may stop after it.
  std::int32_t LastRowNeeded() const { return gray_.LastRowNeeded(); }
  ReducedPicture Take();
  PixelSize From() const { return from_; }
  // What reducing holds for rows of the given format: the one row (or part
  // of at most part pixels), as gray and colour samples too where they
  // differ from it, the rows resampled across, the new picture.
  static std::uint64_t HeldBytes(PixelSize from, PixelSize to, bool colour, Bitmap::Format format,
                                 std::int32_t part = 0);

 private:
  PixelSize from_, to_;
  bool colour_;
  Bitmap row_;
  std::vector<std::uint8_t> gray_row_, rgb_row_;
  RowReducer gray_;
  std::optional<RowReducer> rgb_;
};

}  // namespace gq
