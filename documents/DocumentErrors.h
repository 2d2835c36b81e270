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
}  // namespace msg

}  // namespace gq
