// SPDX-License-Identifier: MIT
// The measure of a flowing run's text, made once from the description of
// the document the run writes, whatever sinks it feeds.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "documents/CellText.h"
#include "documents/DocumentDescription.h"
#include "engine/FlowLine.h"
#include "engine/MosaicSettings.h"

namespace gq {

class FlowShaper;

// The text in the document's font as fontconfig finds it (the font a
// browser takes for the HTML document, the one the drawn documents draw
// in), through a FlowShaper. The font is looked up at the first measure, so
// that a grid run pays nothing for it; gives no warning (the documents give
// it).
class DocumentMeasure final : public TextMeasure {
 public:
  // The settings give the encoding of the run's glyphs.
  DocumentMeasure(const DocumentDescription& document, const MosaicSettings& settings);
  ~DocumentMeasure() override;
  DocumentMeasure(const DocumentMeasure&) = delete;
  DocumentMeasure& operator=(const DocumentMeasure&) = delete;

  double Advance(std::string_view glyph, std::int32_t size) override;
  double WeightedAdvance(std::string_view glyph, std::int32_t size, std::int32_t weight) override;
  FlowBox Box(std::int32_t size) override;
  FlowBox Ink(std::string_view glyph, std::int32_t size) override;
  void Shape(std::span<Cell> run) override;

  // The shaper once it has measured; null before.
  FlowShaper* Shaper() const { return shaper_.get(); }

 private:
  FlowShaper& Made();

  std::string font_name_;
  MosaicSettings settings_;
  std::optional<CellText> text_;
  std::unique_ptr<FlowShaper> shaper_;
};

}  // namespace gq
