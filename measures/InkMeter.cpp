// SPDX-License-Identifier: MIT
#include "measures/InkMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "documents/CairoHandles.h"
#include "documents/CairoSurface.h"
#include "documents/DocumentSetup.h"
#include "documents/FontChoice.h"
#include "documents/GlyphShapes.h"
#include "engine/TextFeeds.h"

namespace gq {

namespace {

// The patch has at most this many cells across, and at most this many
// pixels across where the grid is coarse.
constexpr std::int32_t kPatchCells = 16;
constexpr std::int64_t kPatchPixels = 2048;

}  // namespace

// Fills the sample from one fresh set of feeds, so the glyphs follow each other as the feeds hand
// them out, honouring case, skipped spaces and joined lines. In Unicode mode each entry is a whole
// cluster; otherwise each is a one-character string.
std::vector<std::string> SampleGlyphs(const MosaicSettings& settings, const TextLines& text,
                                      std::size_t count) {
  TextFeeds feeds;
  std::vector<std::string> glyphs;
  glyphs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (settings.Unicode) {
      glyphs.emplace_back(
          feeds.clusters.Next(text, settings.Case, settings.SkipSpaces, settings.JoinLines));
    } else {
      glyphs.emplace_back(
          1, feeds.bytes.NextChar(text, settings.Case, settings.SkipSpaces, settings.JoinLines));
    }
  }
  return glyphs;
}

