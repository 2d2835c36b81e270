// SPDX-License-Identifier: MIT
#include "documents/FlowShaper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gq {

namespace {

// A glyph's advance is measured at this many pixels per em, and scales
// with the size: the metrics are not hinted.
constexpr int kMeasureSize = 1000;

// A control character would move Pango's pen as a tab or a line break
// does; it takes the place of a space instead, as in a browser's line.
void AppendShown(std::string& utf8, std::string_view glyph) {
  // Works byte by byte and swaps one byte for one byte. Bytes of multibyte UTF-8 sequences are all
  // 0x80 or above and pass through unchanged, so byte offsets into the text stay the same.
  for (const char c : glyph) {
    const auto b = static_cast<unsigned char>(c);
    utf8 += b < 0x20 || b == 0x7F ? ' ' : c;
  }
}

}  // namespace

// Each shaper owns its font map, context and layout; Prepare has to run before the first measure.
FlowShaper::FlowShaper(const std::string& family, const FontMetrics& metrics, CellText& text)
    : family_(family),
      metrics_(metrics),
      text_(text),
      map_(pango_cairo_font_map_new()),
      context_(pango_font_map_create_context(map_.get())),
      layout_(pango_layout_new(context_.get())) {
  Prepare(context_.get(), layout_.get());
}

// Being const, this can also set up the layouts that the drawn documents use, so they shape
// exactly as Shape measured.
void FlowShaper::Prepare(PangoContext* context, PangoLayout* layout) const {
  const FontOptionsPtr options(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options.get());
  pango_context_set_round_glyph_positions(context, FALSE);
  // The layout has to be told that its context changed, or it would keep the font options it had
  // before.
  pango_layout_context_changed(layout);
  const FontDescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), family_.c_str());
  pango_font_description_set_absolute_size(description.get(), kMeasureSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, description.get());
  pango_layout_set_single_paragraph_mode(layout, TRUE);
}

