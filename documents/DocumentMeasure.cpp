// SPDX-License-Identifier: MIT
#include "documents/DocumentMeasure.h"

#include "documents/FlowShaper.h"
#include "documents/FontChoice.h"
#include "platform/CodePage.h"
#include "platform/Unicode.h"

namespace gq {

DocumentMeasure::DocumentMeasure(const DocumentDescription& document,
                                 const MosaicSettings& settings)
    : font_name_(document.FontName), settings_(settings) {
  // The SVG document names its font in UTF-8 only, and finds it by that
  // name.
  if (document.Format == DocumentFormat::Svg && !IsValidUtf8(font_name_)) {
    // For an SVG, a name that is not valid UTF-8 is sent through UTF-16 and back, so the stored
    // name is whatever those converters make of it.
    font_name_ = Utf16ToUtf8(Utf8ToUtf16(font_name_));
  }
}

// Defined here, where FlowShaper is complete, because a unique_ptr needs the full type to destroy
// it.
DocumentMeasure::~DocumentMeasure() = default;

FlowShaper& DocumentMeasure::Made() {
  // The first measure looks up the font and builds the shaper; later calls reuse it. text_ is
  // filled first because the shaper is handed *text_. Since shaper_ is declared after text_, it is
  // destroyed first.
  if (!shaper_) {
    const FontChoice font = ChooseFont(font_name_);
    text_.emplace(settings_);
    shaper_ = std::make_unique<FlowShaper>(font.family, font.metrics, *text_);
  }
  return *shaper_;
}

// Every measure goes through Made, so whichever one comes first pays for the font lookup.
double DocumentMeasure::Advance(std::string_view glyph, std::int32_t size) {
  return Made().Advance(glyph, size);
}

double DocumentMeasure::WeightedAdvance(std::string_view glyph, std::int32_t size,
                                        std::int32_t weight) {
  return Made().WeightedAdvance(glyph, size, weight);
}

FlowBox DocumentMeasure::Box(std::int32_t size) { return Made().Box(size); }

FlowBox DocumentMeasure::Ink(std::string_view glyph, std::int32_t size) {
  return Made().Ink(glyph, size);
}

void DocumentMeasure::Shape(std::span<Cell> run) { Made().Shape(run); }

}  // namespace gq
