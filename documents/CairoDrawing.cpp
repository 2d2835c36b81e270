// SPDX-License-Identifier: MIT
#include "documents/CairoDrawing.h"

#include <algorithm>

namespace gq {

namespace {

// At most this many glyphs go to cairo in one call.
constexpr std::size_t kBatch = 4096;

}  // namespace

CairoDrawing::CairoDrawing(const CairoSurface& surface, CairoStream& stream, DocumentSetup& setup,
                           GlyphShapes& shapes, const PagePixels& own, const PageLayout& layout,
                           DrawingColours colours)
    : surface_(surface),
      stream_(stream),
      setup_(setup),
      shapes_(shapes),
      own_(own),
      letters_(colours.letters),
      page_(surface.Open(layout, colours.page, setup.title, stream)),
      options_(cairo_font_options_create()) {
  SetSourceColour(page_.cr.get(), letters_);
  cairo_surface_get_font_options(page_.surface.get(), options_.get());
  cairo_font_options_set_hint_metrics(options_.get(), CAIRO_HINT_METRICS_OFF);
}

cairo_scaled_font_t* CairoDrawing::ScaledFont(int face, std::int32_t size) {
  const std::uint64_t key = std::uint64_t(std::uint32_t(face)) << 32 | std::uint32_t(size);
  if (key == last_key_) return last_font_;
  auto [it, added] = fonts_.try_emplace(key, nullptr);
  if (added) {
    cairo_matrix_t font_matrix, ctm;
    cairo_matrix_init_scale(&font_matrix, size, size);
    cairo_get_matrix(page_.cr.get(), &ctm);
    const std::string& variations = shapes_.Variations(face);
    FontOptionsPtr options(cairo_font_options_copy(options_.get()));
    if (!variations.empty()) cairo_font_options_set_variations(options.get(), variations.c_str());
    it->second.reset(
        cairo_scaled_font_create(shapes_.Face(face), &font_matrix, &ctm, options.get()));
  }
  last_key_ = key;
  last_font_ = it->second.get();
  return last_font_;
}

// Like the browser's window, the page shows nothing left of or above its
// corner, nor beyond its own size. cairo's PDF surface keeps a copy of the
// clip with every operation until it writes the page, so the clip is set
// only once a cell reaches beyond the page, which few settings make.
void CairoDrawing::ClipToOwnPage() {
  Flush();
  surface_.Clip(page_.cr.get(), static_cast<double>(own_.width), static_cast<double>(own_.height));
  clipped_ = true;
}

void CairoDrawing::Put(const Cell& cell) {
  std::int32_t size = BrowserFontSize(cell.font_size);
  if (size == 0) return;
  size = std::min(size, kMaxDrawnSize);
  const Shape& shape = shapes_.Of(cell.glyph, setup_.text, cell.weight);
  const LineBox box = setup_.BoxFor(size);
  // The corner of the block is in whole pixels.
  const auto left = static_cast<std::int64_t>(cell.left);
  const auto top = static_cast<std::int64_t>(cell.top);
  if (!clipped_ &&
      (left < 0 || top < 0 || top + box.height > own_.height ||
       left + static_cast<std::int64_t>(size * double(setup_.font.metrics.max_advance)) >
           own_.width)) {
    ClipToOwnPage();
  }
  const double x = static_cast<double>(left);
  const double y = static_cast<double>(top) + box.baseline_halves / 2.0;
  const std::int32_t colour = cell.colour < 0 ? kOwnColour : cell.colour;
  bool first = true;
  for (const GlyphRun& run : shape.runs) {
    cairo_scaled_font_t* font = ScaledFont(run.font, size);
    if (font != batch_font_ || colour != batch_colour_ || batch_.glyphs.size() >= kBatch) {
      Flush();
      batch_font_ = font;
      batch_colour_ = colour;
    }
    for (const ShapedGlyph& g : run.glyphs) {
      batch_.glyphs.push_back({g.index, x + g.x * size, y + g.y * size});
    }
    // The cell's text goes with its first run of glyphs.
    const int bytes = first ? static_cast<int>(shape.utf8.size()) : 0;
    batch_.clusters.push_back({bytes, static_cast<int>(run.glyphs.size())});
    if (first) batch_.utf8 += shape.utf8;
    first = false;
  }
}

void CairoDrawing::PutRun(double baseline, std::span<const Cell> run, FlowShaper& shaper) {
  if (run.empty()) return;
  Flush();
  cairo_t* cr = page_.cr.get();
  if (!flow_layout_) {
    flow_layout_.reset(pango_cairo_create_layout(cr));
    shaper.Prepare(pango_layout_get_context(flow_layout_.get()), flow_layout_.get());
  }
  // A cluster without a colour of its own is drawn in the letters' colour.
  if (source_colour_ != kOwnColour) {
    SetSourceColour(cr, letters_);
    source_colour_ = kOwnColour;
  }
  // Word by word, each from where the run was shaped: a PDF places the
  // glyphs of one call by the widths it holds, which are rounded, and over
  // a long line they would drift from their places.
  const auto space = [](const Cell& c) { return c.glyph == " "; };
  for (std::size_t i = 0; i < run.size();) {
    if (space(run[i])) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < run.size() && !space(run[end])) ++end;
    const double origin = shaper.Lay(flow_layout_.get(), run.subspan(i, end - i), true);
    surface_.ShowLine(cr, pango_layout_get_line_readonly(flow_layout_.get(), 0), origin, baseline);
    i = end;
  }
  // Pango leaves the context's font as it drew last.
  batch_font_ = nullptr;
}

void CairoDrawing::PutLine(double baseline, double x, PangoLayoutLine* line) {
  Flush();
  cairo_t* cr = page_.cr.get();
  if (source_colour_ != kOwnColour) {
    SetSourceColour(cr, letters_);
    source_colour_ = kOwnColour;
  }
  surface_.ShowLine(cr, line, x, baseline);
  batch_font_ = nullptr;
}

void CairoDrawing::Flush() {
  if (batch_.glyphs.empty()) return;
  if (batch_colour_ != source_colour_) {
    SetSourceColour(page_.cr.get(),
                    batch_colour_ < 0 ? letters_ : static_cast<RgbValue>(batch_colour_));
    source_colour_ = batch_colour_;
  }
  cairo_set_scaled_font(page_.cr.get(), batch_font_);
  surface_.Show(page_.cr.get(), batch_);
  batch_.Clear();
}

cairo_status_t CairoDrawing::Finish() {
  Flush();
  cairo_status_t status = cairo_status(page_.cr.get());
  page_.cr.reset();
  status = surface_.Finish(page_.surface.get(), status, stream_);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(page_.surface.get());
  return status;
}

}  // namespace gq
