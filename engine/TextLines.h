// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace gq {

// The text as the character feed reads it: lines of single bytes in the
// 8-bit code page.
class TextLines {
 public:
  virtual ~TextLines() = default;
  virtual std::int64_t Count() const = 0;
  // The text of line i; empty for any i at or beyond Count().
  virtual std::string Line(std::int64_t i) const = 0;
};

}  // namespace gq
