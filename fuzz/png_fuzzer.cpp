// SPDX-License-Identifier: MIT
// PNG files: each is refused with a "PNG-Fehler" or gives a picture within
// the cap whose every row can be read. Read for a run that scales it, a
// file is refused alike, or known by its header alone exactly when its
// scaled size is too large, or read as without the wish (decoded straight
// to the scaled size, the picture read without the wish resampled).
#include "PictureChecks.h"
#include "pictures/PngReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gq::fuzz::ReadOrRefuse(data, size, "PNG-Fehler: ", gq::ReadPng);

  // A width to scale to from the last byte: 1 to 256 cells across.
  const gq::ScaleWish wish{size > 0 ? data[size - 1] + 1 : 1, std::nullopt};
  const gq::DecodeLimits limits = gq::fuzz::Limits();
  std::string plain;
  gq::Bitmap whole;
  try {
    gq::MemorySource source(std::span<const std::uint8_t>(data, size));
    whole = gq::ReadPng(source, limits);
  } catch (const gq::EInvalidGraphic& e) {
    plain = e.Message();
  }
  try {
    gq::MemorySource source(std::span<const std::uint8_t>(data, size));
    const std::unique_ptr<gq::Graphic> graphic = gq::ReadPngGraphic(source, wish, limits);
    const gq::PixelSize at = graphic->Size();
    const std::string refusal = gq::ScaledRefusal(at, wish);
    const gq::PixelSize to = gq::FitSize(at, wish);
    if (refusal.empty()) {
      FUZZ_CHECK(plain.empty());
      if (const auto reduced = graphic->Reduced(to)) {
        // Decoded straight to the scaled size: the whole picture resampled.
        FUZZ_CHECK(at == (gq::PixelSize{whole.Width(), whole.Height()}));
        std::vector<std::uint8_t> row(static_cast<std::size_t>(whole.Width()));
        FUZZ_CHECK(reduced->gray == gq::Resample(at, to, 1, [&](std::int32_t y) {
                     whole.GrayRow(y, row.data());
                     return row.data();
                   }));
      } else {
        gq::fuzz::CheckPicture(*graphic->AsBitmap(), limits);
      }
    } else {
      // Known by its header: refused when its pixels are asked for.
      std::string asked;
      try {
        graphic->AsBitmap();
      } catch (const gq::EInvalidGraphic& e) {
        asked = e.Message();
      }
      FUZZ_CHECK(asked == refusal);
    }
  } catch (const gq::EInvalidGraphic& e) {
    FUZZ_CHECK(e.Message() == plain);
  }
  return 0;
}
