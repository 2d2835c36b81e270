// SPDX-License-Identifier: MIT
#include "documents/CairoDocument.h"

#include <algorithm>
#include <utility>

#include "documents/CairoDrawing.h"
#include "documents/CairoSurface.h"
#include "documents/DocumentErrors.h"
#include "documents/FlowShaper.h"
#include "documents/GlyphShapes.h"
#include "engine/SizeRule.h"

namespace gq {

namespace {

// Refuses settings whose largest cell is larger than the drawing draws,
// before the file is touched.
void RefuseTooLargeSizes(const MosaicSettings& s) {
  // The largest emitted cell over every value 0 to 255, skipping sizes in error; random extra can
  // add up to RandomExtra - 1, so a largest of 40 with RandomExtra 5 is checked as 44.
  std::int64_t largest = 0;
  for (int v = 0; v < 256; ++v) {
    const CellSize cell = ComputeCellSize(v, s.Levels, s.MinSize, s.MaxSize, s.BaseExtra);
    if (cell.error == CellSize::Error::None && cell.emits) {
      largest = std::max<std::int64_t>(largest, cell.size);
    }
  }
  // With no emitting cell, largest stays 0 and nothing is added.
  if (largest > 0 && s.RandomExtra > 1) largest += s.RandomExtra - 1;
  if (largest > kMaxDrawnSize) {
    throw EDocumentError(
        Format(msg::kSizeTooLarge, {std::to_string(largest), std::to_string(kMaxDrawnSize)}));
  }
}

}  // namespace

CairoDocument::CairoDocument(std::string path, std::unique_ptr<const CairoSurface> surface,
                             const DocumentDescription& document, WarningHandler warning)
    : surface_(std::move(surface)),
      document_(document),
      page_(PageOptionsOf(document)),
      warning_(std::move(warning)),
      stream_(std::make_unique<CairoStream>(std::move(path))) {}

CairoDocument::CairoDocument(std::unique_ptr<const ImageSurface> surface,
                             const DocumentDescription& document)
    : CairoDocument(std::string(), std::move(surface), document, WarningHandler{}) {
  // kept_ aliases the owned surface, known to be an ImageSurface by this constructor, and marks
  // the document as held in memory with an empty path.
  kept_ = static_cast<const ImageSurface*>(surface_.get());
}

// Destruction abandons the stream and drops any drawing, whether or not End ran.
CairoDocument::~CairoDocument() { Abandon(); }

void CairoDocument::Begin(const MosaicSettings& settings) {
  // What is left of an earlier document goes without a write.
  stream_->Stop();
  drawing_.reset();
  image_ = DrawnImage{};
  // The refusal comes before the stream opens, so an oversized setting leaves the file untouched;
  // kept documents skip it, as Put limits each cell to kMaxDrawnSize.
  if (!kept_) RefuseTooLargeSizes(settings);
  setup_.emplace(settings, document_, warning_);
  // Shapes follow this run's font; the shaper depends on the setup too, so it is dropped and
  // rebuilt by PutRun when first needed.
  shapes_ = std::make_unique<GlyphShapes>(setup_->font.family);
  shaper_.reset();
  stream_->Open();
  surface_->Begin(*stream_);
}

void CairoDocument::Page(const RunPage& page) {
  // A flowing page keeps its own pixel size, at least 1 each way (width 0, height 300 gives 1 by
  // 300); otherwise the setup sizes it from columns and rows.
  Draw(page.flow ? PagePixels{std::max<std::int64_t>(page.width, 1),
                              std::max<std::int64_t>(page.height, 1)}
                 : setup_->OwnPage(page.columns, page.rows));
}

void CairoDocument::Draw(const PagePixels& own) {
  const PageLayout layout = LayOutPage(own, page_);
  // Here drawing_ stays null, so every run is dropped and Keep gives no pixels.
  if (kept_ && !ImageSizeOf(layout, kept_->Dpi()).Fits()) return;
  const DrawingColours colours{document_.Background.value_or(0xFFFFFF),
                               document_.Foreground.value_or(0x000000)};
  drawing_ =
      std::make_unique<CairoDrawing>(*surface_, *stream_, *setup_, *shapes_, own, layout, colours);
}

void CairoDocument::PutRun(const CellRun& run) {
  // No drawing: no page yet, or a kept page too large to draw.
  if (!drawing_) return;
  if (!run.baseline) {
    for (const Cell& cell : run.cells) drawing_->Put(cell);
    return;
  }
  // A run on a baseline is laid out again to be drawn, in the drawing's own
  // font.
  if (!shaper_) {
    shaper_ = std::make_unique<FlowShaper>(setup_->font.family, setup_->font.metrics, setup_->text);
  }
  drawing_->PutRun(*run.baseline, run.cells, *shaper_);
}

void CairoDocument::PutShaped(const CellRun& run, const FlowShaper& shaped) {
  if (!drawing_) return;
  // The shaped line is used only where the shaper returns one for these cells; otherwise the run
  // is laid out again.
  double origin = 0;
  if (run.baseline) {
    if (PangoLayoutLine* line = shaped.ShapedLine(run.cells, origin)) {
      drawing_->PutLine(*run.baseline, origin, line);
      return;
    }
  }
  PutRun(run);
}

void CairoDocument::End() {
  if (kept_) {
    Keep();
    return;
  }
  // A document ended without a page still gets a default one, and cairo's status from Finish goes
  // to Close.
  if (!drawing_) Page(RunPage{});
  const cairo_status_t status = drawing_->Finish();
  drawing_.reset();
  stream_->Close(status);
}

// The drawing finished and kept with its surface; nothing when the page
// was not drawn.
void CairoDocument::Keep() {
  if (!drawing_) return;
  const cairo_status_t status = drawing_->Finish();
  // Nothing is streamed when kept, so a cairo failure is raised here.
  if (status != CAIRO_STATUS_SUCCESS) RaiseCairoError(status);
  cairo_surface_t* surface = drawing_->Surface();
  // The pixels keep their surface.
  cairo_surface_reference(surface);
  image_ =
      DrawnImage{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                 cairo_image_surface_get_stride(surface),
                 std::shared_ptr<const unsigned char>(
                     cairo_image_surface_get_data(surface),
                     [surface](const unsigned char*) { cairo_surface_destroy(surface); })};
  drawing_.reset();
}

// A second call without a new drawing gets an image without pixels.
DrawnImage CairoDocument::TakeImage() { return std::exchange(image_, DrawnImage{}); }

void CairoDocument::Abandon() noexcept {
  stream_->Abandon();
  drawing_.reset();
}

std::unique_ptr<CellSink> MakePdfDocument(std::string path, const DocumentDescription& document,
                                          WarningHandler warning) {
  std::unique_ptr<const CairoSurface> surface;
  // A poster needs a page size; without one the document is a single-page PDF.
  if (document.Poster && document.Page) {
    surface = std::make_unique<PosterSurface>(
        *document.Page, document.MarginPt.value_or(kDefaultMarginPt),
        document.OverlapPt.value_or(kDefaultOverlapPt), warning);
  } else {
    surface = std::make_unique<PdfSurface>();
  }
  return std::make_unique<CairoDocument>(std::move(path), std::move(surface), document,
                                         std::move(warning));
}

std::unique_ptr<CellSink> MakePngDocument(std::string path, const DocumentDescription& document,
                                          WarningHandler warning) {
  return std::make_unique<CairoDocument>(
      std::move(path), std::make_unique<PngSurface>(DpiOf(document)), document, std::move(warning));
}

std::unique_ptr<CairoDocument> MakeKeptPngDocument(const DocumentDescription& document,
                                                   PixelStore* store) {
  return std::make_unique<CairoDocument>(std::make_unique<ImageSurface>(DpiOf(document), store),
                                         document);
}

}  // namespace gq
