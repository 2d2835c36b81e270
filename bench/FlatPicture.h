// SPDX-License-Identifier: MIT
// A gray picture held as one block of pixels, for the benchmarks.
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

}  // namespace gq::bench
