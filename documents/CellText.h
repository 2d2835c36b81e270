// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/MosaicSettings.h"

namespace gq {

// The UTF-8 text of a cell's glyph, the one place where the run's encoding of
// cells meets the documents that need Unicode. Cells carry one byte of
// Windows-1252 today; the table holds the UTF-8 of every byte.
class CellText {
 public:
  explicit CellText(const MosaicSettings& settings);
  // Valid until the next call.
  std::string_view Utf8(std::string_view glyph) {
    if (glyph.size() == 1) return table_[static_cast<unsigned char>(glyph[0])];
    return Convert(glyph);
  }

 private:
  std::string_view Convert(std::string_view glyph);

  std::array<std::string, 256> table_;
  std::string buffer_;
};

}  // namespace gq
