// SPDX-License-Identifier: MIT
// The surfaces a cairo document is drawn on, each chosen once for its
// format: the PDF of one page, the PDF of a poster's sheets and the PNG
// picture.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents/CairoHandles.h"
#include "documents/DocumentSink.h"
#include "documents/PageColours.h"
#include "documents/PageSetup.h"
#include "platform/TextFile.h"

namespace gq {

void SetSourceColour(cairo_t* cr, RgbValue colour);

// Raises std::bad_alloc for a lack of memory, else EDocumentError.
[[noreturn]] void RaiseCairoError(cairo_status_t status);

// The document's file, written by cairo through the platform's writer: a
// failed write is kept and raised as the writer raised it, once cairo is
// done. Once abandoned, cairo's writes fail without touching the file.
class CairoStream {
 public:
  explicit CairoStream(std::string path) : path_(std::move(path)) {}

  // Before a new document: writes fail until Open.
  void Stop() noexcept { stopped_ = true; }
  // Ready for a new document, its file not created yet.
  void Open() noexcept {
    write_error_ = nullptr;
    stopped_ = false;
  }
  void Create() { out_.Create(path_); }
  // cairo's write function; the closure is the stream.
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);
  // After the surface is finished: raises the failed write, else cairo's
  // failure, else closes the file.
  void Close(cairo_status_t status);
  void Abandon() noexcept {
    stopped_ = true;
    out_.CloseQuietly();
  }

 private:
  std::string path_;
  TextFileWriter out_;
  std::exception_ptr write_error_;
  bool stopped_ = false;
};

// Glyphs of one font and colour waiting for one call, with the UTF-8 of
// their cells and the clusters tying the two together.
struct GlyphBatch {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;

  void Clear() {
    glyphs.clear();
    clusters.clear();
    utf8.clear();
  }
};

// A surface of the sheet and the context drawing on it.
struct CairoPage {
  CairoSurfacePtr surface;
  CairoPtr cr;
};

class CairoSurface {
 public:
  virtual ~CairoSurface() = default;
  // At Begin, once the font is found.
  virtual void Begin(CairoStream& stream) const = 0;
  // The sheet of the layout in the page's colour, with a context that draws
  // the own page's pixels where the layout puts them.
  virtual CairoPage Open(const PageLayout& layout, RgbValue page_colour, const std::string& title,
                         CairoStream& stream) const = 0;
  virtual void Show(cairo_t* cr, const GlyphBatch& batch) const = 0;
  // A line of a flowing run laid out by Pango, its origin at (x, baseline)
  // of the own page, in the context's source and font options.
  virtual void ShowLine(cairo_t* cr, PangoLayoutLine* line, double x, double baseline) const;
  // Clips what is shown from now on to the own page of the size, in pixels.
  virtual void Clip(cairo_t* cr, double width, double height) const;
  // Once everything is drawn (status is the context's): finishes the
  // surface, and returns the first failure.
  virtual cairo_status_t Finish(cairo_surface_t* surface, cairo_status_t status,
                                CairoStream& stream) const = 0;
};

// A PDF of one page; its glyphs keep their text, in embedded subsets of the
// fonts. The file is created once the page is known to be one that viewers
// show, and written as cairo goes.
class PdfSurface final : public CairoSurface {
 public:
  void Begin(CairoStream&) const override {}
  CairoPage Open(const PageLayout& layout, RgbValue page_colour, const std::string& title,
                 CairoStream& stream) const override;
  void Show(cairo_t* cr, const GlyphBatch& batch) const override;
  cairo_status_t Finish(cairo_surface_t* surface, cairo_status_t status,
                        CairoStream& stream) const override;
};

