// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <unordered_map>

#include "documents/CairoHandles.h"
#include "documents/CairoSurface.h"
#include "documents/DocumentSetup.h"
#include "documents/FlowShaper.h"
#include "documents/GlyphShapes.h"
#include "engine/CellSink.h"

namespace gq {

// FreeType sizes a font up to this many pixels per em; from 65536 on, cairo
// draws nothing and its context fails ("error occurred in libfreetype").
// A cell is drawn at most this size, so that a larger one would be too
// small for its place: the cairo documents refuse such sizes instead.
inline constexpr std::int32_t kMaxDrawnSize = 65535;

// The page's colour and the letters' where a cell has none of its own.
struct DrawingColours {
  RgbValue page = 0xFFFFFF;
  RgbValue letters = 0x000000;
};

// The cells' glyphs drawn on one sheet of a surface, where a browser places
// them in the HTML document: every cell's shape scaled to its size, the
// glyphs of one font, size and colour gathered into one call of the
// surface.
class CairoDrawing {
 public:
  CairoDrawing(const CairoSurface& surface, CairoStream& stream, DocumentSetup& setup,
               GlyphShapes& shapes, const PagePixels& own, const PageLayout& layout,
               DrawingColours colours);
  CairoDrawing(const CairoDrawing&) = delete;
  CairoDrawing& operator=(const CairoDrawing&) = delete;

  // A cell in its block.
  void Put(const Cell& cell);
  // A run on a baseline, laid out by the shaper as it shaped it, and drawn
  // by Pango.
  void PutRun(double baseline, std::span<const Cell> run, FlowShaper& shaper);
  // A run of a flowing line drawn whole as a line Pango laid out, from x.
  void PutLine(double baseline, double x, PangoLayoutLine* line);
  // Draws what waits and finishes the surface; the first failure.
  cairo_status_t Finish();
  // The surface drawn on; once finished, what was drawn.
  cairo_surface_t* Surface() const { return page_.surface.get(); }

 private:
  cairo_scaled_font_t* ScaledFont(int face, std::int32_t size);
  void ClipToOwnPage();
  void Flush();

  const CairoSurface& surface_;
  CairoStream& stream_;
  DocumentSetup& setup_;
  GlyphShapes& shapes_;
  PagePixels own_;
  RgbValue letters_;
  CairoPage page_;
  FontOptionsPtr options_;
  bool clipped_ = false;
  GObjectPtr<PangoLayout> flow_layout_;

  std::unordered_map<std::uint64_t, ScaledFontPtr> fonts_;
  std::uint64_t last_key_ = ~std::uint64_t{0};
  cairo_scaled_font_t* last_font_ = nullptr;

  // The batch is all of batch_font_ and batch_colour_; source_colour_ is
  // the colour cairo draws in.
  GlyphBatch batch_;
  cairo_scaled_font_t* batch_font_ = nullptr;
  std::int32_t batch_colour_ = kOwnColour;
  std::int32_t source_colour_ = kOwnColour;
};

}  // namespace gq
