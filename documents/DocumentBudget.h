// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What a document may cost, stated once. The manual page and the README give
// the same figures.
namespace gq::document_budget {

// Browsers take minutes to show a document of a few hundred thousand cells,
// and one cell per pixel of a photo gives millions; an SVG viewer is no
// quicker, and a PNG draws every glyph. Beyond this many cells the run warns.
inline constexpr std::int64_t kManyCells = 250000;

// A cell line of a typical HTML document, and an SVG's, in bytes.
inline constexpr std::int64_t kHtmlBytesPerCell = 80;
inline constexpr std::int64_t kSvgBytesPerCell = 50;

// cairo keeps a PDF's whole page in memory until the page is written. At the
// budget below, a cell of one colour takes about 60 bytes of it and a cell
// with a colour of its own about 380 (measured on 17 and 2.7 million cells;
// fewer cells take a little more each).
inline constexpr std::int64_t kPdfBytesPerCell = 64;
inline constexpr std::int64_t kPdfBytesPerColourCell = 400;
// A character of a flowing page takes about 400 bytes, in colour or not:
// each is drawn at a size and a place of its own (measured on 0.46 and 1.7
// million characters).
inline constexpr std::int64_t kPdfBytesPerFlowCharacter = 400;

// The memory a PDF's page may take; a PDF that would need more is refused
// before the run. 1 GiB, as a picture may hold beside its bitmap.
inline constexpr std::int64_t kPdfPageBytes = std::int64_t{1} << 30;

// What a cell (or, flow, a character of a flowing page) takes of the page.
inline constexpr std::int64_t PdfBytesPerCell(bool colour, bool flow = false) {
  return flow ? kPdfBytesPerFlowCharacter : colour ? kPdfBytesPerColourCell : kPdfBytesPerCell;
}

inline constexpr std::int64_t PdfPageBytes(std::int64_t cells, bool colour, bool flow = false) {
  return cells * PdfBytesPerCell(colour, flow);
}

// The most cells (or characters of a flowing page) a PDF may hold.
inline constexpr std::int64_t MostPdfCells(bool colour, bool flow = false) {
  return kPdfPageBytes / PdfBytesPerCell(colour, flow);
}

}  // namespace gq::document_budget
