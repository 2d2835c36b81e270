// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "documents/DocumentSink.h"
#include "documents/PageSetup.h"
#include "engine/CellSink.h"

namespace gq {

// The mosaic drawn with cairo: a PDF of one page, its glyphs kept as text in
// embedded subsets of the fonts, or a PNG picture on white. Both draw every
// cell's glyphs where a browser places them in the HTML document, in the
// font fontconfig finds (Pango falls back to other fonts for characters the
// font lacks). The file is written through the platform's writer, so that a
// failed write raises EInOutError; cairo's status is checked once, when the
// surface is finished.
class CairoDocument final : public CellSink {
 public:
  enum class Kind { Pdf, Png };
  CairoDocument(std::string path, Kind kind, const DocumentDescription& document,
                WarningHandler warning);
  ~CairoDocument() override;
  void Begin(const MosaicSettings& settings) override;
  void Grid(std::int32_t columns, std::int32_t rows) override;
  void PutRow(std::span<const Cell> cells) override;
  void End() override;
  void Abandon() noexcept override;

  // The largest PNG drawn: cairo's limit per side, and 1 GiB of pixels.
  static constexpr std::int64_t kMaxPngSide = 32767;
  static constexpr std::int64_t kMaxPngPixels = std::int64_t{1} << 28;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gq
