// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Bitmap.h"
#include "platform/ByteSource.h"

namespace gq {

// Reads a Windows bitmap file. An empty (0-byte) source is an empty bitmap.
// Raises EInvalidGraphic "Bitmap ist ungültig" for a file that is not a
// bitmap we read, EReadError "Stream-Lesefehler" for one shorter than its
// headers or colour table. Pixel data cut short reads as 0.
Bitmap ReadBitmap(ByteSource& source);

}  // namespace gq
