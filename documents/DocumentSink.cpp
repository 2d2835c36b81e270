// SPDX-License-Identifier: MIT
#include "documents/DocumentSink.h"

#include <algorithm>

#include "engine/MosaicSettings.h"

namespace gq {

// For a poster, the layout's page is the whole poster rather than one sheet; margin and
// orientation fall back to their defaults when the description leaves them unset.
PageOptions PageOptionsOf(const DocumentDescription& d) {
  PageOptions page;
  page.page = d.Poster ? d.Poster : d.Page;
  page.margin_pt = d.MarginPt.value_or(kDefaultMarginPt);
  page.orientation = d.Turn.value_or(Orientation::Auto);
  return page;
}

// An explicit DPI wins. Otherwise a description with a page gets the print DPI and one without a
// page gets the screen DPI.
int DpiOf(const DocumentDescription& d) { return d.Dpi.value_or(d.Page ? kPrintDpi : kScreenDpi); }

namespace {

// The most sheets the poster takes, in either orientation of its own.
std::int64_t MostSheets(const DocumentDescription& d, double margin, double overlap) {
  // Needs both Poster and Page to be set; CheckDocument calls this only inside its poster branch,
  // after it has rejected a poster without a page.
  const PageSize& poster = *d.Poster;
  // The poster is cut both upright and turned, and the larger count is kept, so the sheet limit
  // holds for whichever orientation is used.
  return std::max(CutPoster(poster.width_pt, poster.height_pt, *d.Page, margin, overlap).Sheets(),
                  CutPoster(poster.height_pt, poster.width_pt, *d.Page, margin, overlap).Sheets());
}

}  // namespace

// The checks run in a fixed order and the first problem found is returned. Later checks rely on
// earlier ones: the dereference of d.Page at the overlap check is reached only because a poster
// without a page was already rejected.
DocumentProblem CheckDocument(const DocumentDescription& d) {
  if (d.Poster && d.Format != DocumentFormat::Pdf) return DocumentProblem::PosterNotPdf;
  if (d.Poster && !d.Page) return DocumentProblem::PosterWithoutPage;
  if (d.OverlapPt && !d.Poster) return DocumentProblem::OverlapWithoutPoster;
  if (d.Format == DocumentFormat::Html) {
    if (d.Page) return DocumentProblem::PageOnHtml;
    if (d.MarginPt) return DocumentProblem::MarginOnHtml;
    if (d.Turn) return DocumentProblem::OrientationOnHtml;
  }
  if (!d.Page && d.MarginPt) return DocumentProblem::MarginWithoutPage;
  if (!d.Page && d.Turn) return DocumentProblem::OrientationWithoutPage;
  if (d.Dpi && d.Format != DocumentFormat::Png) return DocumentProblem::DpiNotPng;
  // Accepts 1 to kMaxDpi, both ends included.
  if (d.Dpi && (*d.Dpi < 1 || *d.Dpi > kMaxDpi)) return DocumentProblem::DpiOutOfRange;
  const double margin = d.MarginPt.value_or(kDefaultMarginPt);
  if (d.Page && !MarginFits(*d.Page, margin)) return DocumentProblem::NoRoom;
  if (d.Poster) {
    if (!MarginFits(*d.Poster, margin)) return DocumentProblem::NoRoom;
    const double overlap = d.OverlapPt.value_or(kDefaultOverlapPt);
    if (!OverlapFits(*d.Page, margin, overlap)) return DocumentProblem::OverlapTooLarge;
    if (MostSheets(d, margin, overlap) > kMaxPosterSheets) return DocumentProblem::TooManySheets;
  }
  return DocumentProblem::None;
}

std::string DocumentTitle(const MosaicSettings& s, const DocumentDescription& document) {
  const SettingTexts& t = s.Texts;
  // The setting texts and the font name go into the title verbatim, in this order.
  return "Glyphquilt Generator - Output (Different Font Sizes: " + t.Levels +
         "; Minimum: " + t.MinSize + "; Maximum: " + t.MaxSize + "; Base: " + t.BaseExtra +
         "; Random: " + t.RandomExtra + "; Grid: " + t.GridSize + "; Font: " + document.FontName +
         ")";
}

}  // namespace gq
