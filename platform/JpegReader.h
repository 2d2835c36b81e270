// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "platform/Bitmap.h"
#include "platform/ByteSource.h"
#include "platform/Picture.h"

namespace gq {

// Decodes a JPEG file through libjpeg. Rgb: the colours as shown (Rgb24).
// Gray: libjpeg's own grayscale output (Indexed8 with the gray ramp), the
// same values "djpeg -grayscale" writes. A file libjpeg cannot decode
// raises EInvalidGraphic with a message starting "JPEG-Fehler" and carrying
// libjpeg's reason; a truncated file reads as far as libjpeg can.
Bitmap ReadJpegRgb(ByteSource& source);
Bitmap ReadJpegGray(ByteSource& source);

// The graphic of the kinds "jpg" and "jpeg": shown in colour, taken by a run
// as its grayscale decoding.
std::unique_ptr<Graphic> ReadJpegGraphic(ByteSource& source);

}  // namespace gq
