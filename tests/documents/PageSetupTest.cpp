// SPDX-License-Identifier: MIT
#include "documents/PageSetup.h"

#include <gtest/gtest.h>

#include "documents/FontChoice.h"
#include "engine/MosaicSettings.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

TEST(PageSetup, PageSizes) {
  struct Case {
    const char* text;
    double width_pt, height_pt;
    LengthUnit unit;
  };
  const Case good[] = {
      {"A4", 595.276, 841.890, LengthUnit::Mm},
      {"a3", 841.890, 1190.551, LengthUnit::Mm},
      {"A0", 2383.937, 3370.394, LengthUnit::Mm},
      {"A5", 419.528, 595.276, LengthUnit::Mm},
      {"Letter", 612, 792, LengthUnit::In},
      {"legal", 612, 1008, LengthUnit::In},
      {"TABLOID", 792, 1224, LengthUnit::In},
      {"420x297mm", 1190.551, 841.890, LengthUnit::Mm},
      {"11inx17in", 792, 1224, LengthUnit::In},
      {"8.5x11in", 612, 792, LengthUnit::In},
      {"30cmx20cm", 850.394, 566.929, LengthUnit::Cm},
      {"100x200pt", 100, 200, LengthUnit::Pt},
      {"1inx72pt", 72, 72, LengthUnit::In},
  };
  for (const Case& c : good) {
    auto page = ParsePageSize(c.text);
    ASSERT_TRUE(page) << c.text;
    EXPECT_NEAR(page->width_pt, c.width_pt, 1e-3) << c.text;
    EXPECT_NEAR(page->height_pt, c.height_pt, 1e-3) << c.text;
    EXPECT_EQ(page->unit, c.unit) << c.text;
  }
  for (const char* bad :
       {"", "A6", "B5", "420x297", "420mmx297", "x297mm", "420x", "-1x2mm", "0x10mm", "1e3x2mm",
        "420x297km", "420 x 297mm", "201x10in", "A4 ", "0.5x1pt", "1.2.3x4mm", ".x4mm"}) {
    EXPECT_FALSE(ParsePageSize(bad)) << bad;
  }
}

TEST(PageSetup, Lengths) {
  const std::pair<const char*, double> good[] = {
      {"10mm", 28.3465}, {"0", 0}, {"1in", 72}, {"2.5cm", 70.8661}, {"12pt", 12}, {"0.5MM", 1.4173},
  };
  for (const auto& [text, pt] : good) {
    auto length = ParseLength(text);
    ASSERT_TRUE(length) << text;
    EXPECT_NEAR(*length, pt, 1e-3) << text;
  }
  for (const char* bad : {"10", "-1mm", "mm", "1.2.3mm", "", "5 mm", "1px", "300in"}) {
    EXPECT_FALSE(ParseLength(bad)) << bad;
  }
  EXPECT_EQ(ParseOrientation("landscape"), Orientation::Landscape);
  EXPECT_FALSE(ParseOrientation("Portrait"));
}

TEST(PageSetup, MosaicFitsInsideTheMarginsCentred) {
  const PagePixels own{1000, 500};  // a wide mosaic
  PageOptions options;
  options.page = ParsePageSize("A4");
  struct Case {
    Orientation orientation;
    double width_pt, height_pt;
  };
  // Auto turns A4 to landscape, where the wide mosaic is larger.
  for (const Case& c :
       {Case{Orientation::Auto, 841.890, 595.276}, Case{Orientation::Landscape, 841.890, 595.276},
        Case{Orientation::Portrait, 595.276, 841.890}}) {
    options.orientation = c.orientation;
    const PageLayout layout = LayOutPage(own, options);
    EXPECT_NEAR(layout.width_pt, c.width_pt, 1e-3);
    EXPECT_NEAR(layout.height_pt, c.height_pt, 1e-3);
    const double w = own.width * layout.scale, h = own.height * layout.scale;
    // Inside the margins, touching them on one axis, centred on both.
    const double m = options.margin_pt;
    EXPECT_GE(layout.left_pt, m - 1e-9);
    EXPECT_GE(layout.top_pt, m - 1e-9);
    EXPECT_NEAR(std::min(layout.left_pt, layout.top_pt), m, 1e-9);
    EXPECT_NEAR(layout.left_pt + w / 2, layout.width_pt / 2, 1e-9);
    EXPECT_NEAR(layout.top_pt + h / 2, layout.height_pt / 2, 1e-9);
  }
  // Auto turns a sheet given landscape upright for a tall mosaic.
  options.page = ParsePageSize("420x297mm");
  options.orientation = Orientation::Auto;
  EXPECT_NEAR(LayOutPage({500, 1000}, options).width_pt, 841.890, 1e-3);
  // Without a sheet: the own page at 96 pixels per inch.
  const PageLayout plain = LayOutPage(own, PageOptions{});
  EXPECT_DOUBLE_EQ(plain.width_pt, 750);
  EXPECT_DOUBLE_EQ(plain.height_pt, 375);
  EXPECT_DOUBLE_EQ(plain.scale, 0.75);
  EXPECT_EQ(plain.unit, LengthUnit::Px);
  EXPECT_TRUE(MarginFits(*ParsePageSize("A4"), 100));
  EXPECT_FALSE(MarginFits(*ParsePageSize("A4"), 297.7));
}

