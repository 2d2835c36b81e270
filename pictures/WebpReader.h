// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "pictures/Bitmap.h"
#include "pictures/Picture.h"
#include "pictures/Samples.h"
#include "platform/ByteSource.h"

namespace gq {

namespace msg {
inline constexpr const char* kWebpError = "WebP-Fehler: %s";
}  // namespace msg

// Decodes a WebP file, lossy or lossless, through libwebp into Rgb24, alpha
// blended over white; of an animation the first frame as shown on its
// canvas (libwebpdemux). The pixel cap is checked against the header's
// size before pixel memory is taken, and a file shorter than its RIFF
// header says is refused before decoding. A file libwebp refuses raises
// EInvalidGraphic "WebP-Fehler: <reason>", the reason in our words for libwebp's status code.
Bitmap ReadWebp(ByteSource& source, const DecodeLimits& limits = {});

// The graphic of the kind "webp".
// Decoded straight to the scaled size when the wish scales it (see
// ReducingRows).
std::unique_ptr<Graphic> ReadWebpGraphic(ByteSource& source, const ScaleWish& wish = {});

}  // namespace gq