// Each glyph is measured once and cached per em, keyed by the glyph and not by its UTF-8. The
// result scales linearly with size: a logical width of 600 at 1000 px is 0.6 per em, so at size 20
// the advance is 12.
double FlowShaper::Advance(std::string_view glyph, std::int32_t size) {
  auto [it, added] = advances_.try_emplace(std::string(glyph), 0.0);
  if (added) {
    utf8_.clear();
    AppendShown(utf8_, text_.Utf8(glyph));
    // Drops any attributes left behind by WeightedAdvance or Lay, which would otherwise change the
    // measure.
    pango_layout_set_attributes(layout_.get(), nullptr);
    pango_layout_set_text(layout_.get(), utf8_.data(), static_cast<int>(utf8_.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    it->second = double(logical.width) / PANGO_SCALE / kMeasureSize;
  }
  return it->second * size;
}

double FlowShaper::WeightedAdvance(std::string_view glyph, std::int32_t size, std::int32_t weight) {
  // A weight of zero or less means the family's own weight, so it shares Advance's cache. Each
  // other weight keeps its own cache.
  if (weight <= 0) return Advance(glyph, size);
  auto [it, added] = weighted_[weight].try_emplace(std::string(glyph), 0.0);
  if (added) {
    utf8_.clear();
    AppendShown(utf8_, text_.Utf8(glyph));
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(weight)));
    pango_layout_set_attributes(layout_.get(), attributes);
    // The layout holds its own reference to the list after it is set, so this one can be released.
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout_.get(), utf8_.data(), static_cast<int>(utf8_.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    it->second = double(logical.width) / PANGO_SCALE / kMeasureSize;
  }
  return it->second * size;
}

FlowBox FlowShaper::Box(std::int32_t size) {
  // The line block comes from the font's metrics and not from Pango. The baseline is kept in
  // halves, so a baseline_halves of 25 gives 12.5.
  const LineBox box = LineBoxFor(metrics_, size);
  return {static_cast<double>(box.height), box.baseline_halves / 2.0};
}

// Not cached. A glyph with no ink, such as a space, gets an empty box.
FlowBox FlowShaper::Ink(std::string_view glyph, std::int32_t size) {
  utf8_.clear();
  AppendShown(utf8_, text_.Utf8(glyph));
  pango_layout_set_attributes(layout_.get(), nullptr);
  pango_layout_set_text(layout_.get(), utf8_.data(), static_cast<int>(utf8_.size()));
  PangoRectangle ink;
  pango_layout_get_extents(layout_.get(), &ink, nullptr);
  if (ink.width <= 0 || ink.height <= 0) return {};
  // Converts Pango units measured at the measuring size into pixels at size.
  const double per_px = double(size) / PANGO_SCALE / kMeasureSize;
  const int baseline = pango_layout_get_baseline(layout_.get());
  // ink.y is measured from the top of the layout, so the second value is how far the ink reaches
  // above the baseline.
  return {ink.height * per_px, (baseline - ink.y) * per_px};
}

// Leaves utf8_ and starts_ describing the run, where starts_[i] is the byte offset of cluster i;
// Positions depends on this state.
double FlowShaper::Lay(PangoLayout* layout, std::span<const Cell> run, bool colours) {
  utf8_.clear();
  starts_.clear();
  PangoAttrList* attributes = pango_attr_list_new();
  for (const Cell& cluster : run) {
    const auto start = static_cast<guint>(utf8_.size());
    starts_.push_back(static_cast<int>(start));
    AppendShown(utf8_, text_.Utf8(cluster.glyph));
    const auto end = static_cast<guint>(utf8_.size());
    // Sizes are absolute, in pixels times PANGO_SCALE, and apply only to the cluster's own bytes.
    PangoAttribute* size = pango_attr_size_new_absolute(cluster.font_size * PANGO_SCALE);
    size->start_index = start;
    size->end_index = end;
    pango_attr_list_insert(attributes, size);
    if (cluster.weight > 0) {
      PangoAttribute* weight = pango_attr_weight_new(static_cast<PangoWeight>(cluster.weight));
      weight->start_index = start;
      weight->end_index = end;
      pango_attr_list_insert(attributes, weight);
    }
    if (colours && cluster.colour >= 0) {
      // The colour is packed as 0xRRGGBB. Multiplying each 8-bit channel by 257 stretches 0..255
      // onto Pango's 0..65535, since 255 * 257 = 65535.
      const auto c = static_cast<std::uint32_t>(cluster.colour);
      PangoAttribute* colour = pango_attr_foreground_new(
          static_cast<guint16>((c >> 16 & 0xFF) * 257), static_cast<guint16>((c >> 8 & 0xFF) * 257),
          static_cast<guint16>((c & 0xFF) * 257));
      colour->start_index = start;
      colour->end_index = end;
      pango_attr_list_insert(attributes, colour);
    }
  }
  pango_layout_set_text(layout, utf8_.data(), static_cast<int>(utf8_.size()));
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  // An empty run leaves empty text in the layout and has no offset.
  if (run.empty()) return 0;
  PangoRectangle first;
  pango_layout_index_to_pos(layout, starts_[0], &first);
  // In a run read from right to left the rectangle's width can be negative; the smaller x is its
  // left edge. The return value is the amount to add to a layout x to get the clusters' own
  // coordinates.
  const double left = std::min(first.x, first.x + first.width) / double(PANGO_SCALE);
  return run[0].left - left;
}

// Must follow a Lay of the same run on the same layout, with count equal to that run's length,
// because it reads utf8_ and starts_.
void FlowShaper::Positions(PangoLayout* layout, std::size_t count) {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  lefts_.assign(count, kNone);
  rights_.assign(count, -kNone);
  // The cluster of every byte of the text.
  clusters_.assign(utf8_.size() + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = i + 1 < count ? static_cast<std::size_t>(starts_[i + 1]) : utf8_.size();
    for (auto b = static_cast<std::size_t>(starts_[i]); b < end; ++b) clusters_[b] = i;
  }
  // One pass over the glyphs of the line, in visual order.
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  double x = 0;
  // x advances in Pango units in visual order. Taking the minimum and maximum per cluster covers a
  // cluster made of several glyphs and runs drawn in reverse.
  for (GSList* l = line ? line->runs : nullptr; l; l = l->next) {
    const auto* run = static_cast<const PangoGlyphItem*>(l->data);
    const PangoGlyphString* glyphs = run->glyphs;
    for (int k = 0; k < glyphs->num_glyphs; ++k) {
      const auto byte = static_cast<std::size_t>(run->item->offset + glyphs->log_clusters[k]);
      const std::size_t c = clusters_[std::min(byte, utf8_.size())];
      const double width = glyphs->glyphs[k].geometry.width;
      lefts_[c] = std::min(lefts_[c], x);
      rights_[c] = std::max(rights_[c], x + width);
      x += width;
    }
  }
  widths_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Only a cluster that no glyph maps to still has kNone as its left edge.
    if (lefts_[i] == kNone) {
      // A cluster without a glyph of its own, inside a ligature: where Pango
      // puts its share.
      PangoRectangle r;
      pango_layout_index_to_pos(layout, starts_[i], &r);
      lefts_[i] = std::min(r.x, r.x + r.width);
      rights_[i] = lefts_[i] + std::abs(r.width);
    }
    // Widths and left edges are turned from Pango units into pixels, measured from the start of
    // the line.
    widths_[i] = (rights_[i] - lefts_[i]) / PANGO_SCALE;
    lefts_[i] /= PANGO_SCALE;
  }
}

void FlowShaper::Shape(std::span<Cell> run) {
  if (run.empty()) return;
  // The run starts where its first cluster in reading order was set; in a
  // run from right to left, that is its left edge all the same.
  const double origin = run[0].left;
  // Colours do not change the shapes, so the run is laid without them.
  shaped_origin_ = Lay(layout_.get(), run, false);
  Positions(layout_.get(), run.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    // Each cluster's new left edge is the run's origin plus its measured offset.
    run[i].left = origin + lefts_[i];
    run[i].advance = widths_[i];
  }
  // Keeps a copy of the run as shaped, so ShapedLine can recognise it.
  shaped_.assign(run.begin(), run.end());
}

PangoLayoutLine* FlowShaper::ShapedLine(std::span<const Cell> run, double& origin) const {
  // Compares every field that affects layout, so a drawn document can reuse the line only for
  // exactly the run Shape left. For any other run the result is null and the caller has to lay the
  // run itself.
  if (run.empty() || run.size() != shaped_.size()) return nullptr;
  for (std::size_t i = 0; i < run.size(); ++i) {
    const Cell &a = run[i], &b = shaped_[i];
    if (a.left != b.left || a.advance != b.advance || a.font_size != b.font_size ||
        a.colour != b.colour || a.weight != b.weight || a.glyph != b.glyph) {
      return nullptr;
    }
  }
  origin = shaped_origin_;
  // The line belongs to layout_, so any later Advance, WeightedAdvance, Ink or Shape replaces its
  // text.
  return pango_layout_get_line_readonly(layout_.get(), 0);
}

}  // namespace gq
