// SPDX-License-Identifier: MIT
// What a document is, apart from the run that fills it: its file and
// format, its font, its page and its colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "documents/PageColours.h"
#include "documents/PageSetup.h"

namespace gq {

inline constexpr const char* kOutputFileName = "output.htm";

enum class DocumentFormat { Html, Svg, Pdf, Png };

// "html", "svg", "pdf" or "png".
std::optional<DocumentFormat> ParseDocumentFormat(std::string_view name);
const char* FormatName(DocumentFormat format);
// The format a path's extension names (any case): .svg, .pdf, .png; HTML
// for .htm, .html and every other name, as the program always wrote.
DocumentFormat FormatForPath(std::string_view path);

inline constexpr int kScreenDpi = 96;
inline constexpr int kPrintDpi = 300;
inline constexpr int kMaxDpi = 9600;
inline constexpr double kDefaultMarginPt = 10 * kPtPerMm;
inline constexpr double kDefaultOverlapPt = 10 * kPtPerMm;
// A poster is cut into at most this many sheets.
inline constexpr std::int64_t kMaxPosterSheets = 1000;

// Strings are UTF-8; a classic HTML document writes the font name in the
// code page of its cells.
struct DocumentDescription {
  std::string Path = kOutputFileName;
  DocumentFormat Format = DocumentFormat::Html;
  std::string FontName = "Verdana";
  // The sheet the mosaic is scaled onto (SVG, PDF, PNG); none: the HTML
  // document's own page. Margin and orientation apply to a sheet only.
  std::optional<PageSize> Page;
  std::optional<double> MarginPt;   // none: 10 mm
  std::optional<Orientation> Turn;  // none: auto
  // A PDF poster of this size, laid out as Page would be (with the margin and
  // orientation) and cut into sheets of Page, one page each, that overlap by
  // OverlapPt (none: 10 mm); each sheet keeps the margin for its marks.
  std::optional<PageSize> Poster;
  std::optional<double> OverlapPt;
  // Pixels per inch of a PNG; none: 96 without a sheet, 300 with one.
  std::optional<int> Dpi;
  // The colours of the page and of the letters; none keeps the document's
  // own (white and black). A cell's own colour wins over the letters'.
  std::optional<RgbValue> Background;
  std::optional<RgbValue> Foreground;
};

// The sheet the mosaic is laid out on (a poster's own size), the margin and
// the orientation, with their defaults in place.
PageOptions PageOptionsOf(const DocumentDescription& document);
// The pixels per inch of a PNG.
int DpiOf(const DocumentDescription& document);

// What makes a description one that no document can follow, the first
// found in this order.
enum class DocumentProblem {
  None,
  PosterNotPdf,       // a poster in any format but PDF
  PosterWithoutPage,  // a poster, but no sheet to cut it into
  OverlapWithoutPoster,
  PageOnHtml,  // a sheet for an HTML document
  MarginOnHtml,
  OrientationOnHtml,
  MarginWithoutPage,  // a margin, or an orientation, but no sheet
  OrientationWithoutPage,
  DpiNotPng,        // pixels per inch for anything but a PNG
  DpiOutOfRange,    // outside 1 to kMaxDpi
  NoRoom,           // the margins leave nothing of the sheet (or of the poster)
  OverlapTooLarge,  // more than half of the sheet inside its margins
  TooManySheets,    // more than kMaxPosterSheets
};
DocumentProblem CheckDocument(const DocumentDescription& document);

// The title of a document (UTF-8): the settings as typed and the font.
struct MosaicSettings;
std::string DocumentTitle(const MosaicSettings& settings, const DocumentDescription& document);

}  // namespace gq
