// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include "engine/GrayPicture.h"
#include "engine/ToneStage.h"

namespace gq {

// A picture taken once for every pass of one run over it: the count of
// the cells before the run and the run itself take the bitmap the first
// pass took (a picture source resamples at every TakeAsBitmap), and read
// the histogram the first pass counted.
class TakenPicture final : public GrayPicture {
 public:
  explicit TakenPicture(GrayPicture& picture) : picture_(picture) {}
  // A take that fails is tried again by the next pass.
  void TakeAsBitmap() override {
    if (taken_) return;
    picture_.TakeAsBitmap();
    taken_ = true;
  }
  std::int32_t Width() const override { return picture_.Width(); }
  std::int32_t Height() const override { return picture_.Height(); }
  const std::uint8_t* Row(std::int32_t y) override { return picture_.Row(y); }
  const std::uint8_t* ColourRow(std::int32_t y) override { return picture_.ColourRow(y); }
  const GrayHistogram* KeptHistogram() override {
    if (!histogram_) histogram_ = HistogramOf(picture_);
    return &*histogram_;
  }

 private:
  GrayPicture& picture_;
  bool taken_ = false;
  std::optional<GrayHistogram> histogram_;
};

}  // namespace gq