// Measures ink on one square canvas of cells by cells grid pitches, drawn as an endless tiling. It
// also measures single glyphs on separate canvases, and caches each result by size, weight and
// glyph.
struct InkMeter::Patch {
  Patch(const MosaicSettings& settings, const DocumentDescription& document,
        std::vector<std::string> sample)
      : setup(settings, document, WarningHandler{}),
        shapes(setup.font.family),
        glyphs(std::move(sample)),
        grid(settings.GridSize) {
    // With no grid or no sample, no surface is made, and every measure below then returns zero or
    // an empty footprint.
    if (grid <= 0 || glyphs.empty()) return;
    // The smallest square that holds the sample. The 1e-9 keeps exact squares from rounding up: 9
    // glyphs give 3, 10 give 4.
    const auto wanted =
        static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(glyphs.size())) - 1e-9));
    // Also limited to kPatchPixels across. For grid 200, 2048 / 200 = 10, so 400 glyphs, wanting
    // 20, get 10 cells. For grid 4000 the quotient 0 is clamped up to 1.
    cells = std::clamp<std::int32_t>(std::min<std::int64_t>(wanted, kPatchPixels / grid), 1,
                                     kPatchCells);
    side = std::int64_t{cells} * grid;
    // A patch too large to draw leaves surface null, so the meter reports zero ink.
    if (side > PngSurface::kMaxSide) return;
    // Sizes above this are measured as this size, in Ink, Area, MeanArea and footprints alike.
    largest = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{InkMeter::kLargestMeasured} * grid, 65535));
    surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(side),
                                             static_cast<int>(side)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
      RaiseCairoError(cairo_surface_status(surface.get()));
    }
    cr.reset(cairo_create(surface.get()));
    options.reset(cairo_font_options_create());
    cairo_surface_get_font_options(surface.get(), options.get());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    // Ink keeps a running maximum over ink.back(), so the vector must never be empty.
    ink.push_back(0.0);  // size 0 draws nothing
  }

  // The share of the patch that the glyphs of one size cover.
  double Measure(std::int32_t size) {
    // Clearing all side rows through the raw data needs the flush before the write and the
    // mark_dirty after it.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::memset(data, 0, static_cast<std::size_t>(stride) * static_cast<std::size_t>(side));
    cairo_surface_mark_dirty(surface.get());

    const LineBox box = setup.BoxFor(size);
    const auto half = static_cast<std::int64_t>(std::llrint(size / 2.0));
    const double advance = size * double(setup.font.metrics.max_advance);
    const double t = static_cast<double>(side);
    std::map<int, std::vector<cairo_glyph_t>> by_face;
    // Glyphs past cells * cells are left out when cells was clamped below the square the sample
    // wanted.
    for (std::size_t i = 0; i < glyphs.size() && i < std::size_t(cells) * std::size_t(cells); ++i) {
      const auto cx = static_cast<std::int64_t>(i % static_cast<std::size_t>(cells));
      const auto cy = static_cast<std::int64_t>(i / static_cast<std::size_t>(cells));
      // Each glyph sits in its cell offset by two pitches, with its box starting half its size
      // before the anchor.
      const double left = static_cast<double>(2 * grid + cx * grid - half);
      const double top = static_cast<double>(2 * grid + cy * grid - half);
      const double baseline = top + box.baseline_halves / 2.0;
      // Every copy of the glyph that may reach into the patch, with a
      // margin of one em for what the glyph draws beyond its box.
      const double x0 = left - size, x1 = left + advance + size;
      const double y0 = top - size, y1 = top + static_cast<double>(box.height) + size;
      // The tile offsets k whose copy of [x0, x1] meets [0, t]. For t = 100, x0 = -20 and x1 = 60
      // this gives k from -1 to 2. Copies that land wholly outside are clipped by cairo.
      const auto kx0 = static_cast<std::int64_t>(std::floor(-x1 / t));
      const auto kx1 = static_cast<std::int64_t>(std::ceil((t - x0) / t));
      const auto ky0 = static_cast<std::int64_t>(std::floor(-y1 / t));
      const auto ky1 = static_cast<std::int64_t>(std::ceil((t - y0) / t));
      const Shape& shape = shapes.Of(glyphs[i], setup.text);
      for (const GlyphRun& run : shape.runs) {
        // Positions are grouped by face, so each face gets one scaled font and one show_glyphs
        // call.
        std::vector<cairo_glyph_t>& out = by_face[run.font];
        for (std::int64_t ky = ky0; ky <= ky1; ++ky) {
          for (std::int64_t kx = kx0; kx <= kx1; ++kx) {
            const double dx = left + static_cast<double>(kx) * t;
            const double dy = baseline + static_cast<double>(ky) * t;
            for (const ShapedGlyph& g : run.glyphs) {
              out.push_back({g.index, dx + g.x * size, dy + g.y * size});
            }
          }
        }
      }
    }
    cairo_matrix_t font_matrix, identity;
    cairo_matrix_init_scale(&font_matrix, size, size);
    cairo_matrix_init_identity(&identity);
    for (const auto& [face, positions] : by_face) {
      // Uses the patch's options with hint metrics off, so advances scale exactly with size.
      ScaledFontPtr font(
          cairo_scaled_font_create(shapes.Face(face), &font_matrix, &identity, options.get()));
      cairo_set_scaled_font(cr.get(), font.get());
      cairo_show_glyphs(cr.get(), positions.data(), static_cast<int>(positions.size()));
    }
    cairo_surface_flush(surface.get());
    // Drawing errors surface on the context, not the surface, and are raised here.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) RaiseCairoError(cairo_status(cr.get()));
    std::uint64_t sum = 0;
    for (std::int64_t y = 0; y < side; ++y) {
      const unsigned char* row = data + y * stride;
      for (std::int64_t x = 0; x < side; ++x) sum += row[x];
    }
    // The mean alpha over the patch, from 0 for blank to 1 for fully inked.
    return static_cast<double>(sum) / (255.0 * t * t);
  }

  // The inked area of a glyph drawn alone at a size and weight, in square
  // pixels; measured once.
  double Area(std::string_view glyph, std::int32_t size, std::int32_t weight) {
    if (size <= 0 || !surface) return 0.0;
    size = std::min(size, largest);
    // One vector per weight and glyph, indexed by size. An entry of -1 means it has not been
    // measured yet.
    std::vector<double>& areas = areas_[{weight, std::string(glyph)}];
    if (areas.size() <= static_cast<std::size_t>(size))
      areas.resize(static_cast<std::size_t>(size) + 1, -1.0);
    double& area = areas[static_cast<std::size_t>(size)];
    if (area < 0) area = MeasureAlone(glyph, size, weight);
    return area;
  }

  // Draws a shaped glyph at a size with its origin at (x, y).
  void Draw(cairo_t* cr_to, const Shape& shape, std::int32_t size, double x, double y) {
    cairo_matrix_t font_matrix, identity;
    cairo_matrix_init_scale(&font_matrix, size, size);
    cairo_matrix_init_identity(&identity);
    std::vector<cairo_glyph_t> positions;
    for (const GlyphRun& run : shape.runs) {
      positions.clear();
      for (const ShapedGlyph& g : run.glyphs) {
        positions.push_back({g.index, x + g.x * size, y + g.y * size});
      }
      ScaledFontPtr& font = scaled_[{run.font, size}];
      if (!font) {
        font.reset(cairo_scaled_font_create(shapes.Face(run.font), &font_matrix, &identity,
                                            OptionsFor(run.font)));
      }
      cairo_set_scaled_font(cr_to, font.get());
      cairo_show_glyphs(cr_to, positions.data(), static_cast<int>(positions.size()));
    }
  }
  double MeasureAlone(std::string_view glyph, std::int32_t size, std::int32_t weight) {
    const Shape& shape = shapes.Of(glyph, setup.text, weight);
    if (shape.runs.empty()) return 0.0;
    // Room for what the glyph draws beyond its advance and its line.
    const int side = 4 * size + 8;
    // The canvas only grows. It is reused while large enough, and its whole alone_side square is
    // cleared each time.
    if (!alone || alone_side < side) {
      alone_side = side;
      alone.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, side, side));
      alone_cr.reset(cairo_create(alone.get()));
    }
    cairo_surface_flush(alone.get());
    unsigned char* data = cairo_image_surface_get_data(alone.get());
    const int stride = cairo_image_surface_get_stride(alone.get());
    std::memset(data, 0, static_cast<std::size_t>(stride) * static_cast<std::size_t>(alone_side));
    cairo_surface_mark_dirty(alone.get());
    Draw(alone_cr.get(), shape, size, size + 4.0, 2.0 * size + 4.0);
    cairo_surface_flush(alone.get());
    std::uint64_t sum = 0;
    for (int row = 0; row < alone_side; ++row) {
      const unsigned char* p = data + static_cast<std::ptrdiff_t>(row) * stride;
      for (int col = 0; col < alone_side; ++col) sum += p[col];
    }
    // The summed alpha over 255 is the inked area in square pixels.
    return static_cast<double>(sum) / 255.0;
  }

  GlyphFootprint MeasureFootprint(std::string_view glyph, std::int32_t size, std::int32_t weight,
                                  std::int32_t split) {
    GlyphFootprint print;
    if (size <= 0 || !surface || grid <= 0) return print;
    size = std::min(size, largest);
    const Shape& shape = shapes.Of(glyph, setup.text, weight);
    if (shape.runs.empty()) return print;
    // Blocks each side of the cell's own: the glyph's box with a margin
    // of its size for what it draws beyond it.
    const auto reach = static_cast<std::int32_t>((2 * size + grid - 1) / grid) + 1;
    const std::int32_t blocks = 2 * reach + 1;
    const std::int64_t side_px = std::int64_t{blocks} * grid;
    // A glyph too large for a 4096-pixel canvas gets an empty footprint.
    if (side_px > 4096) return print;
    // One canvas for every footprint, grown as needed and cleared.
    if (!print_canvas || print_side < side_px) {
      print_side = static_cast<int>(side_px);
      print_canvas.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, print_side, print_side));
      print_cr.reset(cairo_create(print_canvas.get()));
    }
    cairo_surface_t* canvas = print_canvas.get();
    cairo_t* draw = print_cr.get();
    cairo_surface_flush(canvas);
    std::memset(cairo_image_surface_get_data(canvas), 0,
                static_cast<std::size_t>(cairo_image_surface_get_stride(canvas)) *
                    static_cast<std::size_t>(side_px));
    cairo_surface_mark_dirty(canvas);
    // The cell's block starts half a pitch before its glyph's anchor, and
    // the glyph's box half its size before that.
    const double own = static_cast<double>(std::int64_t{reach} * grid);
    const auto half = static_cast<double>(std::llrint(size / 2.0));
    // With grid 20, size 30 and reach 4: own is 80, half is 15, so left is 80 + 10 - 15 = 75.
    const double left = own + grid / 2.0 - half;
    const double baseline = own + grid / 2.0 - half + setup.BoxFor(size).baseline_halves / 2.0;
    Draw(draw, shape, size, left, baseline);
    cairo_surface_flush(canvas);
    const unsigned char* data = cairo_image_surface_get_data(canvas);
    const int stride = cairo_image_surface_get_stride(canvas);
    // The canvas in parts of blocks: split each side of a block, each the
    // pixels whose scaled place falls in it.
    const std::int32_t parts = blocks * split;
    std::vector<std::uint32_t> part_of(static_cast<std::size_t>(side_px));
    std::vector<double> counts(static_cast<std::size_t>(parts));
    for (std::int64_t x = 0; x < side_px; ++x) {
      // Pixel x falls in part x * split / grid. With grid 20 and split 2, parts are 10 pixels wide
      // and x = 15 is part 1. When split does not divide grid, parts differ in width, which counts
      // records.
      part_of[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(x * split / grid);
      counts[part_of[static_cast<std::size_t>(x)]] += 1;
    }
    std::vector<std::uint32_t> inked(static_cast<std::size_t>(parts) *
                                     static_cast<std::size_t>(parts));
    for (std::int64_t y = 0; y < side_px; ++y) {
      const unsigned char* row = data + y * stride;
      std::uint32_t* out = inked.data() + std::size_t{part_of[static_cast<std::size_t>(y)]} *
                                              static_cast<std::size_t>(parts);
      for (std::int64_t x = 0; x < side_px; ++x) {
        out[part_of[static_cast<std::size_t>(x)]] += row[x];
      }
    }
    std::vector<double> sums(inked.size());
    for (std::int32_t py = 0; py < parts; ++py) {
      for (std::int32_t px = 0; px < parts; ++px) {
        const auto k = static_cast<std::size_t>(py * parts + px);
        // Dividing by the part's pixel area turns summed alpha into a coverage fraction of that
        // part.
        sums[k] = inked[k] / (255.0 * counts[static_cast<std::size_t>(py)] *
                              counts[static_cast<std::size_t>(px)]);
      }
    }
    // The smallest box of parts the glyph touches.
    std::int32_t bx0 = parts, by0 = parts, bx1 = -1, by1 = -1;
    for (std::int32_t by = 0; by < parts; ++by) {
      for (std::int32_t bx = 0; bx < parts; ++bx) {
        // Parts below 1e-4 coverage count as untouched, so faint antialiasing does not widen the
        // box.
        if (sums[static_cast<std::size_t>(by * parts + bx)] < 1e-4) continue;
        bx0 = std::min(bx0, bx);
        by0 = std::min(by0, by);
        bx1 = std::max(bx1, bx);
        by1 = std::max(by1, by);
      }
    }
    // A glyph that inks nothing returns the empty footprint.
    if (bx1 < 0) return print;
    // Offsets are in parts relative to the first part of the glyph's own cell. A negative value
    // reaches into cells before it.
    print.x0 = bx0 - reach * split;
    print.y0 = by0 - reach * split;
    print.w = bx1 - bx0 + 1;
    print.h = by1 - by0 + 1;
    for (std::int32_t by = by0; by <= by1; ++by) {
      for (std::int32_t bx = bx0; bx <= bx1; ++bx) {
        // Coverage is stored row by row, h rows of w parts, each capped at 1.
        print.cover.push_back(
            static_cast<float>(std::min(1.0, sums[static_cast<std::size_t>(by * parts + bx)])));
      }
    }
    return print;
  }
  // The font options of a run's font: the patch's, with the axes of a
  // variable font.
  cairo_font_options_t* OptionsFor(int font) {
    // Each distinct variation string gets its own copy of the patch's options, made once and kept
    // in varied_.
    const std::string& variations = shapes.Variations(font);
    if (variations.empty()) return options.get();
    auto [it, added] = varied_.try_emplace(variations);
    if (added) {
      it->second.reset(cairo_font_options_copy(options.get()));
      cairo_font_options_set_variations(it->second.get(), variations.c_str());
    }
    return it->second.get();
  }

  // The mean area of the sample's glyphs at a size and weight.
  double MeanArea(std::int32_t size, std::int32_t weight) {
    if (size <= 0 || !surface) return 0.0;
    size = std::min(size, largest);
    // Cached by weight and size. glyphs.size() is nonzero here, since surface only exists for a
    // non-empty sample.
    auto [it, added] = means_.try_emplace({weight, size}, 0.0);
    if (added) {
      double sum = 0;
      for (const std::string& g : glyphs) sum += Area(g, size, weight);
      it->second = sum / static_cast<double>(glyphs.size());
    }
    return it->second;
  }

  // The ink of a field whose glyphs have the area, at the size.
  double InkOfArea(double area, std::int32_t size) {
    // Weight 0 is the patch's own sample at its set weight, the base that other areas are compared
    // against.
    const double sample = MeanArea(size, 0);
    const double ink = Ink(size);
    if (sample <= 0 || area <= 0) return 0.0;
    // Models ink as independent coverage. If the sample inks 0.3 and the glyph area is twice the
    // sample's mean, the result is 1 - 0.7^2 = 0.51.
    return 1.0 - std::pow(1.0 - std::min(ink, 1.0), area / sample);
  }

  double Ink(std::int32_t size) {
    if (size <= 0 || !surface) return 0.0;
    size = std::min(size, largest);
    // Measures every size from the last one measured up to the one asked for: asking for 40 first
    // measures sizes 1 to 40. Each entry keeps the maximum so far, so ink never falls as size
    // rises.
    while (static_cast<std::int32_t>(ink.size()) <= size) {
      const auto next = static_cast<std::int32_t>(ink.size());
      ink.push_back(std::max(ink.back(), Measure(next)));
    }
    return ink[static_cast<std::size_t>(size)];
  }

  DocumentSetup setup;
  GlyphShapes shapes;
  std::vector<std::string> glyphs;
  // The pitch in pixels. At zero or below, nothing is measured.
  std::int64_t grid;
  std::int32_t cells = 0;  // across and down
  std::int64_t side = 0;   // in pixels
  // The largest size measured. Larger sizes are clamped to it.
  std::int32_t largest = 0;
  CairoSurfacePtr surface;
  CairoPtr cr;
  FontOptionsPtr options;
  // The ink of sizes 0 to ink.size() - 1, each at least that of the one before.
  std::vector<double> ink;
  // Each glyph drawn alone: its area at each size, by weight and glyph.
  std::map<std::pair<std::int32_t, std::string>, std::vector<double>> areas_;
  // The mean sample area, filled by MeanArea.
  std::map<std::pair<std::int32_t, std::int32_t>, double> means_;  // by weight and size
  // Options copies by variation string, owned here, so the pointers OptionsFor returns stay valid.
  std::map<std::string, FontOptionsPtr> varied_;
  CairoSurfacePtr alone;
  CairoPtr alone_cr;
  // The side of alone in pixels. The canvas is recreated only when a larger one is needed.
  int alone_side = 0;
  // The fonts glyphs alone are drawn in, by font and size.
  std::map<std::pair<int, std::int32_t>, ScaledFontPtr> scaled_;
  CairoSurfacePtr print_canvas;  // for footprints
  CairoPtr print_cr;
  // The side of print_canvas in pixels. It only grows.
  int print_side = 0;
  // The family's weights, looked up on the first call to Weights and kept.
  std::optional<FamilyWeights> family;
};

