// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "documents/CairoHandles.h"
#include "documents/CellText.h"

namespace gq {

struct ShapedGlyph {
  unsigned long index;
  double x, y;  // per em, from the cell's origin on the baseline
};
// Glyphs of one font.
struct GlyphRun {
  int font;
  std::vector<ShapedGlyph> glyphs;
};
struct Shape {
  std::vector<GlyphRun> runs;
  std::string utf8;
};

// The glyphs of the cells' characters, shaped by Pango once per character:
// Pango finds them in the family, or in the font fontconfig falls back to
// for a character the family lacks. Their offsets are kept per em, to be
// scaled to each cell's size.
class GlyphShapes {
 public:
  explicit GlyphShapes(const std::string& family);

  // The shape of a cell's glyph; text gives its UTF-8.
  const Shape& Of(std::string_view glyph, CellText& text) {
    int* index;
    if (glyph.size() == 1) {
      index = &byte_shapes_[static_cast<unsigned char>(glyph[0])];
    } else {
      index = &long_shapes_.try_emplace(std::string(glyph), -1).first->second;
    }
    if (*index < 0) {
      shapes_.push_back(Make(text.Utf8(glyph)));
      *index = static_cast<int>(shapes_.size() - 1);
    }
    return shapes_[static_cast<std::size_t>(*index)];
  }
  // The face of a run's font.
  cairo_font_face_t* Face(int font) const { return faces_[static_cast<std::size_t>(font)].get(); }

 private:
  Shape Make(std::string_view utf8);
  void AddRun(const PangoGlyphItem& item, double& x, Shape& shape);
  int FontIndex(PangoFont* font);

  GObjectPtr<PangoFontMap> map_;
  GObjectPtr<PangoContext> context_;
  GObjectPtr<PangoLayout> layout_;
  std::vector<FontFacePtr> faces_;
  std::array<int, 256> byte_shapes_;
  std::unordered_map<std::string, int> long_shapes_;
  std::deque<Shape> shapes_;
};

}  // namespace gq
