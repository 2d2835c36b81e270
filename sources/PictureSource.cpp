// SPDX-License-Identifier: MIT
#include "sources/PictureSource.h"

#include "pictures/BitmapReader.h"
#include "sources/SamplePicture.h"

namespace gq {

std::unique_ptr<Graphic> SampleGraphic() {
  MemorySource source(SamplePictureFile());
  return std::make_unique<BitmapGraphic>(ReadBitmap(source));
}

PictureSource::PictureSource() { picture_.Assign(SampleGraphic()); }

void PictureSource::LoadFromFile(const std::string& path) { picture_.LoadFromFile(path); }

void PictureSource::TakeAsBitmap() { bitmap_ = picture_.GetGraphic().AsBitmap(); }

std::int32_t PictureSource::Width() const { return bitmap_ ? bitmap_->Width() : 0; }

std::int32_t PictureSource::Height() const { return bitmap_ ? bitmap_->Height() : 0; }

const std::uint8_t* PictureSource::Row(std::int32_t y) {
  // The gray ramp needs no conversion: its indices are its gray values.
  if (bitmap_->IsGray()) return bitmap_->ScanLine(y);
  row_.resize(static_cast<std::size_t>(bitmap_->Width()));
  bitmap_->GrayRow(y, row_.data());
  return row_.data();
}

}  // namespace gq
