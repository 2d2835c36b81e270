// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "pictures/Bitmap.h"
#include "pictures/Picture.h"
#include "pictures/Samples.h"
#include "platform/ByteSource.h"

namespace gq {

namespace msg {
inline constexpr const char* kPngError = "PNG-Fehler: %s";
}  // namespace msg

// Decodes a PNG file through libpng's classic API, every colour type, depth
// and interlacing, as the samples are stored (no gamma, no background
// chunk): a palette picture becomes Indexed8 with its palette (entries that
// tRNS makes transparent blended over white), a gray one Indexed8 with the
// gray ramp, a colour one Rgb24. Alpha is blended over white, 16-bit samples
// are rounded to 8 bits (png_set_scale_16). The pixel cap is checked right
// after the header chunks, before pixel memory is taken. A file libpng
// refuses, a truncated one included, raises EInvalidGraphic
// "PNG-Fehler: <reason>" with libpng's reason; libpng prints nothing.
Bitmap ReadPng(ByteSource& source, const DecodeLimits& limits = {});
// The graphic of the kind "png". A picture too large once scaled as wished
// is found so from its header, before a row is decoded: a RefusedGraphic.
std::unique_ptr<Graphic> ReadPngGraphic(ByteSource& source, const ScaleWish& wish = {},
                                        const DecodeLimits& limits = {});

}  // namespace gq