InkMeter::InkMeter(const MosaicSettings& settings, const DocumentDescription& document,
                   std::vector<std::string> glyphs)
    : patch_(std::make_unique<Patch>(settings, document, std::move(glyphs))) {}

InkMeter::~InkMeter() = default;

// Const only on the meter. The patch behind it fills its caches on each call.
double InkMeter::Ink(std::int32_t font_size) const { return patch_->Ink(font_size); }

std::vector<std::int32_t> InkMeter::Weights(std::int32_t low, std::int32_t high) const {
  // Looks up the family's weights once and keeps them for later calls.
  if (!patch_->family) patch_->family = WeightsOfFamily(patch_->setup.font.family);
  return WeightsInRange(*patch_->family, low, high);
}

double InkMeter::WeightedInk(std::int32_t font_size, std::int32_t weight) const {
  // Weight 0 takes the measured patch ink directly, with no area scaling.
  if (weight == 0) return patch_->Ink(font_size);
  // Other weights scale the patch's ink by how their mean area compares with the sample's at
  // weight 0.
  return patch_->InkOfArea(patch_->MeanArea(font_size, weight), font_size);
}

double InkMeter::GlyphInk(std::string_view glyph, std::int32_t font_size,
                          std::int32_t weight) const {
  // The ink a field of this glyph alone would have, from its area against the sample's mean.
  return patch_->InkOfArea(patch_->Area(glyph, font_size, weight), font_size);
}

double InkMeter::GlyphArea(std::string_view glyph, std::int32_t font_size,
                           std::int32_t weight) const {
  return patch_->Area(glyph, font_size, weight);
}

GlyphFootprint InkMeter::Footprint(std::string_view glyph, std::int32_t font_size,
                                   std::int32_t weight, std::int32_t split) const {
  // Returns an empty footprint when the patch has no surface or the grid is not positive.
  return patch_->MeasureFootprint(glyph, font_size, weight, split);
}

}  // namespace gq
