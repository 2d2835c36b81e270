// SPDX-License-Identifier: MIT
#include "sources/PictureSource.h"

#include "pictures/BitmapReader.h"
#include "sources/SamplePicture.h"

namespace gq {

namespace {

const std::uint8_t* GrayRowOf(const Bitmap& bmp, std::int32_t y, std::vector<std::uint8_t>& row) {
  // The gray ramp needs no conversion: its indices are its gray values.
  if (bmp.IsGray()) return bmp.ScanLine(y);
  row.resize(static_cast<std::size_t>(bmp.Width()));
  bmp.GrayRow(y, row.data());
  return row.data();
}

}  // namespace

std::unique_ptr<Graphic> SampleGraphic() {
  MemorySource source(SamplePictureFile());
  return std::make_unique<BitmapGraphic>(ReadBitmap(source));
}

PictureSource::PictureSource() { picture_.Assign(SampleGraphic()); }

void PictureSource::LoadFromFile(const std::string& path) { picture_.LoadFromFile(path); }

void PictureSource::TakeAsBitmap() { bitmap_ = picture_.GetGraphic().AsBitmap(); }

std::int32_t PictureSource::Width() const { return bitmap_ ? bitmap_->Width() : 0; }

std::int32_t PictureSource::Height() const { return bitmap_ ? bitmap_->Height() : 0; }

const std::uint8_t* PictureSource::Row(std::int32_t y) { return GrayRowOf(*bitmap_, y, row_); }

BitmapGrayPicture::BitmapGrayPicture(std::shared_ptr<const Bitmap> bitmap)
    : bitmap_(std::move(bitmap)) {}

const std::uint8_t* BitmapGrayPicture::Row(std::int32_t y) { return GrayRowOf(*bitmap_, y, row_); }

}  // namespace gq
