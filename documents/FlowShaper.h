// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "documents/CairoHandles.h"
#include "documents/CellText.h"
#include "documents/LineBox.h"
#include "engine/FlowLine.h"

namespace gq {

// The measure of a flowing run in a document's font, through Pango: the
// advance of a glyph, the line block of a size (as a browser lays out a
// cell's block), and the runs of a line shaped as text, each cluster at its
// own size. The drawn documents lay a run out the same way to draw it, so
// that every document puts a cluster where the run was shaped.
class FlowShaper final : public TextMeasure {
 public:
  // text gives the UTF-8 of the run's glyphs; it is kept by reference.
  FlowShaper(const std::string& family, const FontMetrics& metrics, CellText& text);
  double Advance(std::string_view glyph, std::int32_t size) override;
  double WeightedAdvance(std::string_view glyph, std::int32_t size, std::int32_t weight) override;
  FlowBox Box(std::int32_t size) override;
  FlowBox Ink(std::string_view glyph, std::int32_t size) override;
  void Shape(std::span<Cell> run) override;

  // Puts the run's text in the layout, each cluster in its size and weight and, with
  // colours, in its own colour (a cluster without one in the context's);
  // returns the x at which the layout's line starts, in the clusters' terms.
  double Lay(PangoLayout* layout, std::span<const Cell> run, bool colours);
  // Sets up a layout of a context for the run's font, without hinted
  // metrics or rounded positions, as Shape measures.
  void Prepare(PangoContext* context, PangoLayout* layout) const;
  // The line of the run shaped last, when run is that run as shaped (its
  // clusters where Shape put them), and the x at which the line starts;
  // null otherwise.
  PangoLayoutLine* ShapedLine(std::span<const Cell> run, double& origin) const;

 private:
  // The left edge and the advance of each cluster in the layout last laid.
  void Positions(PangoLayout* layout, std::size_t count);

  std::string family_;
  FontMetrics metrics_;
  CellText& text_;
  GObjectPtr<PangoFontMap> map_;
  GObjectPtr<PangoContext> context_;
  GObjectPtr<PangoLayout> layout_;
  // Per em, by glyph.
  std::unordered_map<std::string, double> advances_;
  // Per em, by weight of its own, then glyph.
  std::unordered_map<std::int32_t, std::unordered_map<std::string, double>> weighted_;
  std::string utf8_;
  std::vector<int> starts_;
  std::vector<double> lefts_, rights_, widths_;
  std::vector<std::size_t> clusters_;
  // The run shaped last, as Shape left it, and where its line starts.
  std::vector<Cell> shaped_;
  double shaped_origin_ = 0;
};

}  // namespace gq
