// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/GrayPicture.h"
#include "pictures/Picture.h"

namespace gq {

// The held picture: the built-in sample at start, replaced by each picture
// loaded successfully. Offers the run its gray rows.
class PictureSource : public GrayPicture {
 public:
  PictureSource();  // holds the built-in picture

  // Loads a file, keeping the held picture when loading fails.
  void LoadFromFile(const std::string& path);
  // What the picture box shows.
  std::shared_ptr<const Bitmap> Display() const { return picture_.GetGraphic().Display(); }

  // GrayPicture
  void TakeAsBitmap() override;
  std::int32_t Width() const override;
  std::int32_t Height() const override;
  const std::uint8_t* Row(std::int32_t y) override;

 private:
  Picture picture_;
  std::shared_ptr<const Bitmap> bitmap_;  // taken by the last TakeAsBitmap
  std::vector<std::uint8_t> row_;
};

// The built-in picture as a graphic.
std::unique_ptr<Graphic> SampleGraphic();

}  // namespace gq
