// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "documents/DocumentSetup.h"
#include "documents/DocumentSink.h"
#include "documents/PageSetup.h"
#include "engine/CellSink.h"
#include "platform/TextFile.h"

namespace gq {

// The mosaic as an SVG document, written as the cells come: one <text> per
// cell at the cell's left edge and at the baseline a browser gives its
// block, in a group that carries the HTML document's font list and, on a
// sheet, the scale and offset of the page layout.

class SvgDocument final : public CellSink {
 public:
  SvgDocument(std::string path, const DocumentDescription& document, WarningHandler warning);
  ~SvgDocument() override;
  void Begin(const MosaicSettings& settings) override;
  void Page(const RunPage& page) override;
  // One <text> per cell: in its block, at the baseline a browser gives it,
  // or on the run's baseline at its left edge, as the run's measure shaped
  // it.
  void PutRun(const CellRun& run) override {
    if (run.baseline) {
      PutOnBaseline(*run.baseline, run.cells);
    } else {
      for (const Cell& cell : run.cells) Put(cell);
    }
  }
  void End() override;
  void Abandon() noexcept override { out_.CloseQuietly(); }

 private:
  void Head(const PagePixels& own);
  void Put(const Cell& cell);
  void PutOnBaseline(double baseline, std::span<const Cell> cells);
  void PutLong(const Cell& cell, std::int32_t size, std::int64_t y_halves, std::string_view text);

  std::string path_;
  DocumentDescription document_;
  PageOptions page_;
  WarningHandler warning_;
  std::optional<DocumentSetup> setup_;
  bool grid_ = false;
  TextFileWriter out_;
  std::string line_;
};

// The text of a cell for XML: & < > as references, and the control
// characters XML cannot hold (all below 32 but tab, line feed, carriage
// return) left out. The UTF-8 is expected well-formed.
std::string EscapeXmlText(std::string_view utf8);

// A number for an attribute: up to six decimals, without trailing zeros.
std::string SvgNumber(double value);

}  // namespace gq
