// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace gq {

// Where a glyph drawn in its cell puts its ink on the grid: the share of
// each block it covers, w blocks across and h down, row after row, the
// first block x0 blocks right of and y0 below the cell's own (both most
// often negative: a large letter reaches into the cells around it).
//
// The blocks may be measured in parts: split parts each side of a block,
// and then x0, y0, w and h count parts.
struct GlyphFootprint {
  std::int32_t x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<float> cover;
};

// How much ink a cell of each font size puts on its block of the grid, as
// the document draws it: 0 for none, 1 for the whole block. The tone stage
// of "auto" matches it to the picture's darkness; the documents measure it
// for their font and text.
//
// A weight is a CSS font weight (100 to 900), 0 the document's own. The
// ink of a weight, and of one character, is that of a field of cells of
// that weight, or of that character, as dense as a field of the run's
// characters of the size: the share of the paper the field inks, where
// glyphs overlapping ink the paper once.
class InkResponse {
 public:
  virtual ~InkResponse() = default;
  virtual double Ink(std::int32_t font_size) const = 0;
  // The weights from low to high the font draws apart, ascending: the
  // faces of a family of fixed weights, or steps along the weight axis of
  // a variable font; the face nearest the range when none lies in it.
  // None: the response knows no font, and weights stay off.
  virtual std::vector<std::int32_t> Weights(std::int32_t low, std::int32_t high) const {
    (void)low;
    (void)high;
    return {};
  }
  // The ink of a field of the run's characters at a size and weight.
  virtual double WeightedInk(std::int32_t font_size, std::int32_t weight) const {
    (void)weight;
    return Ink(font_size);
  }
  // The ink of a field of one glyph (the bytes of a cell) at a size and
  // weight: 0 for a space.
  virtual double GlyphInk(std::string_view glyph, std::int32_t font_size,
                          std::int32_t weight) const {
    (void)glyph;
    return WeightedInk(font_size, weight);
  }
  // The area a glyph inks drawn alone at a size and weight, in square
  // pixels, for the flowing layout, whose characters are not in cells:
  // guessed from the size when not measured, as a letter covering
  // EstimatedInk's share of its size's square, more for a heavier weight.
  virtual double GlyphArea(std::string_view glyph, std::int32_t font_size,
                           std::int32_t weight) const {
    (void)glyph;
    const double heavier = weight > 0 ? weight / 400.0 : 1.0;
    return 0.11 * heavier * double(font_size) * double(font_size);
  }
  // Where the glyph at a size and weight inks the grid: unmeasured, its
  // ink on its own block only.
  virtual GlyphFootprint Footprint(std::string_view glyph, std::int32_t font_size,
                                   std::int32_t weight, std::int32_t split) const {
    const auto ink = static_cast<float>(GlyphInk(glyph, font_size, weight));
    return {0, 0, split, split, std::vector<float>(static_cast<std::size_t>(split * split), ink)};
  }
};

}  // namespace gq
