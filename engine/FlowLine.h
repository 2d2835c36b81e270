// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gq {

// One character of a flowing run, as the run sets it on its line: the left
// edge of its advance in CSS pixels, its advance, its font size and its
// colour (0xRRGGBB, or negative for the document's letter colour). The
// glyph is as in a cell: a byte of Windows-1252, or a grapheme cluster of
// UTF-8, valid only during the call that hands it over.
struct FlowCluster {
  std::string_view glyph;
  double x = 0;
  double advance = 0;
  std::int32_t font_size = 0;
  std::int32_t colour = -1;
  std::int32_t weight = 0;  // CSS font weight; 0: the document's own
};

// The block of a line of text at one font size, in CSS pixels: its height
// and its baseline below its top.
struct FlowBox {
  double height = 0;
  double baseline = 0;
};

// What a flowing run needs to know of the document's font, which the
// engine does not know itself.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // The advance of a glyph (as in FlowCluster) at a font size, in CSS
  // pixels, shaped on its own.
  virtual double Advance(std::string_view glyph, std::int32_t size) = 0;
  // The line block of a font size.
  virtual FlowBox Box(std::int32_t size) = 0;
  // How far the ink of a glyph at a font size reaches above its baseline
  // (baseline) and in all (height); nothing for a glyph without ink. As the
  // line block when not overridden.
  virtual FlowBox Ink(std::string_view glyph, std::int32_t size) {
    (void)glyph;
    return Box(size);
  }
  // Sets the x of every cluster of a run after the first as the run is
  // shaped as one piece of text, each cluster at its own size (kerning,
  // ligatures, joined letters), and each cluster's advance; the first keeps
  // its x. As measured one by one when not overridden.
  virtual void Shape(std::span<FlowCluster> run) {
    for (std::size_t i = 1; i < run.size(); ++i) run[i].x = run[i - 1].x + run[i - 1].advance;
  }
};

}  // namespace gq