TEST(PageSetup, OwnPageHoldsEveryCellWithTheLeadingMarginAfterIt) {
  const FontMetrics metrics{0.928f, 0.236f, 0.1f, 1.25f};
  MosaicSettings choices;
  struct Case {
    const char* grid;
    const char* max_size;
    const char* random;
  };
  for (const Case& c :
       {Case{"6", "15", "0"}, Case{"6", "15", "4"}, Case{"3", "40", "0"}, Case{"10", "8", "2"}}) {
    choices.Texts.GridSize = c.grid;
    choices.Texts.MaxSize = c.max_size;
    choices.Texts.RandomExtra = c.random;
    const MosaicSettings s = ParseSettings(choices);
    // A black picture of 7 x 5 pixels: every cell of the largest size.
    const PagePixels own = OwnPageSize(s, 7, 5, metrics);
    const std::int64_t size = s.MaxSize + std::max(0, s.RandomExtra - 1);
    // The first cell sits at 2 * grid - half; the last one's box ends one
    // such margin before the edge.
    const std::int64_t g = s.GridSize;
    const std::int64_t h = static_cast<std::int64_t>(std::nearbyint(s.MaxSize / 2.0));
    const std::int64_t margin = std::max<std::int64_t>(0, 2 * g - h);
    const std::int64_t right =
        2 * g + 6 * g - h + static_cast<std::int64_t>(std::ceil(size * 1.25));
    const std::int64_t bottom =
        2 * g + 4 * g - h + LineBoxFor(metrics, static_cast<int>(size)).height;
    EXPECT_EQ(own.width, right + margin) << c.grid << " " << c.max_size << " " << c.random;
    EXPECT_EQ(own.height, bottom + margin) << c.grid << " " << c.max_size << " " << c.random;
  }
  // No cell at all: four pitches square.
  choices.Texts = SettingTexts{};
  EXPECT_EQ(OwnPageSize(ParseSettings(choices), 0, 0, metrics).width, 24);
}

TEST(PageSetup, LineBoxAsTheBrowserRoundsIt) {
  // DejaVu Sans: ascent 1901, descent 483 of 2048 units, no gap. Sizes and
  // what headless Chromium showed for them: line height, baseline.
  const FontMetrics dejavu{1901 / 2048.f, 483 / 2048.f, 0, 1};
  const std::tuple<int, int, int> cases[] = {{10, 11, 9},  {13, 15, 12}, {20, 24, 19},
                                             {33, 39, 31}, {77, 89, 71}, {100, 117, 93}};
  for (const auto& [size, height, baseline] : cases) {
    const LineBox box = LineBoxFor(dejavu, size);
    EXPECT_EQ(box.height, height) << size;
    EXPECT_EQ(box.baseline_halves, 2 * baseline) << size;
  }
  // An odd gap puts the baseline on a half pixel.
  EXPECT_EQ(LineBoxFor({0.75f, 0.25f, 0.1f, 1}, 10).baseline_halves, 1 + 2 * 8);
  EXPECT_EQ(LineBoxFor(dejavu, 0).height, 0);
  EXPECT_EQ(BrowserFontSize(-3), 16);
}

