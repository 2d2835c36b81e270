// SPDX-License-Identifier: MIT
#include "sources/PictureSource.h"

#include "pictures/BitmapReader.h"
#include "platform/Exceptions.h"
#include "sources/SamplePicture.h"

namespace gq {

std::unique_ptr<Graphic> SampleGraphic() {
  MemorySource source(SamplePictureFile());
  return std::make_unique<BitmapGraphic>(ReadBitmap(source));
}

PictureSource::PictureSource() { picture_.Assign(SampleGraphic()); }

void PictureSource::LoadFromFile(const std::string& path, const ScaleWish& wish, bool pipes) {
  picture_.LoadFromFile(path, wish, pipes);
  scale_width_.reset();
  scale_height_.reset();
}

void PictureSource::ScaleTo(std::optional<std::int32_t> width, std::optional<std::int32_t> height) {
  scale_width_ = width;
  scale_height_ = height;
}

PixelSize PictureSource::OriginalSize() const { return picture_.GetGraphic().Size(); }

PixelSize PictureSource::RunSize() const {
  return FitSize(OriginalSize(), scale_width_, scale_height_);
}

void PictureSource::TakeAsBitmap() {
  const Graphic& graphic = picture_.GetGraphic();
  scaled_size_.reset();
  scaled_.clear();
  scaled_colours_ = {};
  rgb_row_ = {};
  colours_.reset();
  colours_taken_ = false;
  reduced_.reset();
  reduced_colours_.reset();
  const PixelSize size = graphic.Size();
  const PixelSize to = FitSize(size, scale_width_, scale_height_);
  if (to == size) {
    bitmap_ = graphic.AsBitmap();
    return;
  }
  const std::string refusal = ScaledRefusal(size, {scale_width_, scale_height_});
  if (!refusal.empty()) {
    // The picture as it is stays taken; one known by its header only
    // raises the same refusal here.
    bitmap_.reset();
    bitmap_ = graphic.AsBitmap();
    throw EInvalidGraphic(refusal);
  }
  // A picture the reader decoded straight to the run's size is taken so.
  reduced_ = graphic.Reduced(to);
  if (reduced_) {
    bitmap_.reset();
    scaled_ = reduced_->gray;
    scaled_size_ = to;
    return;
  }
  // A picture the run shrinks may come decoded smaller, though never
  // smaller than the run's size.
  const RunBitmap taken = graphic.AsBitmapFor(to);
  bitmap_ = taken.bitmap;
  const PixelSize from{bitmap_->Width(), bitmap_->Height()};
  // A reduced bitmap is resampled from the part that is the picture, so
  // that every new pixel covers the picture's area it covers at full size.
  std::optional<Extent> extent;
  if (taken.reduction > 1) {
    extent = Extent{double(size.width) / taken.reduction, double(size.height) / taken.reduction};
  }
  scaled_ = Resample(
      from, to, 1, [this](std::int32_t y) { return GrayRow(y); }, extent);
  scaled_size_ = to;
}

std::int32_t PictureSource::Width() const {
  if (scaled_size_) return scaled_size_->width;
  return bitmap_ ? bitmap_->Width() : 0;
}

std::int32_t PictureSource::Height() const {
  if (scaled_size_) return scaled_size_->height;
  return bitmap_ ? bitmap_->Height() : 0;
}

const std::uint8_t* PictureSource::Row(std::int32_t y) {
  if (scaled_size_) return scaled_.data() + static_cast<std::size_t>(y) * scaled_size_->width;
  return GrayRow(y);
}

void PictureSource::TakeColours() {
  colours_taken_ = true;
  // Decoded straight to the run's size where the reader can.
  if (scaled_size_) {
    reduced_colours_ = picture_.GetGraphic().ReducedColours(*scaled_size_);
    if (reduced_colours_) return;
  }
  // The colours are those shown (a JPEG picture is taken as its gray
  // decoding but shown in colour); a gray picture's are its gray values.
  colours_ = picture_.GetGraphic().Display();
  if (colours_->IsGray() || PixelSize{colours_->Width(), colours_->Height()} != OriginalSize()) {
    colours_.reset();
  }
}

const std::uint8_t* PictureSource::ColourRow(std::int32_t y) {
  // The reduced colours, or none for a gray picture; a picture reduced for
  // a run that did not wish its colours is read whole for them.
  if (reduced_ && (!reduced_->rgb.empty() || !reduced_->has_colours)) {
    if (reduced_->rgb.empty()) return nullptr;
    return reduced_->rgb.data() +
           std::size_t{3} * static_cast<std::size_t>(y) * reduced_->size.width;
  }
  if (!bitmap_ && !reduced_) return nullptr;
  if (!colours_taken_) TakeColours();
  if (reduced_colours_) {
    return reduced_colours_->data() +
           std::size_t{3} * static_cast<std::size_t>(y) * scaled_size_->width;
  }
  if (!colours_) return nullptr;
  if (!scaled_size_) return RgbRow(y);
  if (scaled_colours_.empty()) {
    const PixelSize from{colours_->Width(), colours_->Height()};
    scaled_colours_ =
        Resample(from, *scaled_size_, 3, [this](std::int32_t row) { return RgbRow(row); });
    rgb_row_ = {};
  }
  return scaled_colours_.data() +
         std::size_t{3} * static_cast<std::size_t>(y) * scaled_size_->width;
}

const std::uint8_t* PictureSource::RgbRow(std::int32_t y) {
  if (colours_->PixelFormat() == Bitmap::Format::Rgb24) return colours_->ScanLine(y);
  rgb_row_.resize(std::size_t{3} * static_cast<std::size_t>(colours_->Width()));
  colours_->RgbRow(y, rgb_row_.data());
  return rgb_row_.data();
}

const std::uint8_t* PictureSource::GrayRow(std::int32_t y) {
  // The gray ramp needs no conversion: its indices are its gray values.
  if (bitmap_->IsGray()) return bitmap_->ScanLine(y);
  row_.resize(static_cast<std::size_t>(bitmap_->Width()));
  bitmap_->GrayRow(y, row_.data());
  return row_.data();
}

}  // namespace gq
