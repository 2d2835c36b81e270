// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Exceptions.h"

namespace gq {

// A document that cannot be drawn (no font, a drawing error, a picture too
// large); failed writes are EInOutError as for the HTML document.
class EDocumentError : public Exception {
 public:
  using Exception::Exception;
};

namespace msg {
inline constexpr const char* kNoFont = "Keine Schrift gefunden";
inline constexpr const char* kPageOnHtml =
    "Ein HTML-Dokument hat seine eigene Seite; eine Seitengröße gilt nur für SVG, PDF und PNG";
inline constexpr const char* kPosterNotPdf =
    "Ein Plakat aus mehreren Blättern gibt es nur als PDF-Dokument, eine Seite je Blatt";
inline constexpr const char* kDrawError = "Fehler beim Zeichnen: %s";
inline constexpr const char* kImageTooLarge =
    "Das Bild wäre %s × %s Pixel groß; möglich sind höchstens %s Pixel je Seite und %s Pixel "
    "insgesamt";
inline constexpr const char* kSizeTooLarge =
    "a font size of %s pixels is larger than a PDF or PNG document draws (%s at most); a smaller "
    "--max-size, --base-extra or --random-extra keeps the sizes within it";
inline constexpr const char* kPdfPageTooLarge =
    "the PDF page would be %s × %s inches, larger than PDF viewers show (200 inches a side); "
    "--page SIZE scales the mosaic onto a sheet";
}  // namespace msg

}  // namespace gq
