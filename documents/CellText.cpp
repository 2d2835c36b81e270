// SPDX-License-Identifier: MIT
#include "documents/CellText.h"

#include "platform/CodePage.h"

namespace gq {

// Each of the 256 bytes is converted once, so Utf8 answers any one-byte glyph from the table.
CellText::CellText(const MosaicSettings& settings) : unicode_(settings.Unicode) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    table_[static_cast<std::size_t>(b)] = Cp1252ToUtf8(std::string_view(&c, 1));
  }
}

// The view points into buffer_, which the next call overwrites.
std::string_view CellText::Convert(std::string_view glyph) {
  buffer_ = Cp1252ToUtf8(glyph);
  return buffer_;
}

}  // namespace gq
