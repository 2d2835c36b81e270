// SPDX-License-Identifier: MIT
#include "documents/CairoSurface.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "documents/DocumentErrors.h"
#include "glyphquilt/Version.h"
#include "platform/CodePage.h"

namespace gq {

namespace {

// From the sheet's points to the own page's pixels.
void ToOwnPage(cairo_t* cr, const PageLayout& layout) {
  cairo_translate(cr, layout.left_pt, layout.top_pt);
  cairo_scale(cr, layout.scale, layout.scale);
}

// The date the PDF gives as made and changed, as ISO 8601 in UTC: the
// moment SOURCE_DATE_EPOCH names, or else a fixed one, so that the same run
// writes the same bytes (cairo would write the clock's time).
std::string PdfDate() {
  std::int64_t seconds = 0;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(epoch, &end, 10);
    // Up to the end of the year 9999, the last a PDF date can hold.
    if (errno == 0 && end != epoch && *end == '\0' && value >= 0 && value <= 253402300799LL) {
      seconds = value;
    }
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// PDF viewers show a page of up to 200 inches a side.
constexpr double kMaxPdfSidePt = 200 * kPtPerInch;

void RefuseTooLargePage(const PageLayout& layout) {
  if (layout.width_pt <= kMaxPdfSidePt && layout.height_pt <= kMaxPdfSidePt) return;
  const auto inches = [](double pt) {
    return std::to_string(static_cast<std::int64_t>(std::ceil(pt / kPtPerInch)));
  };
  throw EDocumentError(
      Format(msg::kPdfPageTooLarge, {inches(layout.width_pt), inches(layout.height_pt)}));
}

}  // namespace

void SetSourceColour(cairo_t* cr, RgbValue c) {
  cairo_set_source_rgb(cr, (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

void RaiseCairoError(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  throw EDocumentError(Format(msg::kDrawError, {cairo_status_to_string(status)}));
}

cairo_status_t CairoStream::Write(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<CairoStream*>(closure);
  if (self->stopped_ || self->write_error_) return CAIRO_STATUS_WRITE_ERROR;
  try {
    self->out_.Write(std::string_view(reinterpret_cast<const char*>(data), length));
  } catch (...) {
    self->write_error_ = std::current_exception();
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

void CairoStream::Close(cairo_status_t status) {
  if (write_error_) std::rethrow_exception(write_error_);
  if (status != CAIRO_STATUS_SUCCESS) RaiseCairoError(status);
  out_.Close();
}

namespace {

// A PDF written into the stream, with the title, the program and the date.
CairoSurfacePtr CreatePdf(CairoStream& stream, double width_pt, double height_pt,
                          const std::string& title) {
  CairoSurfacePtr pdf(
      cairo_pdf_surface_create_for_stream(&CairoStream::Write, &stream, width_pt, height_pt));
  const std::string creator = std::string("Glyphquilt Generator ") + kProgramVersion;
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATOR, creator.c_str());
  const std::string date = PdfDate();
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
  return pdf;
}

}  // namespace

CairoPage PdfSurface::Open(const PageLayout& layout, RgbValue page_colour, const std::string& title,
                           CairoStream& stream) const {
  RefuseTooLargePage(layout);
  stream.Create();
  CairoPage page;
  page.surface = CreatePdf(stream, layout.width_pt, layout.height_pt, title);
  page.cr.reset(cairo_create(page.surface.get()));
  ToOwnPage(page.cr.get(), layout);
  // The page's colour first: cairo's PDF surface adds the extents of every
  // operation to one region before it writes the page, which costs as much
  // as the region has rectangles unless the first operation already covers
  // them all.
  SetSourceColour(page.cr.get(), page_colour);
  cairo_paint(page.cr.get());
  return page;
}

void PdfSurface::Show(cairo_t* cr, const GlyphBatch& batch) const {
  cairo_show_text_glyphs(cr, batch.utf8.data(), static_cast<int>(batch.utf8.size()),
                         batch.glyphs.data(), static_cast<int>(batch.glyphs.size()),
                         batch.clusters.data(), static_cast<int>(batch.clusters.size()),
                         cairo_text_cluster_flags_t{});
}

cairo_status_t PdfSurface::Finish(cairo_surface_t* surface, cairo_status_t status,
                                  CairoStream&) const {
  cairo_surface_finish(surface);
  return status;
}

namespace {

using Box = PosterSurface::Box;

// True when the boxes share more than an edge.
bool Overlap(const Box& a, const Box& b) {
  return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

Box Grown(const Box& box, double by) {
  return {box.x1 - by, box.y1 - by, box.x2 + by, box.y2 + by};
}

// True when the glyphs of some cell of the batch ink the box. A tile is
// shown every cell within reach of it, and those near its edge may ink
// nothing of it.
bool InksInto(cairo_scaled_font_t* font, const GlyphBatch& batch, const Box& box) {
  std::size_t glyph = 0;
  for (const cairo_text_cluster_t& cluster : batch.clusters) {
    const auto glyphs = static_cast<std::size_t>(cluster.num_glyphs);
    if (glyphs > 0) {
      const cairo_glyph_t* first = &batch.glyphs[glyph];
      cairo_text_extents_t ink;
      cairo_scaled_font_glyph_extents(font, first, static_cast<int>(glyphs), &ink);
      // The extents start from the first glyph's origin.
      const Box inked{first->x + ink.x_bearing, first->y + ink.y_bearing,
                      first->x + ink.x_bearing + ink.width, first->y + ink.y_bearing + ink.height};
      if (ink.width > 0 && ink.height > 0 && Overlap(inked, box)) return true;
    }
    glyph += glyphs;
  }
  return false;
}

// The cells of the batch whose first glyph lies in the box (x1, y1) to
// (x2, y2), with their text; false when that is none of them.
bool CellsWithin(const GlyphBatch& batch, const Box& box, GlyphBatch& within) {
  within.Clear();
  std::size_t glyph = 0, byte = 0;
  for (const cairo_text_cluster_t& cluster : batch.clusters) {
    const auto glyphs = static_cast<std::size_t>(cluster.num_glyphs);
    const auto bytes = static_cast<std::size_t>(cluster.num_bytes);
    const cairo_glyph_t* first = glyphs > 0 ? &batch.glyphs[glyph] : nullptr;
    if (first && first->x >= box.x1 && first->x <= box.x2 && first->y >= box.y1 &&
        first->y <= box.y2) {
      within.glyphs.insert(within.glyphs.end(), batch.glyphs.begin() + std::ptrdiff_t(glyph),
                           batch.glyphs.begin() + std::ptrdiff_t(glyph + glyphs));
      within.clusters.push_back(cluster);
      within.utf8.append(batch.utf8, byte, bytes);
    }
    glyph += glyphs;
    byte += bytes;
  }
  return !within.glyphs.empty();
}

}  // namespace

CairoPage PosterSurface::Open(const PageLayout& layout, RgbValue page_colour,
                              const std::string& title, CairoStream&) const {
  title_ = title;
  layout_ = layout;
  cut_ = CutPoster(layout.width_pt, layout.height_pt, sheet_, margin_pt_, overlap_pt_);
  tiles_.clear();
  clip_.reset();
  for (int row = 0; row < cut_.rows; ++row) {
    for (int column = 0; column < cut_.columns; ++column) {
      const double left = cut_.TileLeft(column), top = cut_.TileTop(row);
      Tile& tile = tiles_.emplace_back();
      // The tiles of the last column and row end with the poster.
      tile.part = {left, top, std::min(cut_.TileWidth(), layout.width_pt - left),
                   std::min(cut_.TileHeight(), layout.height_pt - top)};
      tile.own = {(tile.part.x - layout.left_pt) / layout.scale,
                  (tile.part.y - layout.top_pt) / layout.scale,
                  (tile.part.x + tile.part.width - layout.left_pt) / layout.scale,
                  (tile.part.y + tile.part.height - layout.top_pt) / layout.scale};
      // With alpha: cairo fills a recording without it in black first, which
      // shows through the anti-aliased edge of the sheet's clip.
      tile.surface.reset(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &tile.part));
      tile.cr.reset(cairo_create(tile.surface.get()));
      ToOwnPage(tile.cr.get(), layout);
      SetSourceColour(tile.cr.get(), page_colour);
      cairo_paint(tile.cr.get());
    }
  }
  // The drawing's own context only carries the state of the glyphs shown:
  // its surface of the poster's size records nothing.
  CairoPage page;
  const cairo_rectangle_t poster{0, 0, layout.width_pt, layout.height_pt};
  page.surface.reset(cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &poster));
  page.cr.reset(cairo_create(page.surface.get()));
  ToOwnPage(page.cr.get(), layout);
  return page;
}

void CairoSurface::Clip(cairo_t* cr, double width, double height) const {
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
}

void CairoSurface::ShowLine(cairo_t* cr, PangoLayoutLine* line, double x, double baseline) const {
  cairo_move_to(cr, x, baseline);
  pango_cairo_show_layout_line(cr, line);
}

void PosterSurface::Clip(cairo_t*, double width, double height) const {
  for (Tile& tile : tiles_) CairoSurface::Clip(tile.cr.get(), width, height);
  clip_ = Box{0, 0, width, height};
}

Box PosterSurface::Shown(const Tile& tile) const {
  if (!clip_) return tile.own;
  return {std::max(tile.own.x1, clip_->x1), std::max(tile.own.y1, clip_->y1),
          std::min(tile.own.x2, clip_->x2), std::min(tile.own.y2, clip_->y2)};
}

void PosterSurface::Show(cairo_t* cr, const GlyphBatch& batch) const {
  cairo_pattern_t* source = cairo_get_source(cr);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  // A tile takes the cells that may reach into it: those whose first glyph
  // lies within two font sizes of it, wider than any glyph of the font.
  cairo_matrix_t size;
  cairo_scaled_font_get_font_matrix(font, &size);
  const double reach = 2 * std::max(std::abs(size.xx), std::abs(size.yy));
  GlyphBatch within;
  for (Tile& tile : tiles_) {
    if (!CellsWithin(batch, Grown(tile.own, reach), within)) continue;
    cairo_set_source(tile.cr.get(), source);
    cairo_set_scaled_font(tile.cr.get(), font);
    cairo_show_text_glyphs(tile.cr.get(), within.utf8.data(), static_cast<int>(within.utf8.size()),
                           within.glyphs.data(), static_cast<int>(within.glyphs.size()),
                           within.clusters.data(), static_cast<int>(within.clusters.size()),
                           cairo_text_cluster_flags_t{});
    if (!tile.holds) tile.holds = InksInto(font, within, Shown(tile));
  }
}

void PosterSurface::ShowLine(cairo_t* cr, PangoLayoutLine* line, double x, double baseline) const {
  PangoRectangle ink;
  pango_layout_line_get_extents(line, &ink, nullptr);
  if (ink.width <= 0 || ink.height <= 0) return;
  const Box inked{x + ink.x / double(PANGO_SCALE), baseline + ink.y / double(PANGO_SCALE),
                  x + (ink.x + ink.width) / double(PANGO_SCALE),
                  baseline + (ink.y + ink.height) / double(PANGO_SCALE)};
  // A pixel more for the anti-aliased edge of the glyphs.
  const Box drawn = Grown(inked, 1);
  cairo_pattern_t* source = cairo_get_source(cr);
  const int columns = cut_.columns;
  for (int row = 0; row < cut_.rows; ++row) {
    const Box& row_own = tiles_[std::size_t(row) * std::size_t(columns)].own;
    if (drawn.y2 <= row_own.y1 || row_own.y2 <= drawn.y1) continue;
    for (int column = 0; column < columns; ++column) {
      Tile& tile = tiles_[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
      if (!Overlap(drawn, tile.own)) continue;
      cairo_set_source(tile.cr.get(), source);
      cairo_move_to(tile.cr.get(), x, baseline);
      pango_cairo_show_layout_line(tile.cr.get(), line);
      if (!tile.holds) tile.holds = Overlap(inked, Shown(tile));
    }
  }
}

namespace {

// Where a sheet goes in the grid of sheets: "row 3, column 1".
std::string SheetPlace(int row, int column) {
  return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

}  // namespace

std::string SheetLabel(const PosterCut& cut, int row, int column) {
  return SheetPlace(row, column) + " of " + std::to_string(cut.rows) + " \xC3\x97 " +
         std::to_string(cut.columns);
}

namespace {

// Thin marks in the margin at the four corners of the tile, along its edges
// and clear of it: where a sheet is cut to lie over its neighbour.
void DrawCutMarks(cairo_t* cr, const PosterCut& cut) {
  const double m = cut.margin_pt;
  const double gap = std::min(0.2 * m, 2 * kPtPerMm);
  const double length = std::min(0.6 * m, 6 * kPtPerMm);
  const double x[] = {m, m + cut.TileWidth()};
  const double y[] = {m, m + cut.TileHeight()};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      // Away from the tile: left of its left edge, above its top edge.
      const double x_out = i == 0 ? -1 : 1;
      const double y_out = j == 0 ? -1 : 1;
      // Along the horizontal edge beyond the corner, and along the vertical one.
      cairo_move_to(cr, x[i] + x_out * gap, y[j]);
      cairo_rel_line_to(cr, x_out * length, 0);
      cairo_move_to(cr, x[i], y[j] + y_out * gap);
      cairo_rel_line_to(cr, 0, y_out * length);
    }
  }
  cairo_set_line_width(cr, 0.25);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_stroke(cr);
}

// The label centred in the margin below the tile, in a size the margin takes.
void DrawLabel(cairo_t* cr, const PosterCut& cut, const std::string& label) {
  const double m = cut.margin_pt;
  const double size = std::min(7.0, 0.5 * m);
  GObjectPtr<PangoLayout> layout(pango_cairo_create_layout(cr));
  FontDescriptionPtr font(pango_font_description_from_string("Sans"));
  pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());
  pango_layout_set_text(layout.get(), label.c_str(), static_cast<int>(label.size()));
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  const double width = logical.width / double(PANGO_SCALE);
  const double height = logical.height / double(PANGO_SCALE);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, m + (cut.TileWidth() - width) / 2, m + cut.TileHeight() + (m - height) / 2);
  pango_cairo_show_layout(cr, layout.get());
}

// The warning of the sheets left out, by their places; none when no sheet
// holds a cell and only the first one is written.
std::string PosterWarning(const std::vector<std::string>& left_out, bool none) {
  const std::string count = std::to_string(left_out.size());
  if (none) {
    return "poster: no sheet holds a cell; only the first of its " +
           std::to_string(left_out.size() + 1) + " sheets (row 1, column 1) is written";
  }
  std::string places;
  for (const std::string& place : left_out) places += (places.empty() ? "" : "; ") + place;
  return "poster: left out " + count +
         (left_out.size() == 1 ? " sheet that holds no cell: " : " sheets that hold no cell: ") +
         places;
}

}  // namespace

cairo_status_t PosterSurface::Finish(cairo_surface_t*, cairo_status_t status,
                                     CairoStream& stream) const {
  for (Tile& tile : tiles_) {
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(tile.cr.get());
    tile.cr.reset();
  }
  if (status != CAIRO_STATUS_SUCCESS) return status;
  // The sheets that hold a cell; without any, the first one.
  std::vector<bool> written(tiles_.size());
  for (std::size_t i = 0; i < tiles_.size(); ++i) written[i] = tiles_[i].holds;
  const bool none = std::find(written.begin(), written.end(), true) == written.end();
  if (none) written[0] = true;
  const CairoSurfacePtr pdf = CreatePdf(stream, cut_.sheet_width_pt, cut_.sheet_height_pt, title_);
  const CairoPtr cr(cairo_create(pdf.get()));
  // Marks and labels need a margin to stand in.
  const bool marked = cut_.margin_pt >= 3;
  std::vector<std::string> left_out;
  for (int row = 0; row < cut_.rows; ++row) {
    for (int column = 0; column < cut_.columns; ++column) {
      const std::size_t index = std::size_t(row) * std::size_t(cut_.columns) + std::size_t(column);
      Tile& tile = tiles_[index];
      if (!written[index]) {
        left_out.push_back(SheetPlace(row, column));
        tile.surface.reset();
        continue;
      }
      cairo_save(cr.get());
      cairo_rectangle(cr.get(), cut_.margin_pt, cut_.margin_pt, tile.part.width, tile.part.height);
      cairo_clip(cr.get());
      cairo_set_source_surface(cr.get(), tile.surface.get(), cut_.margin_pt - tile.part.x,
                               cut_.margin_pt - tile.part.y);
      cairo_paint(cr.get());
      cairo_restore(cr.get());
      if (marked) {
        DrawCutMarks(cr.get(), cut_);
        DrawLabel(cr.get(), cut_, SheetLabel(cut_, row, column));
      }
      cairo_show_page(cr.get());
      // The page is written; its recording is no longer needed.
      tile.surface.reset();
    }
  }
  status = cairo_status(cr.get());
  cairo_surface_finish(pdf.get());
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(pdf.get());
  if (status == CAIRO_STATUS_SUCCESS && warning_ && !left_out.empty()) {
    warning_(PosterWarning(left_out, none));
  }
  return status;
}

ImageSize ImageSizeOf(const PageLayout& layout, int dpi) {
  const double per_pt = dpi / kPtPerInch;
  const auto side = [&](double pt) {
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(pt * per_pt - 1e-6)));
  };
  return {side(layout.width_pt), side(layout.height_pt)};
}

namespace {

void RefuseTooLarge(const ImageSize& size) {
  if (!size.Fits()) {
    throw EDocumentError(Format(msg::kImageTooLarge,
                                {std::to_string(size.width), std::to_string(size.height),
                                 std::to_string(kMaxImageSide), std::to_string(kMaxImagePixels)}));
  }
}

// An RGB picture of the size in the page's colour, drawing the own page's
// pixels where the layout puts them.
CairoPage OpenImage(const ImageSize& size, const PageLayout& layout, RgbValue page_colour, int dpi,
                    PixelStore* store) {
  CairoPage page;
  const auto width = static_cast<int>(size.width);
  const auto height = static_cast<int>(size.height);
  if (store) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    auto pixels = std::make_unique<std::shared_ptr<unsigned char>>(
        store->Take(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)));
    page.surface.reset(cairo_image_surface_create_for_data(pixels->get(), CAIRO_FORMAT_RGB24, width,
                                                           height, stride));
    // The surface holds its pixels until it is gone.
    static const cairo_user_data_key_t kPixels{};
    if (cairo_surface_status(page.surface.get()) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_set_user_data(page.surface.get(), &kPixels, pixels.get(), [](void* held) {
          delete static_cast<std::shared_ptr<unsigned char>*>(held);
        }) == CAIRO_STATUS_SUCCESS) {
      pixels.release();
    }
  } else {
    page.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  }
  const cairo_status_t status = cairo_surface_status(page.surface.get());
  if (status != CAIRO_STATUS_SUCCESS) RaiseCairoError(status);
  page.cr.reset(cairo_create(page.surface.get()));
  SetSourceColour(page.cr.get(), page_colour);
  cairo_paint(page.cr.get());
  const double per_pt = dpi / kPtPerInch;
  cairo_scale(page.cr.get(), per_pt, per_pt);
  ToOwnPage(page.cr.get(), layout);
  return page;
}

}  // namespace

