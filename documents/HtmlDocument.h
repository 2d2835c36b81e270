// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "documents/CellFormat.h"
#include "documents/DocumentDescription.h"
#include "documents/LineBox.h"
#include "engine/CellSink.h"
#include "engine/MosaicSettings.h"
#include "platform/TextFile.h"

namespace gq {

// Writes the mosaic document: two header lines, one line per cell, footer.
class DocumentWriter {
 public:
  explicit DocumentWriter(TextFileWriter& out) : out_(out) {}
  void WriteHeader(const MosaicSettings& s, const DocumentDescription& document);
  // A cell line, with the colour 0xRRGGBB after the size; a negative colour
  // (kOwnColour) writes none.
  // A weight above 0 is written after the size.
  void WriteCell(std::int32_t font_size, std::int64_t left, std::int64_t top,
                 std::string_view glyph, std::int32_t colour = kOwnColour,
                 std::int32_t weight = 0) {
    if (colour < 0) {
      WriteCellAs<false>(font_size, left, top, glyph, colour, weight);
    } else {
      WriteCellAs<true>(font_size, left, top, glyph, colour, weight);
    }
  }
  // WriteCell with whether the cell has a colour known at compile time.
  template <bool Coloured>
  void WriteCellAs(std::int32_t font_size, std::int64_t left, std::int64_t top,
                   std::string_view glyph, std::int32_t colour, std::int32_t weight = 0) {
    using namespace cell;
    if (glyph.size() > kMaxInlineGlyph) {
      WriteLongCell(font_size, left, top, glyph, Coloured ? colour : kOwnColour, weight);
      return;
    }
    char* start = out_.Reserve(kPrefixRoom + kMaxInlineGlyph + sizeof kCell5);
    char* p = PutPrefix<Coloured>(start, font_size, left, top, colour, weight);
    if (glyph.size() == 1) {
      *p++ = glyph[0];
    } else {
      std::memcpy(p, glyph.data(), glyph.size());
      p += glyph.size();
    }
    p = Put(p, kCell5);
    out_.Commit(static_cast<std::size_t>(p - start));
  }
  // The cell of a classic run: one byte.
  template <bool Coloured>
  void WriteByteCell(std::int32_t font_size, std::int64_t left, std::int64_t top, char glyph,
                     std::int32_t colour, std::int32_t weight = 0) {
    using namespace cell;
    char* start = out_.Reserve(kPrefixRoom + 1 + sizeof kCell5);
    char* p = PutPrefix<Coloured>(start, font_size, left, top, colour, weight);
    *p++ = glyph;
    p = Put(p, kCell5);
    out_.Commit(static_cast<std::size_t>(p - start));
  }
  void WriteFooter();

 private:
  // A glyph of up to this many bytes is copied into the reserved room.
  static constexpr std::size_t kMaxInlineGlyph = 64;
  // The pieces up to the glyph (sizeof counts each piece's terminating
  // zero, which is never written), the three numbers and the colour.
  static constexpr std::size_t kPrefixRoom =
      sizeof cell::kCell1 + sizeof cell::kColour1 + 6 + sizeof cell::kColour2 +
      sizeof cell::kCell3 + sizeof cell::kCell4 + sizeof cell::kWeight + 4 * cell::kIntRoom;
  template <bool Coloured>
  static char* PutPrefix(char* p, std::int32_t font_size, std::int64_t left, std::int64_t top,
                         std::int32_t colour, std::int32_t weight = 0) {
    using namespace cell;
    p = Put(p, kCell1);
    p = PutInt(p, font_size);
    // The pieces after the size begin with its unit: after a weight, they
    // go on without it.
    std::size_t unit = 0;
    if (weight > 0) {
      p = Put(p, kWeight);
      p = PutInt(p, weight);
      unit = 2;
    }
    if constexpr (Coloured) {
      p = PutFrom(p, kColour1, unit);
      p = PutHexColour(p, colour);
      p = Put(p, kColour2);
    } else {
      (void)colour;
      p = PutFrom(p, kCell2, unit);
    }
    p = PutInt(p, left);
    p = Put(p, kCell3);
    p = PutInt(p, top);
    return Put(p, kCell4);
  }
  // A negative colour writes none.
  void WriteLongCell(std::int32_t font_size, std::int64_t left, std::int64_t top,
                     std::string_view glyph, std::int32_t colour, std::int32_t weight);

