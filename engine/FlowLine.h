// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/CellSink.h"

namespace gq {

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
  // The advance of a glyph (as in a Cell) at a font size, in CSS
  // pixels, shaped on its own.
  virtual double Advance(std::string_view glyph, std::int32_t size) = 0;
  // The advance at a CSS weight (0: the document's own); as at the
  // document's own when not overridden.
  virtual double WeightedAdvance(std::string_view glyph, std::int32_t size, std::int32_t weight) {
    (void)weight;
    return Advance(glyph, size);
  }
  // The line block of a font size.
  virtual FlowBox Box(std::int32_t size) = 0;
  // How far the ink of a glyph at a font size reaches above its baseline
  // (baseline) and in all (height); nothing for a glyph without ink. As the
  // line block when not overridden.
  virtual FlowBox Ink(std::string_view glyph, std::int32_t size) {
    (void)glyph;
    return Box(size);
  }
  // Sets the left of every cell of a run after the first as the run is
  // shaped as one piece of text, each cell at its own size and weight (kerning,
  // ligatures, joined letters), and each cell's advance; the first keeps
  // its left. As measured one by one when not overridden.
  virtual void Shape(std::span<Cell> run) {
    for (std::size_t i = 1; i < run.size(); ++i) {
      run[i].left = run[i - 1].left + run[i - 1].advance;
    }
  }
};

}  // namespace gq
