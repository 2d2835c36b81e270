// SPDX-License-Identifier: MIT
#include "documents/PageSetup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/SizeRule.h"

namespace gq {

// Returns the points in one unit; PageSize keeps its sides in points.
double PointsPerUnit(LengthUnit unit) {
  switch (unit) {
    case LengthUnit::Px:
      return 1 / kPxPerPt;
    case LengthUnit::Pt:
      return 1;
    case LengthUnit::Mm:
      return kPtPerMm;
    case LengthUnit::Cm:
      return 10 * kPtPerMm;
    case LengthUnit::In:
      return kPtPerInch;
  }
  // Reached only by a value outside the enumerators.
  return 1;
}

namespace {

constexpr double kMaxSidePt = kMaxPageSideInches * kPtPerInch;

struct NamedPage {
  const char* name;
  double width, height;
  LengthUnit unit;
};
// Each sheet keeps its own unit, which PageSize carries along next to the sides in points.
constexpr NamedPage kNamedPages[] = {
    {"a0", 841, 1189, LengthUnit::Mm},   {"a1", 594, 841, LengthUnit::Mm},
    {"a2", 420, 594, LengthUnit::Mm},    {"a3", 297, 420, LengthUnit::Mm},
    {"a4", 210, 297, LengthUnit::Mm},    {"a5", 148, 210, LengthUnit::Mm},
    {"letter", 8.5, 11, LengthUnit::In}, {"legal", 8.5, 14, LengthUnit::In},
    {"tabloid", 11, 17, LengthUnit::In},
};

std::string Lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A plain decimal number (digits with an optional fraction) and the unit
// after it, which may be missing.
struct Number {
  double value = 0;
  std::optional<LengthUnit> unit;
};

std::optional<Number> ParseNumber(std::string_view s) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // A lone "." has no digits and is rejected, as is a number longer than 32 characters.
  if (digits == 0 || i > 32) return std::nullopt;
  Number n;
  const std::string number(s.substr(0, i));
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n.value);
  // from_chars must consume the whole digit run.
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  // The unit must follow the number directly, with no space between; "px" is not accepted here.
  const std::string_view unit = s.substr(i);
  if (unit.empty()) return n;
  if (unit == "mm") {
    n.unit = LengthUnit::Mm;
  } else if (unit == "cm") {
    n.unit = LengthUnit::Cm;
  } else if (unit == "in") {
    n.unit = LengthUnit::In;
  } else if (unit == "pt") {
    n.unit = LengthUnit::Pt;
  } else {
    return std::nullopt;
  }
  return n;
}

// A side given in millimetres or centimetres reaches the limit in inches
// only within the rounding of its conversion (5080 mm is 200 inches).
constexpr double kSideSlack = 1e-9;

// Accepts sides from 1 pt up to the limit, with slack for conversion rounding, so 5080 mm is
// accepted even if its points land a hair above 200 inches.
bool SaneSide(double pt) { return pt >= 1 && pt <= kMaxSidePt * (1 + kSideSlack); }

// The sheet of WxH as given, its sides not checked.
std::optional<PageSize> ParseSides(const std::string& s) {
  const std::size_t x = s.find('x');
  if (x == std::string::npos) return std::nullopt;
  auto w = ParseNumber(std::string_view(s).substr(0, x));
  auto h = ParseNumber(std::string_view(s).substr(x + 1));
  // The height must carry a unit, and a width without one borrows it: "210x297mm" is 210 mm by 297
  // mm. The width's unit is the one the page reports.
  if (!w || !h || !h->unit) return std::nullopt;
  const LengthUnit wu = w->unit.value_or(*h->unit);
  return PageSize{w->value * PointsPerUnit(wu), h->value * PointsPerUnit(*h->unit), wu};
}

std::int64_t Clamp(std::int64_t v) {
  // Keeps a pixel side between 1 and the largest int32.
  return std::clamp<std::int64_t>(v, 1, std::numeric_limits<std::int32_t>::max());
}

}  // namespace

