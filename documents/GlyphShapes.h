// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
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
// scaled to each cell's size. A cell of a weight of its own is shaped in
// the face Pango finds for that weight (fontconfig's nearest face of the
// family, or the weight along a variable font's axis).
class GlyphShapes {
 public:
  explicit GlyphShapes(const std::string& family);

  // The shape of a cell's glyph at a CSS weight (0: the family's own);
  // text gives its UTF-8.
  const Shape& Of(std::string_view glyph, CellText& text, std::int32_t weight = 0) {
    Weight& w = weight == 0 ? own_ : OfWeight(weight);
    int* index;
    if (glyph.size() == 1) {
      index = &w.byte_shapes[static_cast<unsigned char>(glyph[0])];
    } else {
      index = &w.long_shapes.try_emplace(std::string(glyph), -1).first->second;
    }
    if (*index < 0) {
      shapes_.push_back(Make(w, text.Utf8(glyph)));
      *index = static_cast<int>(shapes_.size() - 1);
    }
    return shapes_[static_cast<std::size_t>(*index)];
  }
  // The face of a run's font.
  cairo_font_face_t* Face(int font) const { return faces_[static_cast<std::size_t>(font)].get(); }
  // The axes of a variable font as Pango set them for the run's font
  // ("wght=550"), for the font options of its scaled fonts; empty for
  // others.
  const std::string& Variations(int font) const {
    return variations_[static_cast<std::size_t>(font)];
  }

 private:
  // The layout of one weight and the shapes made with it.
  struct Weight {
    GObjectPtr<PangoLayout> layout;
    std::array<int, 256> byte_shapes;
    std::unordered_map<std::string, int> long_shapes;
  };
  Weight& OfWeight(std::int32_t weight);
  void Prepare(Weight& w, std::int32_t weight);
  Shape Make(Weight& w, std::string_view utf8);
  void AddRun(const PangoGlyphItem& item, double& x, Shape& shape);
  int FontIndex(PangoFont* font);

  std::string family_;
  GObjectPtr<PangoFontMap> map_;
  GObjectPtr<PangoContext> context_;
  Weight own_;
  std::unordered_map<std::int32_t, Weight> weights_;
  std::vector<FontFacePtr> faces_;
  std::vector<std::string> variations_;  // of each face
  std::deque<Shape> shapes_;
};

}  // namespace gq
