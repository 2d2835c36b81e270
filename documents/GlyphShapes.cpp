// SPDX-License-Identifier: MIT
#include "documents/GlyphShapes.h"

namespace gq {

namespace {

// Characters are shaped at this many pixels per em.
constexpr int kShapeSize = 1000;
// One em in Pango units at the shaping size; dividing a glyph's geometry by it gives offsets per
// em.
constexpr double kEm = double{kShapeSize} * PANGO_SCALE;

}  // namespace

GlyphShapes::GlyphShapes(const std::string& family)
    : family_(family),
      map_(pango_cairo_font_map_new()),
      context_(pango_font_map_create_context(map_.get())) {
  // Metrics are not hinted and positions are not rounded, so the per-em offsets scale cleanly to
  // any cell size.
  const FontOptionsPtr options(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context_.get(), options.get());
  pango_context_set_round_glyph_positions(context_.get(), FALSE);
  Prepare(own_, 0);
}

// Each weight gets its own layout. A byte_shapes value of -1 means that byte has not been shaped
// yet.
void GlyphShapes::Prepare(Weight& w, std::int32_t weight) {
  w.layout.reset(pango_layout_new(context_.get()));
  const FontDescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), family_.c_str());
  pango_font_description_set_absolute_size(description.get(), kShapeSize * PANGO_SCALE);
  if (weight > 0) {
    pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(weight));
  }
  pango_layout_set_font_description(w.layout.get(), description.get());
  w.byte_shapes.fill(-1);
}

GlyphShapes::Weight& GlyphShapes::OfWeight(std::int32_t weight) {
  // Only the first request for a weight creates and prepares its layout. Values in an
  // unordered_map keep their addresses across rehashing, so the reference Of holds stays valid.
  auto [it, added] = weights_.try_emplace(weight);
  if (added) Prepare(it->second, weight);
  return it->second;
}

Shape GlyphShapes::Make(Weight& w, std::string_view utf8) {
  Shape shape;
  shape.utf8 = std::string(utf8);
  // A control character shows nothing in a browser.
  if (utf8.empty() ||
      (utf8.size() == 1 && (static_cast<unsigned char>(utf8[0]) < 0x20 || utf8[0] == 0x7F))) {
    return shape;
  }
  pango_layout_set_text(w.layout.get(), utf8.data(), static_cast<int>(utf8.size()));
  PangoLayoutLine* line = pango_layout_get_line_readonly(w.layout.get(), 0);
  if (!line) return shape;
  double x = 0;
  for (GSList* l = line->runs; l; l = l->next) {
    AddRun(*static_cast<const PangoGlyphItem*>(l->data), x, shape);
  }
  return shape;
}

// The glyphs of one item of the line, from x on; x moves past them.
void GlyphShapes::AddRun(const PangoGlyphItem& item, double& x, Shape& shape) {
  // The run's font is -1 when FontIndex cannot resolve it; all of its glyphs are then skipped.
  GlyphRun run{FontIndex(item.item->analysis.font), {}};
  for (int i = 0; i < item.glyphs->num_glyphs; ++i) {
    const PangoGlyphInfo& info = item.glyphs->glyphs[i];
    // Unknown glyphs would be drawn by Pango itself as boxes; empty ones are
    // nothing to draw.
    if (run.font >= 0 && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) &&
        info.glyph != PANGO_GLYPH_EMPTY) {
      run.glyphs.push_back(
          {info.glyph, (x + info.geometry.x_offset) / kEm, info.geometry.y_offset / kEm});
    }
    // The pen moves past skipped glyphs too, so the glyphs after them keep their places.
    x += info.geometry.width;
  }
  if (!run.glyphs.empty()) shape.runs.push_back(std::move(run));
}

// Each distinct pair of face and variation settings gets one lasting index, because instances of a
// variable font can share a single face. Fonts that are not Cairo fonts, and scaled fonts in an
// error state, get -1.
int GlyphShapes::FontIndex(PangoFont* font) {
  if (!font || !PANGO_IS_CAIRO_FONT(font)) return -1;
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
  if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) return -1;
  cairo_font_face_t* face = cairo_scaled_font_get_font_face(scaled);
  const FontOptionsPtr options(cairo_font_options_create());
  cairo_scaled_font_get_font_options(scaled, options.get());
  const char* set = cairo_font_options_get_variations(options.get());
  const std::string variations = set ? set : "";
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    if (faces_[i].get() == face && variations_[i] == variations) return static_cast<int>(i);
  }
  // Takes its own reference to the face, so the face stays available after Pango lets go of its
  // font.
  faces_.emplace_back(cairo_font_face_reference(face));
  variations_.push_back(variations);
  return static_cast<int>(faces_.size() - 1);
}

}  // namespace gq
