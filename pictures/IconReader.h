// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

#include "pictures/Bitmap.h"
#include "pictures/Picture.h"
#include "platform/ByteSource.h"

namespace gq {

namespace msg {
inline constexpr const char* kInvalidIcon = "Symbol ist ungültig";
inline constexpr const char* kPngIcon = "Symbol ist ungültig: PNG-Symbole werden nicht gelesen";
}  // namespace msg

// Reads the largest image of an icon file ("ico"), the one with the most
// pixels, the deeper one of two that size; a PNG image is read as a PNG
// file is, and one that cannot be gives way to the largest bitmap image. Pixels its AND mask or, at
// 32 bits per pixel, its alpha channel makes transparent are shown over white: such an icon becomes
// Rgb24, one without transparency keeps its palette form. Raises EInvalidGraphic "Symbol ist
// ungültig" for a broken icon (an empty file included), and the PNG message when the largest image
// is a PNG one that cannot be read and no bitmap image is there. Pixel data cut short reads as 0, a
// mask cut short as opaque, as the shortfall tells.
struct IconShortfall {
  std::int64_t missing_rows = 0;       // of the colour image, in whole or in part
  std::int64_t missing_mask_rows = 0;  // of the AND mask where it is used, the image whole
};
Bitmap ReadIcon(ByteSource& source, IconShortfall* shortfall = nullptr);

// The graphic of the kind "ico", with a warning when rows are missing;
// decoded straight to the scaled size when the wish scales it (see
// ReducingRows).
std::unique_ptr<Graphic> ReadIconGraphic(ByteSource& source, const ScaleWish& wish = {});

}  // namespace gq
