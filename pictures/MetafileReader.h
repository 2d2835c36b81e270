// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "pictures/Picture.h"
#include "platform/ByteSource.h"

namespace gq {

namespace msg {
inline constexpr const char* kMetafileUnsupported = "Metadateien werden nicht unterstützt";
}  // namespace msg

// The reader of the kinds "wmf" and "emf". There is no metafile renderer on
// this platform, so every file is refused with EInvalidGraphic.
std::unique_ptr<Graphic> ReadMetafile(ByteSource& source);

}  // namespace gq