  TextFileWriter& out_;
};

// The HTML document as a cell sink: the file at the path is created (or
// emptied) by Begin and written as DocumentWriter formats it. The cells of a
// Unicode run are UTF-8 with & < > as character references; the classic
// document keeps every byte of its cells as it is, and writes its font name
// in their code page.
class HtmlDocument final : public CellSink {
 public:
  HtmlDocument(std::string path, const DocumentDescription& document);
  // Writes no file: counts the bytes of the document as a file would hold
  // them (Bytes).
  explicit HtmlDocument(const DocumentDescription& document);
  ~HtmlDocument() override;
  // The bytes written so far, or counted.
  std::int64_t Bytes() const { return out_.Written(); }
  void Begin(const MosaicSettings& settings) override;
  // One cell line per cell. A run in blocks at their whole pixels; a run on
  // a baseline at each cell's left edge and the top of the block that puts
  // its baseline on the run's, with fractions of a pixel, in the blocks of
  // the document's font (fontconfig's choice).
  void PutRun(const CellRun& run) override {
    if (run.baseline) {
      PutOnBaseline(*run.baseline, run.cells);
    } else if (unicode_) {
      for (const Cell& cell : run.cells) PutUtf8(cell);
    } else if (weighted_) {
      for (const Cell& cell : run.cells) {
        writer_.WriteCell(cell.font_size, static_cast<std::int64_t>(cell.left),
                          static_cast<std::int64_t>(cell.top), cell.glyph, cell.colour,
                          cell.weight);
      }
    } else if (colour_) {
      for (const Cell& cell : run.cells) PutCp1252<true>(cell);
    } else {
      for (const Cell& cell : run.cells) PutCp1252<false>(cell);
    }
  }
  void End() override;
  void Abandon() noexcept override { out_.CloseQuietly(); }

 private:
  // A cell in its block, whose corner is in whole pixels.
  template <bool Coloured>
  void PutCp1252(const Cell& cell) {
    const auto left = static_cast<std::int64_t>(cell.left);
    const auto top = static_cast<std::int64_t>(cell.top);
    if (cell.glyph.size() == 1) {
      writer_.WriteByteCell<Coloured>(cell.font_size, left, top, cell.glyph[0], cell.colour);
    } else {
      writer_.WriteCellAs<Coloured>(cell.font_size, left, top, cell.glyph, cell.colour);
    }
  }
  void PutUtf8(const Cell& cell);
  void PutOnBaseline(double baseline, std::span<const Cell> cells);

  std::string path_;
  bool counting_ = false;
  DocumentDescription document_;
  TextFileWriter out_;
  DocumentWriter writer_;
  bool unicode_ = false;
  bool colour_ = false;
  bool weighted_ = false;
  std::string escaped_;
  // For runs on a baseline: the metrics of the font, found at the first.
  std::optional<FontMetrics> flow_metrics_;
  std::string line_;
};

// A number with up to the given decimals, without trailing zeros (and 0,
// not -0).
std::string ShortDecimal(double value, int decimals);

// A position of a flowing run's cell line: up to three decimals.
inline std::string FlowNumber(double value) { return ShortDecimal(value, 3); }

// The first header line: document type and the start of the title; for a
// Unicode run with the character set between <head> and <title>.
std::string_view HeaderLine1(bool unicode = false);
// The second header line: the rest of the title, echoing the settings as
// typed, and the opening of the body with the font and the colours; in the
// code page of the cells for a classic run, in UTF-8 for a Unicode run.
std::string HeaderLine2(const MosaicSettings& s, const DocumentDescription& document);

// The font name for the title: & < > " as character references.
std::string EscapeHtml(std::string_view text);
// The font name inside the single-quoted font family of the style
// attribute: ' and \ escaped for CSS, then & < > " as character references.
std::string EscapeCssString(std::string_view text);

}  // namespace gq