TEST(PageSetup, PosterCutIntoOverlappingSheetsTurnedToNeedFewer) {
  struct Case {
    const char* poster;  // as laid out, wide or tall
    const char* sheet;
    double margin_mm, overlap_mm;
    int columns, rows;
    bool landscape;  // the sheets turned
  };
  const Case cases[] = {
      // Portrait sheets 4 x 2; landscape ones would take 3 x 3.
      {"594x420mm", "A4", 10, 10, 4, 2, false},
      // 5 x 5 against 4 x 7.
      {"A0", "A4", 10, 10, 5, 5, false},
      // 5 x 3 against 4 x 4.
      {"841x594mm", "A4", 10, 10, 5, 3, false},
      // Two tiles of 190 mm less the overlap cover 370 mm exactly; a
      // millimetre more overlap takes a third.
      {"370x277mm", "A4", 10, 10, 2, 1, false},
      {"370x277mm", "A4", 10, 11, 3, 1, false},
      // A landscape sheet holds it whole; two portrait ones would be needed.
      {"277x190mm", "A4", 10, 10, 1, 1, true},
      // Smaller than the sheet: one.
      {"A5", "A4", 10, 10, 1, 1, false},
      // Two sheets either way: turned as the poster is.
      {"300x190mm", "A4", 10, 10, 2, 1, true},
      {"190x300mm", "A4", 10, 10, 1, 2, false},
      // Inches: tiles of 7.5 x 10 in, 0.25 in overlap.
      {"tabloid", "letter", 12.7, 6.35, 2, 2, false},
      // No overlap: the tiles just meet.
      {"594x420mm", "A4", 10, 0, 4, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.poster) + " on " + c.sheet + ", overlap " +
                 std::to_string(c.overlap_mm));
    const PageSize poster = *ParsePageSize(c.poster);
    const PageSize sheet = *ParsePageSize(c.sheet);
    const double margin = c.margin_mm * kPtPerMm, overlap = c.overlap_mm * kPtPerMm;
    ASSERT_TRUE(OverlapFits(sheet, margin, overlap));
    const PosterCut cut = CutPoster(poster.width_pt, poster.height_pt, sheet, margin, overlap);
    EXPECT_EQ(cut.columns, c.columns);
    EXPECT_EQ(cut.rows, c.rows);
    EXPECT_EQ(cut.Sheets(), c.columns * c.rows);
    const double narrow = std::min(sheet.width_pt, sheet.height_pt);
    const double wide = std::max(sheet.width_pt, sheet.height_pt);
    EXPECT_DOUBLE_EQ(cut.sheet_width_pt, c.landscape ? wide : narrow);
    EXPECT_DOUBLE_EQ(cut.sheet_height_pt, c.landscape ? narrow : wide);
    EXPECT_DOUBLE_EQ(cut.TileWidth(), cut.sheet_width_pt - 2 * margin);
    EXPECT_DOUBLE_EQ(cut.TileHeight(), cut.sheet_height_pt - 2 * margin);
    // The first tile at the corner, each next one overlapping the one before
    // by the overlap; the last ones reach the poster's edge, the ones before
    // them do not.
    EXPECT_EQ(cut.TileLeft(0), 0);
    EXPECT_EQ(cut.TileTop(0), 0);
    for (int i = 1; i < cut.columns; ++i) {
      EXPECT_NEAR(cut.TileLeft(i - 1) + cut.TileWidth() - cut.TileLeft(i), overlap, 1e-9);
    }
    for (int i = 1; i < cut.rows; ++i) {
      EXPECT_NEAR(cut.TileTop(i - 1) + cut.TileHeight() - cut.TileTop(i), overlap, 1e-9);
    }
    EXPECT_GE(cut.TileLeft(cut.columns - 1) + cut.TileWidth(), poster.width_pt - 1e-6);
    EXPECT_GE(cut.TileTop(cut.rows - 1) + cut.TileHeight(), poster.height_pt - 1e-6);
    if (cut.columns > 1) {
      EXPECT_LT(cut.TileLeft(cut.columns - 2) + cut.TileWidth(), poster.width_pt);
    }
    if (cut.rows > 1) EXPECT_LT(cut.TileTop(cut.rows - 2) + cut.TileHeight(), poster.height_pt);
  }

  // The overlap takes at most half of the sheet's shorter side inside the
  // margins: 190 mm across an A4 with 10 mm margins.
  const PageSize a4 = *ParsePageSize("A4");
  EXPECT_TRUE(OverlapFits(a4, 10 * kPtPerMm, 95 * kPtPerMm));
  EXPECT_FALSE(OverlapFits(a4, 10 * kPtPerMm, 95.1 * kPtPerMm));
  EXPECT_FALSE(OverlapFits(a4, 20 * kPtPerMm, 90 * kPtPerMm));
}

}  // namespace
}  // namespace gq
