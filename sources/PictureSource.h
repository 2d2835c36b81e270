// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/GrayPicture.h"
#include "pictures/Picture.h"
#include "pictures/Resample.h"

namespace gq {

// The held picture: the built-in sample at start, replaced by each picture
// loaded successfully. Offers the run its gray rows, of the picture as it
// is or scaled to a size chosen for it, and the colours of a picture that
// has them: the pixels as the picture box shows them, scaled alike.
class PictureSource : public GrayPicture {
 public:
  PictureSource();  // holds the built-in picture

  // Loads a file, keeping the held picture when loading fails. A new
  // picture is taken as it is, whatever the last one was scaled to. The
  // wish tells the reader the scale the run is going to ask with ScaleTo,
  // and whether it takes the colours, so that it can refuse or shrink the
  // picture before decoding it whole, or decode it straight to that scale.
  // With pipes, a pipe or "-" is read as Picture::LoadFromFile reads it.
  void LoadFromFile(const std::string& path, const ScaleWish& wish = {}, bool pipes = false);
  // Scales the held picture for runs: to a width, a height, or to fit
  // inside both (see FitSize); neither takes it as it is.
  void ScaleTo(std::optional<std::int32_t> width, std::optional<std::int32_t> height);
  // The size of the held picture, and the size a run takes it at.
  PixelSize OriginalSize() const;
  PixelSize RunSize() const;
  // What the reader of the held picture made up for; see Graphic::Warnings.
  const std::vector<std::string>& Warnings() const { return picture_.GetGraphic().Warnings(); }
  // What the picture box shows.
  std::shared_ptr<const Bitmap> Display() const { return picture_.GetGraphic().Display(); }

  // GrayPicture
  void TakeAsBitmap() override;
  std::int32_t Width() const override;
  std::int32_t Height() const override;
  const std::uint8_t* Row(std::int32_t y) override;
  const std::uint8_t* ColourRow(std::int32_t y) override;

 private:
  // Takes the colours for the run, at its first ColourRow: a run without
  // colours leaves a JPEG picture undecoded in colour.
  void TakeColours();
  // Row y of the taken bitmap as gray values.
  const std::uint8_t* GrayRow(std::int32_t y);
  // Row y of the colour bitmap as R, G, B.
  const std::uint8_t* RgbRow(std::int32_t y);

  Picture picture_;
  std::shared_ptr<const Bitmap> bitmap_;  // taken by the last TakeAsBitmap
  // Taken instead of a bitmap when the reader decoded the picture straight
  // to the run's size.
  std::shared_ptr<const ReducedPicture> reduced_;
  std::vector<std::uint8_t> row_;
  std::optional<std::int32_t> scale_width_, scale_height_;
  // The gray values at the scaled size, when the picture is scaled.
  std::optional<PixelSize> scaled_size_;
  std::vector<std::uint8_t> scaled_;
  // The colours of the taken picture, none for one on the gray ramp; taken,
  // and scaled when the picture is scaled, at the first ColourRow.
  bool colours_taken_ = false;
  std::shared_ptr<const Bitmap> colours_;
  std::vector<std::uint8_t> rgb_row_;
  std::vector<std::uint8_t> scaled_colours_;
  // The colours the reader decoded straight to the run's size (JPEG).
  std::shared_ptr<const std::vector<std::uint8_t>> reduced_colours_;
};

// The built-in picture as a graphic.
std::unique_ptr<Graphic> SampleGraphic();

}  // namespace gq
