// SPDX-License-Identifier: MIT
// Pictures held as one block of pixels, for the benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/GrayPicture.h"

namespace gq::bench {

class FlatPicture : public GrayPicture {
 public:
  FlatPicture(std::int32_t w, std::int32_t h, std::vector<std::uint8_t> pixels)
      : w_(w), h_(h), pixels_(std::move(pixels)) {}
  std::int32_t Width() const override { return w_; }
  std::int32_t Height() const override { return h_; }
  const std::uint8_t* Row(std::int32_t y) override { return pixels_.data() + std::size_t(y) * w_; }
  std::size_t Bytes() const { return pixels_.size(); }

 private:
  std::int32_t w_, h_;
  std::vector<std::uint8_t> pixels_;
};

// A colour picture: its gray values, and its colours as R, G, B beside them.
class FlatColourPicture : public FlatPicture {
 public:
  FlatColourPicture(std::int32_t w, std::int32_t h, std::vector<std::uint8_t> gray,
                    std::vector<std::uint8_t> rgb)
      : FlatPicture(w, h, std::move(gray)), rgb_(std::move(rgb)) {}
  const std::uint8_t* ColourRow(std::int32_t y) override {
    return rgb_.data() + std::size_t{3} * std::size_t(y) * Width();
  }

 private:
  std::vector<std::uint8_t> rgb_;
};

}  // namespace gq::bench
