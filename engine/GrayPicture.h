// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

namespace gq {

// The source picture as a generation run reads it: 8-bit gray values, one
// byte per pixel, 0 black and 255 white, row 0 at the top.
class GrayPicture {
 public:
  virtual ~GrayPicture() = default;
  // Called once by a run before it reads the size: the moment the held
  // picture is taken as a bitmap.
  virtual void TakeAsBitmap() {}
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  // Width() gray values of row y (0 <= y < Height()), valid until the next call.
  virtual const std::uint8_t* Row(std::int32_t y) = 0;
  // The colours of row y, R, G, B for each of Width() pixels, valid until the
  // next call of ColourRow (a call of Row leaves them be); nullptr for a
  // picture without colours of its own, whose gray values are its colours.
  // Asked for only by a run that colours its cells.
  virtual const std::uint8_t* ColourRow(std::int32_t y) {
    (void)y;
    return nullptr;
  }
  // How many pixels have each gray value, when the picture keeps the count
  // for the passes of a run (TakenPicture); none: the pass counts them.
  virtual const std::array<std::uint64_t, 256>* KeptHistogram() { return nullptr; }
};

}  // namespace gq
