// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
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
  ~CairoDocument() override;
  void Begin(const MosaicSettings& settings) override;
  void Page(const RunPage& page) override;
  void PutRun(const CellRun& run) override;
  void End() override;
  void Abandon() noexcept override;

 private:
  std::unique_ptr<const CairoSurface> surface_;
  DocumentDescription document_;
  PageOptions page_;
  WarningHandler warning_;
  std::unique_ptr<CairoStream> stream_;
  std::optional<DocumentSetup> setup_;
  std::unique_ptr<GlyphShapes> shapes_;
  std::unique_ptr<FlowShaper> shaper_;
  std::unique_ptr<CairoDrawing> drawing_;

  void Draw(const PagePixels& own);
};

// The sinks of a PDF (of one page, or of a poster's sheets) and of a PNG at
// the description's pixels per inch.
std::unique_ptr<CellSink> MakePdfDocument(std::string path, const DocumentDescription& document,
                                          WarningHandler warning);
std::unique_ptr<CellSink> MakePngDocument(std::string path, const DocumentDescription& document,
                                          WarningHandler warning);

}  // namespace gq
