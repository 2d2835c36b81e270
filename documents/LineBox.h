// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>

namespace gq {

// What a browser reads from a font for laying out a line, per em: the
// ascent, descent and line gap of the horizontal header (or of OS/2 when
// the font asks for its typographic metrics), as FreeType reports them.
struct FontMetrics {
  float ascent = 0.8f;
  float descent = 0.2f;
  float line_gap = 0.0f;
  // The widest advance of the font's printable Windows-1252 characters.
  float max_advance = 1.0f;
};

// The block of one cell as a browser lays it out with `line-height: normal`:
// ascent, descent and gap are rounded to whole pixels at the font size, the
// line is their sum, and the baseline sits half the gap plus the ascent
// below the top.
struct LineBox {
  std::int64_t height = 0;
  std::int64_t baseline_halves = 0;  // from the top, in half pixels
};

inline LineBox LineBoxFor(const FontMetrics& m, std::int32_t font_size) {
  if (font_size <= 0) return {};
  const float size = static_cast<float>(font_size);
  const auto ascent = static_cast<std::int64_t>(std::floor(m.ascent * size + 0.5f));
  const auto descent = static_cast<std::int64_t>(std::floor(m.descent * size + 0.5f));
  const auto gap = static_cast<std::int64_t>(std::lround(m.line_gap * size));
  return {ascent + descent + gap, gap + 2 * ascent};
}

// The size a browser gives a cell: a negative font size is not valid CSS,
// so the cell keeps the document's default of 16 pixels.
inline std::int32_t BrowserFontSize(std::int32_t font_size) {
  return font_size < 0 ? 16 : font_size;
}

}  // namespace gq