CairoPage ImageSurface::Open(const PageLayout& layout, RgbValue page_colour, const std::string&,
                             CairoStream&) const {
  const ImageSize size = ImageSizeOf(layout, dpi_);
  RefuseTooLarge(size);
  return OpenImage(size, layout, page_colour, dpi_, store_);
}

std::shared_ptr<unsigned char> PixelStore::Take(std::size_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [size, pixels] : kept_) {
    if (size == bytes && pixels.use_count() == 1) return pixels;
  }
  std::shared_ptr<unsigned char> pixels(new unsigned char[bytes],
                                        std::default_delete<unsigned char[]>());
  kept_.emplace_back(bytes, pixels);
  // The oldest buffers no longer held make room.
  for (auto it = kept_.begin(); kept_.size() > kKept && it != kept_.end();) {
    it = it->second.use_count() == 1 ? kept_.erase(it) : std::next(it);
  }
  return pixels;
}

void ImageSurface::Show(cairo_t* cr, const GlyphBatch& batch) const {
  cairo_show_glyphs(cr, batch.glyphs.data(), static_cast<int>(batch.glyphs.size()));
}

cairo_status_t ImageSurface::Finish(cairo_surface_t* surface, cairo_status_t status,
                                    CairoStream&) const {
  cairo_surface_flush(surface);
  return status;
}