const char* UnitName(LengthUnit unit) {
  switch (unit) {
    case LengthUnit::Px:
      return "px";
    case LengthUnit::Pt:
      return "pt";
    case LengthUnit::Mm:
      return "mm";
    case LengthUnit::Cm:
      return "cm";
    case LengthUnit::In:
      return "in";
  }
  return "";
}

std::optional<PageSize> ParsePageSize(std::string_view text) {
  // Lowering lets "A4", "Letter" and an upper-case X separator match as well.
  const std::string s = Lower(text);
  for (const NamedPage& p : kNamedPages) {
    if (s == p.name) {
      return PageSize{p.width * PointsPerUnit(p.unit), p.height * PointsPerUnit(p.unit), p.unit};
    }
  }
  std::optional<PageSize> page = ParseSides(s);
  if (!page || !SaneSide(page->width_pt) || !SaneSide(page->height_pt)) return std::nullopt;
  // Trims a side that passed only through the slack back to the exact limit.
  page->width_pt = std::min(page->width_pt, kMaxSidePt);
  page->height_pt = std::min(page->height_pt, kMaxSidePt);
  return page;
}

// True only for text that parses as WxH but has a side out of range, so a caller can tell it apart
// from malformed text.
bool PageSidesOutOfRange(std::string_view text) {
  const std::optional<PageSize> page = ParseSides(Lower(text));
  return page && (!SaneSide(page->width_pt) || !SaneSide(page->height_pt));
}

std::optional<double> ParseLength(std::string_view text) {
  const std::string s = Lower(text);
  auto n = ParseNumber(s);
  if (!n) return std::nullopt;
  if (!n->unit) {
    // A bare number is accepted only when it is zero; any other length needs a unit.
    if (n->value != 0) return std::nullopt;
    return 0.0;
  }
  const double pt = n->value * PointsPerUnit(*n->unit);
  if (pt > kMaxSidePt) return std::nullopt;
  return pt;
}

std::optional<Orientation> ParseOrientation(std::string_view text) {
  // Matched case-sensitively, unlike page sizes and lengths.
  if (text == "auto") return Orientation::Auto;
  if (text == "portrait") return Orientation::Portrait;
  if (text == "landscape") return Orientation::Landscape;
  return std::nullopt;
}

bool MarginFits(const PageSize& page, double margin_pt) {
  // Strict: the two margins together must leave some of the shorter side.
  return 2 * margin_pt < std::min(page.width_pt, page.height_pt);
}

PagePixels OwnPageSize(const MosaicSettings& s, std::int32_t columns, std::int32_t rows,
                       const FontMetrics& metrics) {
  const std::int64_t grid = s.GridSize;
  const SizeTable table(s);
  const CellSize* largest = table.Largest();
  if (columns <= 0 || rows <= 0 || !largest) {
    // With no cells or no sizes, the page is a square of four grid steps.
    return {Clamp(4 * grid), Clamp(4 * grid)};
  }
  // A negative random range draws from all of 2^32 and wraps the sizes
  // around; it is not counted.
  const std::int64_t extra = s.RandomExtra > 0 ? s.RandomExtra - 1 : 0;
  const auto size = static_cast<std::int32_t>(
      std::min<std::int64_t>(largest->size + extra, std::numeric_limits<std::int32_t>::max()));
  const auto box_width = static_cast<std::int64_t>(std::ceil(size * double(metrics.max_advance)));
  const std::int64_t box_height = LineBoxFor(metrics, size).height;
  const std::int64_t half = largest->half;
  const std::int64_t margin = std::max<std::int64_t>(0, 2 * grid - half);
  const std::int64_t last_x = 2 * grid + std::max<std::int64_t>(0, (columns - 1) * grid);
  const std::int64_t last_y = 2 * grid + std::max<std::int64_t>(0, (rows - 1) * grid);
  // For grid 10, half 8, 5 columns and a box 20 px wide: margin 12, last_x 20+40 = 60, width
  // 60-8+20+12 = 84.
  return {Clamp(last_x - half + box_width + margin), Clamp(last_y - half + box_height + margin)};
}