// A PDF of a poster on several sheets. The glyphs are shown on one recording
// per sheet, each bounded to the sheet's tile of the poster, so that it keeps
// only the glyphs that reach into the tile; at Finish each recording is
// painted on its page, clipped to the sheet's margins. (A single recording
// painted on every page is written by cairo 1.16 with only what its first
// page shows.) Each sheet carries thin cut marks at the corners of its tile
// and a label in its margin saying where it goes in the full grid of sheets.
// A sheet whose tile no cell inks is left out, and the warning names it;
// when no sheet holds a cell, the first one is written, so that the PDF has
// a page. The file is created at Begin and written at Finish.
class PosterSurface final : public CairoSurface {
 public:
  PosterSurface(const PageSize& sheet, double margin_pt, double overlap_pt,
                WarningHandler warning = {})
      : sheet_(sheet),
        margin_pt_(margin_pt),
        overlap_pt_(overlap_pt),
        warning_(std::move(warning)) {}
  void Begin(CairoStream& stream) const override { stream.Create(); }
  // The page drawn on records nothing: its context carries the font and the
  // colour that Show passes on to the tiles.
  CairoPage Open(const PageLayout& layout, RgbValue page_colour, const std::string& title,
                 CairoStream& stream) const override;
  void Show(cairo_t* cr, const GlyphBatch& batch) const override;
  // On every tile the line's ink reaches into.
  void ShowLine(cairo_t* cr, PangoLayoutLine* line, double x, double baseline) const override;
  // Every tile.
  void Clip(cairo_t* cr, double width, double height) const override;
  cairo_status_t Finish(cairo_surface_t* surface, cairo_status_t status,
                        CairoStream& stream) const override;

  // A box of the own page's pixels, corner to corner.
  struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };

 private:
  struct Tile {
    cairo_rectangle_t part;   // the poster's part that the sheet shows
    Box own;                  // the same part in the own page's pixels
    CairoSurfacePtr surface;  // its recording, in the poster's points
    CairoPtr cr;
    bool holds = false;  // some cell's ink lies within the part
  };

  // The part of the tile that is shown: all of it, or what the clip leaves.
  Box Shown(const Tile& tile) const;

  PageSize sheet_;
  double margin_pt_;
  double overlap_pt_;
  WarningHandler warning_;
  // From Open to Finish: the poster's layout, its cut, each sheet's tile
  // (row by row), the title and the own page's clip once there is one.
  mutable PageLayout layout_;
  mutable PosterCut cut_;
  mutable std::vector<Tile> tiles_;
  mutable std::string title_;
  mutable std::optional<Box> clip_;
};

// The label of a sheet of a poster, row and column from 0: "row 2, column 3
// of 3 × 4" (rows × columns).
std::string SheetLabel(const PosterCut& cut, int row, int column);

// The largest picture drawn: cairo's limit per side, and 1 GiB of pixels.
inline constexpr std::int64_t kMaxImageSide = 32767;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 28;

// The size in pixels of the layout's sheet at dpi pixels per inch.
struct ImageSize {
  std::int64_t width = 1;
  std::int64_t height = 1;
  bool Fits() const {
    return width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels;
  }
};
ImageSize ImageSizeOf(const PageLayout& layout, int dpi);

// The pixels of image surfaces, kept for the next drawings of the same size:
// a front end that draws again and again does not wait each time for fresh
// memory. A buffer is reused once nothing else holds it. Safe to share
// between threads.
class PixelStore {
 public:
  std::shared_ptr<unsigned char> Take(std::size_t bytes);

 private:
  // Buffers beyond this many are let go once nothing else holds them.
  static constexpr std::size_t kKept = 3;
  std::mutex mutex_;
  std::vector<std::pair<std::size_t, std::shared_ptr<unsigned char>>> kept_;
};

// The picture a PNG document would hold, kept in memory for whom drew it
// (the surface of the drawing, once finished); nothing is written. Raises
// EDocumentError when the picture would be larger than a PNG may be.
class ImageSurface : public CairoSurface {
 public:
  static constexpr std::int64_t kMaxSide = kMaxImageSide;
  static constexpr std::int64_t kMaxPixels = kMaxImagePixels;

  // With a store, the pixels are taken from it.
  explicit ImageSurface(int dpi, PixelStore* store = nullptr) : dpi_(dpi), store_(store) {}
  void Begin(CairoStream&) const override {}
  CairoPage Open(const PageLayout& layout, RgbValue page_colour, const std::string& title,
                 CairoStream& stream) const override;
  void Show(cairo_t* cr, const GlyphBatch& batch) const override;
  cairo_status_t Finish(cairo_surface_t* surface, cairo_status_t status,
                        CairoStream& stream) const override;
  int Dpi() const { return dpi_; }

 private:
  int dpi_;
  PixelStore* store_;
};

// A PNG picture: the image, whose file is created once its size is known to
// fit the limits, and written whole at the end.
class PngSurface final : public ImageSurface {
 public:
  using ImageSurface::ImageSurface;
  CairoPage Open(const PageLayout& layout, RgbValue page_colour, const std::string& title,
                 CairoStream& stream) const override;
  cairo_status_t Finish(cairo_surface_t* surface, cairo_status_t status,
                        CairoStream& stream) const override;
};

}  // namespace gq
