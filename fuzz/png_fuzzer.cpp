// SPDX-License-Identifier: MIT
// PNG files: each is refused with a "PNG-Fehler" or gives a picture within
// the cap whose every row can be read. Read for a run that scales it, a
// file is refused alike, or known by its header alone exactly when its
// scaled size is too large, or read as without the wish.
#include "PictureChecks.h"
#include "pictures/PngReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gq::fuzz::ReadOrRefuse(data, size, "PNG-Fehler: ", gq::ReadPng);

  // A width to scale to from the last byte: 1 to 256 cells across.
  const gq::ScaleWish wish{size > 0 ? data[size - 1] + 1 : 1, std::nullopt};
  const gq::DecodeLimits limits = gq::fuzz::Limits();
  std::string plain;
  try {
    gq::MemorySource source(std::span<const std::uint8_t>(data, size));
    gq::ReadPng(source, limits);
  } catch (const gq::EInvalidGraphic& e) {
    plain = e.Message();
  }
  try {
    gq::MemorySource source(std::span<const std::uint8_t>(data, size));
    const std::unique_ptr<gq::Graphic> graphic = gq::ReadPngGraphic(source, wish, limits);
    const gq::PixelSize at = graphic->Size();
    const std::string refusal = gq::ScaledRefusal(at, wish);
    if (refusal.empty()) {
      FUZZ_CHECK(plain.empty());
      gq::fuzz::CheckPicture(*graphic->AsBitmap(), limits);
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
