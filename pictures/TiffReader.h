// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "pictures/Bitmap.h"
#include "pictures/Picture.h"
#include "pictures/Samples.h"
#include "platform/ByteSource.h"

namespace gq {

namespace msg {
inline constexpr const char* kTiffError = "TIFF-Fehler: %s";
}  // namespace msg

// Decodes the first page of a TIFF file through libtiff, opened over the
// file's bytes in memory (TIFFClientOpen). Strips of unsigned samples of 1,
// 2, 4, 8 or 16 bits, gray (either polarity), palette or RGB, each with or
// without an alpha channel, are read row by row: gray pictures become
// Indexed8 with the gray ramp, palette pictures without alpha Indexed8 with
// their palette, the others Rgb24. Any other layout libtiff can turn into
// RGBA (tiles, separate planes, YCbCr, CMYK, ...) is read through
// TIFFRGBAImage into Rgb24. Alpha is blended over white, 16-bit samples are
// rounded to 8 bits. The pixel cap is checked right after the first
// directory is read. A file libtiff refuses raises EInvalidGraphic
// "TIFF-Fehler: <reason>" with libtiff's first error; libtiff prints nothing.
Bitmap ReadTiff(ByteSource& source, const DecodeLimits& limits = {});

// The graphic of the kinds "tif" and "tiff"; a picture read through RGBA
// (tiles and the other layouts) is decoded straight to the scaled size
// when the wish scales it (see ReducingRows).
std::unique_ptr<Graphic> ReadTiffGraphic(ByteSource& source, std::string kind = "tif",
                                         const ScaleWish& wish = {});

}  // namespace gq