CairoPage PngSurface::Open(const PageLayout& layout, RgbValue page_colour, const std::string& title,
                           CairoStream& stream) const {
  // The file only once the picture is known to fit.
  RefuseTooLarge(ImageSizeOf(layout, Dpi()));
  stream.Create();
  return ImageSurface::Open(layout, page_colour, title, stream);
}

namespace {

// The CRC of a PNG chunk, over its type and data.
std::uint32_t ChunkCrc(const unsigned char* bytes, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// cairo writes no resolution into a PNG: this writer passes its bytes on and
// puts a pHYs chunk of the dots per inch, in pixels per metre, right after
// the header chunk, where viewers and print dialogs look for it.
class ResolutionWriter {
 public:
  ResolutionWriter(CairoStream& stream, int dpi) : stream_(stream) {
    const auto per_metre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
    PutBigEndian(chunk_, 9);
    std::memcpy(chunk_ + 4, "pHYs", 4);
    PutBigEndian(chunk_ + 8, per_metre);
    PutBigEndian(chunk_ + 12, per_metre);
    chunk_[16] = 1;  // the unit is the metre
    PutBigEndian(chunk_ + 17, ChunkCrc(chunk_ + 4, 13));
  }

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<ResolutionWriter*>(closure);
    if (self->before_ > 0 && length > 0) {
      const unsigned int head = std::min(length, self->before_);
      const cairo_status_t status = CairoStream::Write(&self->stream_, data, head);
      if (status != CAIRO_STATUS_SUCCESS) return status;
      self->before_ -= head;
      data += head;
      length -= head;
      if (self->before_ == 0) {
        const cairo_status_t added =
            CairoStream::Write(&self->stream_, self->chunk_, sizeof self->chunk_);
        if (added != CAIRO_STATUS_SUCCESS) return added;
      }
    }
    if (length == 0) return CAIRO_STATUS_SUCCESS;
    return CairoStream::Write(&self->stream_, data, length);
  }

 private:
  CairoStream& stream_;
  // The signature (8 bytes) and the header chunk (25 bytes) come first.
  unsigned int before_ = 8 + 25;
  unsigned char chunk_[21] = {};
};

}  // namespace

cairo_status_t PngSurface::Finish(cairo_surface_t* surface, cairo_status_t status,
                                  CairoStream& stream) const {
  status = ImageSurface::Finish(surface, status, stream);
  if (status != CAIRO_STATUS_SUCCESS) return status;
  ResolutionWriter writer(stream, Dpi());
  return cairo_surface_write_to_png_stream(surface, &ResolutionWriter::Write, &writer);
}

}  // namespace gq
