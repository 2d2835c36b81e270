// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "documents/LineBox.h"
#include "engine/MosaicSettings.h"

namespace gq {

inline constexpr double kPtPerInch = 72.0;
inline constexpr double kPtPerMm = 72.0 / 25.4;
inline constexpr double kPxPerPt = 96.0 / 72.0;  // CSS pixels are 1/96 inch

enum class LengthUnit { Px, Pt, Mm, Cm, In };
double PointsPerUnit(LengthUnit unit);
const char* UnitName(LengthUnit unit);  // "px", "pt", "mm", "cm", "in"

// A sheet of paper as asked for, in points, with the unit it was named in.
struct PageSize {
  double width_pt = 0;
  double height_pt = 0;
  LengthUnit unit = LengthUnit::Mm;
};

enum class Orientation { Auto, Portrait, Landscape };

struct PageOptions {
  std::optional<PageSize> page;  // none: the HTML document's own page
  double margin_pt = 10 * kPtPerMm;
  Orientation orientation = Orientation::Auto;
};

// A0 to A5, letter, legal, tabloid (any case), or WxH with a unit after
// each number or after the second only (mm, cm, in, pt): "420x297mm",
// "11inx17in". Sides from 1 pt to kMaxPageSideInches.
inline constexpr int kMaxPageSideInches = 200;
std::optional<PageSize> ParsePageSize(std::string_view text);
// True when text is of the form WxH but a side is below 1 pt or above
// kMaxPageSideInches.
bool PageSidesOutOfRange(std::string_view text);
// A length with its unit (mm, cm, in, pt), or 0; in points.
std::optional<double> ParseLength(std::string_view text);
std::optional<Orientation> ParseOrientation(std::string_view text);

// True when the margins leave room on the sheet in both orientations.
bool MarginFits(const PageSize& page, double margin_pt);

// The size of the HTML document's own page, in CSS pixels: wide and high
// enough for the largest cell at the last column and row, with the margin
// the document has before its first cell (two pitches less half a cell)
// after the last one as well.
struct PagePixels {
  std::int64_t width = 1;
  std::int64_t height = 1;
};
PagePixels OwnPageSize(const MosaicSettings& s, std::int32_t columns, std::int32_t rows,
                       const FontMetrics& metrics);

// Where the own page goes on the sheet: scaled to fit inside the margins and
// centred, the sheet turned as the options ask. Without a sheet, the own page
// itself at 96 pixels per inch. A pixel (x, y) of the own page lands at
// (left + scale * x, top + scale * y) points.
struct PageLayout {
  double width_pt = 0;
  double height_pt = 0;
  LengthUnit unit = LengthUnit::Px;
  double scale = 0.75;
  double left_pt = 0;
  double top_pt = 0;
};
PageLayout LayOutPage(const PagePixels& own, const PageOptions& options);

// A poster cut into sheets for a printer that takes smaller ones. Each sheet
// shows a tile of the poster inside its margins; neighbouring tiles share a
// strip of the overlap's width, where one sheet is glued over the next. The
// tiles start at the poster's top left corner, and those of the last column
// and row may reach beyond it.
struct PosterCut {
  double sheet_width_pt = 0;  // the sheet as printed, turned as the cut needs
  double sheet_height_pt = 0;
  double margin_pt = 0;
  double overlap_pt = 0;
  int columns = 1;
  int rows = 1;

  double TileWidth() const { return sheet_width_pt - 2 * margin_pt; }
  double TileHeight() const { return sheet_height_pt - 2 * margin_pt; }
  // Where the tile of a column (from 0) or row starts on the poster.
  double TileLeft(int column) const { return column * (TileWidth() - overlap_pt); }
  double TileTop(int row) const { return row * (TileHeight() - overlap_pt); }
  std::int64_t Sheets() const { return std::int64_t{columns} * rows; }
};

// The cut of a poster of the size (as laid out) into the sheet, whichever
// way round needs fewer sheets; on a tie, the sheet turned as the poster is.
// The margin must fit the sheet, and the overlap must be smaller than the
// tile (OverlapFits).
PosterCut CutPoster(double poster_width_pt, double poster_height_pt, const PageSize& sheet,
                    double margin_pt, double overlap_pt);
// True when the overlap is at most half of the sheet's shorter side inside
// the margins.
bool OverlapFits(const PageSize& sheet, double margin_pt, double overlap_pt);

}  // namespace gq
