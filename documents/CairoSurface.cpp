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

CairoPage PdfSurface::Open(const PageLayout& layout, RgbValue page_colour, const std::string& title,
                           CairoStream& stream) const {
  RefuseTooLargePage(layout);
  stream.Create();
  CairoPage page;
  page.surface.reset(cairo_pdf_surface_create_for_stream(&CairoStream::Write, &stream,
                                                         layout.width_pt, layout.height_pt));
  const std::string creator = std::string("Glyphquilt Generator ") + kProgramVersion;
  cairo_pdf_surface_set_metadata(page.surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(page.surface.get(), CAIRO_PDF_METADATA_CREATOR, creator.c_str());
  const std::string date = PdfDate();
  cairo_pdf_surface_set_metadata(page.surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
  cairo_pdf_surface_set_metadata(page.surface.get(), CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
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
CairoPage OpenImage(const ImageSize& size, const PageLayout& layout, RgbValue page_colour,
                    int dpi) {
  CairoPage page;
  page.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(size.width),
                                                static_cast<int>(size.height)));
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
  return OpenImage(size, layout, page_colour, dpi_);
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
