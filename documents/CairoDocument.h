// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "documents/DocumentSetup.h"
#include "documents/DocumentSink.h"
#include "documents/PageSetup.h"
#include "engine/CellSink.h"

namespace gq {

class CairoDrawing;
class CairoStream;
class CairoSurface;
class FlowShaper;
class GlyphShapes;
class ImageSurface;
class PixelStore;

// A drawing in memory: rows of stride bytes, 32 bits a pixel in the
// machine's byte order, 0x??RRGGBB.
struct DrawnImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::shared_ptr<const unsigned char> pixels;
};

// The mosaic drawn with cairo on the surface of its format (a PDF of one
// page, its glyphs kept as text, or a PNG picture): every cell's glyphs where
// a browser places them in the HTML document, in the font fontconfig finds
// (Pango falls back to other fonts for characters the font lacks). The file
// is written through the platform's writer, so that a failed write raises
// EInOutError; cairo's status is checked once, when the surface is finished.
class CairoDocument final : public CellSink {
 public:
  CairoDocument(std::string path, std::unique_ptr<const CairoSurface> surface,
                const DocumentDescription& document, WarningHandler warning);
  // The document kept in memory on an image surface, for a measure that
  // reads what it drew: nothing is written, no warning given and no size
  // refused (a cell is drawn at most kMaxDrawnSize), and a page larger than
  // an image may be is left undrawn.
  CairoDocument(std::unique_ptr<const ImageSurface> surface, const DocumentDescription& document);
  ~CairoDocument() override;
  void Begin(const MosaicSettings& settings) override;
  void Page(const RunPage& page) override;
  void PutRun(const CellRun& run) override;
  void End() override;
  void Abandon() noexcept override;

  // A run of a flowing line drawn whole from the line the shaper shaped
  // last, where that line is this run; laid out again as PutRun does
  // otherwise.
  void PutShaped(const CellRun& run, const FlowShaper& shaped);
  // Kept in memory: the drawing of the last run ended, handed over once;
  // without pixels where nothing was drawn.
  DrawnImage TakeImage();

 private:
  std::unique_ptr<const CairoSurface> surface_;
  const ImageSurface* kept_ = nullptr;  // the surface, when kept in memory
  DrawnImage image_;
  DocumentDescription document_;
  PageOptions page_;
  WarningHandler warning_;
  std::unique_ptr<CairoStream> stream_;
  std::optional<DocumentSetup> setup_;
  std::unique_ptr<GlyphShapes> shapes_;
  std::unique_ptr<FlowShaper> shaper_;
  std::unique_ptr<CairoDrawing> drawing_;

  void Draw(const PagePixels& own);
  void Keep();
};

// The sinks of a PDF (of one page, or of a poster's sheets) and of a PNG at
// the description's pixels per inch.
std::unique_ptr<CellSink> MakePdfDocument(std::string path, const DocumentDescription& document,
                                          WarningHandler warning);
std::unique_ptr<CellSink> MakePngDocument(std::string path, const DocumentDescription& document,
                                          WarningHandler warning);
// The PNG document of the description kept in memory, at its pixels per
// inch; with a store, its pixels are taken from it.
std::unique_ptr<CairoDocument> MakeKeptPngDocument(const DocumentDescription& document,
                                                   PixelStore* store = nullptr);

}  // namespace gq
