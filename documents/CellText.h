// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/MosaicSettings.h"

namespace gq {

// The UTF-8 text of a cell's glyph, the one place where the run's encoding of
// cells meets the documents that need Unicode. A classic run's cells carry
// one byte of Windows-1252, and the table holds the UTF-8 of every byte; a
// Unicode run's cells are UTF-8 already.
class CellText {
 public:
  explicit CellText(const MosaicSettings& settings);
  // Valid until the next call.
  std::string_view Utf8(std::string_view glyph) {
    if (unicode_) return glyph;
    if (glyph.size() == 1) return table_[static_cast<unsigned char>(glyph[0])];
    return Convert(glyph);
  }

 private:
  std::string_view Convert(std::string_view glyph);

  bool unicode_ = false;
  std::array<std::string, 256> table_;
  std::string buffer_;
};

}  // namespace gq