PageLayout LayOutPage(const PagePixels& own, const PageOptions& options) {
  PageLayout layout;
  const double w = static_cast<double>(own.width), h = static_cast<double>(own.height);
  if (!options.page) {
    // With no sheet given, the page is the pixel size converted to points, at a scale of
    // 1/kPxPerPt.
    layout.width_pt = w / kPxPerPt;
    layout.height_pt = h / kPxPerPt;
    layout.scale = 1 / kPxPerPt;
    return layout;
  }
  const PageSize& page = *options.page;
  const double m = options.margin_pt;
  // The scale that fits both pixel sides inside the margins is the smaller of the two ratios.
  auto scale_for = [&](double pw, double ph) {
    return std::min((pw - 2 * m) / w, (ph - 2 * m) / h);
  };
  const double narrow = std::min(page.width_pt, page.height_pt);
  const double wide = std::max(page.width_pt, page.height_pt);
  double pw = page.width_pt, ph = page.height_pt;
  switch (options.orientation) {
    case Orientation::Portrait:
      pw = narrow, ph = wide;
      break;
    case Orientation::Landscape:
      pw = wide, ph = narrow;
      break;
    case Orientation::Auto:
      // Auto turns the sheet only when the turn gives a strictly larger scale; a tie keeps the
      // sides as given.
      if (scale_for(ph, pw) > scale_for(pw, ph)) std::swap(pw, ph);
      break;
  }
  layout.width_pt = pw;
  layout.height_pt = ph;
  layout.unit = page.unit;
  // Margins wider than the sheet would give a negative scale, so it is held at 0.
  layout.scale = std::max(0.0, scale_for(pw, ph));
  // Centres the scaled picture on the sheet along each side.
  layout.left_pt = (pw - w * layout.scale) / 2;
  layout.top_pt = (ph - h * layout.scale) / 2;
  return layout;
}

namespace {

// The sheets along one side of the poster: the first tile, then one more for
// each step of a tile less the overlap. Rounding of the sides in points does
// not add a sheet for a poster that the tiles cover to within 1/1000 pt.
int SheetsAlong(double poster, double tile, double overlap) {
  constexpr double kSlack = 1e-3;
  // For a poster of 1000 pt, tiles of 400 pt and an overlap of 20 pt: ceil((1000-400-0.001)/380) =
  // 2, so 3 sheets.
  if (poster <= tile + kSlack) return 1;
  const double more = std::ceil((poster - tile - kSlack) / (tile - overlap));
  // The count is capped so that the int cannot overflow.
  return 1 + static_cast<int>(std::min(more, double{std::numeric_limits<int>::max() - 1}));
}

}  // namespace

PosterCut CutPoster(double poster_width_pt, double poster_height_pt, const PageSize& sheet,
                    double margin_pt, double overlap_pt) {
  const auto cut = [&](double width, double height) {
    PosterCut c;
    c.sheet_width_pt = width;
    c.sheet_height_pt = height;
    c.margin_pt = margin_pt;
    c.overlap_pt = overlap_pt;
    c.columns = SheetsAlong(poster_width_pt, c.TileWidth(), overlap_pt);
    c.rows = SheetsAlong(poster_height_pt, c.TileHeight(), overlap_pt);
    return c;
  };
  const double narrow = std::min(sheet.width_pt, sheet.height_pt);
  const double wide = std::max(sheet.width_pt, sheet.height_pt);
  // First the sheet turned as the poster is, which wins a tie.
  const bool poster_wide = poster_width_pt > poster_height_pt;
  const PosterCut like = poster_wide ? cut(wide, narrow) : cut(narrow, wide);
  const PosterCut turned = poster_wide ? cut(narrow, wide) : cut(wide, narrow);
  // The sheet turned against the poster wins only with strictly fewer sheets.
  return turned.Sheets() < like.Sheets() ? turned : like;
}

bool OverlapFits(const PageSize& sheet, double margin_pt, double overlap_pt) {
  // Lengths that meet exactly in millimetres differ by rounding in points.
  constexpr double kSlack = 1e-9;
  // On A4 with 10 mm margins, the overlap may be at most (210-20)/2 = 95 mm; the slack lets
  // exactly 95 mm pass despite rounding in points.
  return 2 * overlap_pt <= std::min(sheet.width_pt, sheet.height_pt) - 2 * margin_pt + kSlack;
}

}  // namespace gq
