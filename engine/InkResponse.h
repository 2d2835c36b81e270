// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace gq {

// How much ink a cell of each font size puts on its block of the grid, as
// the document draws it: 0 for none, 1 for the whole block. The tone stage
// of "auto" matches it to the picture's darkness; the documents measure it
// for their font and text.
class InkResponse {
 public:
  virtual ~InkResponse() = default;
  virtual double Ink(std::int32_t font_size) const = 0;
};

}  // namespace gq
