// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "pictures/Bitmap.h"
#include "pictures/Picture.h"
#include "pictures/Samples.h"
#include "platform/ByteSource.h"

namespace gq {

namespace msg {
inline constexpr const char* kGifError = "GIF-Fehler: %s";
}  // namespace msg

// Decodes the first frame of a GIF file through giflib, placed on the
// logical screen (grown to hold the frame if the frame reaches past it):
// Indexed8 with the frame's colour table (local, else global), its
// transparent entry white, as is the screen outside the frame. Only when
// the frame leaves part of the screen uncovered and its table has no free
// entry for white does the picture become Rgb24. The screen's size is
// checked against the pixel cap right after the header, the canvas's before
// pixel memory is taken. A file giflib refuses raises EInvalidGraphic
// "GIF-Fehler: <reason>" with giflib's words for its error code.
Bitmap ReadGif(ByteSource& source, const DecodeLimits& limits = {});

// The graphic of the kind "gif".
// Decoded straight to the scaled size when the wish scales it (see
// ReducingRows).
std::unique_ptr<Graphic> ReadGifGraphic(ByteSource& source, const ScaleWish& wish = {});

}  // namespace gq
