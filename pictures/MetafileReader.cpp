// SPDX-License-Identifier: MIT
#include "pictures/MetafileReader.h"

#include "platform/Exceptions.h"

namespace gq {

// Refuses every metafile by raising EInvalidGraphic with the unsupported-metafile message, reading
// none of its bytes.
std::unique_ptr<Graphic> ReadMetafile(ByteSource&) {
  throw EInvalidGraphic(msg::kMetafileUnsupported);
}

}  // namespace gq
