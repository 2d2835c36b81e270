// SPDX-License-Identifier: MIT
// The likeness of a mosaic to its picture: the block means, the blur, the
// figures (against those of a reference computed apart, on a fixture made
// by formula), the render against the PNG document, and the ink meter.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>

#include "documents/DocumentMeasure.h"
#include "engine/FlowLayout.h"
#include "engine/GenerateMosaic.h"
#include "engine/TextLines.h"
#include "measures/InkMeter.h"
#include "measures/Likeness.h"
#include "platform/Exceptions.h"
#include "support/DocumentsSupport.h"

namespace gq {
namespace {

using test::Document;
using test::RowsPicture;
using test::TempDir;

CellImage Image(std::int32_t width, std::int32_t height, double (*f)(int, int)) {
  CellImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.At(x, y) = f(x, y);
  }
  return image;
}

double Wavy(int x, int y) { return 0.5 + 0.4 * std::sin(x * 0.7) * std::cos(y * 0.45); }

TEST(BlockAverager, WeighsPixelsCutByFractionalEdgesAndCountsOutsideAsPaper) {
  // Pitch 1.5 from 0.5: block 0 takes half of pixel 0 and pixel 1, block 1
  // pixel 2 and half of pixel 3, block 2 half of pixel 3 and two thirds
  // outside; likewise down, over three rows of pixels.
  const std::uint8_t row[4] = {0, 51, 102, 255};
  BlockAverager blocks(4, 3, 0.5, 1.5, 3, 2);
  for (int y = 0; y < 3; ++y) blocks.AddRow(y, row);
  const CellImage means = blocks.Means();
  ASSERT_EQ(means.width, 3);
  ASSERT_EQ(means.height, 2);
  const double first = (0 * 0.5 + 51 * 1.0) / 1.5 / 255;      // 2/15
  const double second = (102 * 1.0 + 255 * 0.5) / 1.5 / 255;  // 3/5
  const double third = 255 * 0.5 / 1.5 / 255 + 2.0 / 3;       // paper beyond
  const double cases[][3] = {
      {0, 0, first},
      {1, 0, second},
      {2, 0, third},
      // The lower row of blocks lies one third outside.
      {0, 1, first * 2 / 3 + 1.0 / 3},
      {1, 1, second * 2 / 3 + 1.0 / 3},
      {2, 1, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(means.At(int(c[0]), int(c[1])), c[2], 1e-12) << c[0] << "," << c[1];
  }
}

TEST(BlockAverager, WholeBlocksAreTheMeanOfTheirPixels) {
  // Blocks of 3 x 3 pixels from 1: pixel (x, y) has gray 10 x + y.
  BlockAverager blocks(8, 8, 1, 3, 2, 2);
  std::uint8_t row[8];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) row[x] = static_cast<std::uint8_t>(10 * x + y);
    blocks.AddRow(y, row);
  }
  const CellImage means = blocks.Means();
  // Block (bx, by): x from 1 + 3 bx to 3 + 3 bx, mean 10 (2 + 3 bx) + (2 + 3 by).
  for (int by = 0; by < 2; ++by) {
    for (int bx = 0; bx < 2; ++bx) {
      EXPECT_NEAR(means.At(bx, by), (10.0 * (2 + 3 * bx) + (2 + 3 * by)) / 255, 1e-12);
    }
  }
}

TEST(GaussianBlur, SpreadsAPointByTheKernelAndKeepsAFlatImage) {
  CellImage point(21, 21, 0.0);
  point.At(10, 10) = 1.0;
  const CellImage blurred = GaussianBlur(point);
  double k0 = 0;
  for (int i = -4; i <= 4; ++i) k0 += std::exp(-0.5 * i * i);
  k0 = 1 / k0;
  EXPECT_NEAR(blurred.At(10, 10), k0 * k0, 1e-12);
  EXPECT_NEAR(blurred.At(11, 10), k0 * k0 * std::exp(-0.5), 1e-12);
  EXPECT_EQ(blurred.At(10, 15), 0.0);  // beyond the radius of 4
  double sum = 0;
  for (double v : blurred.values) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-12);

  // The edges extended: a flat image stays flat up to its corners.
  const CellImage flat = GaussianBlur(CellImage(5, 3, 0.25));
  for (double v : flat.values) EXPECT_NEAR(v, 0.25, 1e-12);
}

TEST(LikenessFigures, IdenticalImagesAreAlikeAndTheTonesMatterOnlyToSsim) {
  const CellImage a = Image(30, 20, Wavy);
  EXPECT_NEAR(Correlation(a, a), 1.0, 1e-12);
  EXPECT_NEAR(StructuralSimilarity(a, a), 1.0, 1e-12);
  const LikenessFigures same = CompareLikeness(a, a);
  EXPECT_NEAR(same.correlation, 1.0, 1e-12);
  EXPECT_NEAR(same.ssim, 1.0, 1e-12);

  // Paler and flatter: as well correlated, less similar.
  CellImage pale = a, negative = a;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    pale.values[i] = 0.5 + 0.4 * a.values[i];
    negative.values[i] = 1 - a.values[i];
  }
  const LikenessFigures paler = CompareLikeness(pale, a);
  EXPECT_NEAR(paler.correlation, 1.0, 1e-12);
  EXPECT_LT(paler.ssim, 0.95);
  EXPECT_NEAR(paler.ink_min, 0.5 + 0.4 * 0.1, 0.01);
  EXPECT_NEAR(Correlation(negative, a), -1.0, 1e-12);
  EXPECT_LT(StructuralSimilarity(negative, a), 0.0);
}

TEST(LikenessFigures, NoneWhereThePicturesGiveNone) {
  const CellImage flat(30, 20, 0.5);
  EXPECT_TRUE(std::isnan(Correlation(flat, Image(30, 20, Wavy))));
  // SSIM's window does not fit.
  EXPECT_TRUE(std::isnan(StructuralSimilarity(Image(10, 20, Wavy), Image(10, 20, Wavy))));
  EXPECT_FALSE(std::isnan(StructuralSimilarity(Image(11, 11, Wavy), Image(11, 11, Wavy))));
  // Images of different sizes are not compared.
  EXPECT_TRUE(std::isnan(CompareLikeness(Image(30, 20, Wavy), Image(20, 30, Wavy)).correlation));
}

// The fixture of the reference's figures: a picture of 24 x 16 cells and a
// render of 125 x 90 pixels at pitch 5 (blocks from 7.5, the last column of
// blocks reaching past the render's edge), both made by formula.
int FixturePicture(int x, int y) { return (x * 37 + y * 11 + (x * y) % 23 * 5) % 256; }
int FixtureCell(int p, int n) {
  const int v = 2 * p - 15;
  return std::clamp(v >= 0 ? v / 10 : -1, 0, n - 1);
}
int FixtureRender(int px, int py) {
  const int v = FixturePicture(FixtureCell(px, 24), FixtureCell(py, 16)) * 3 / 5 + 90 +
                (px * 31 + py * 17) % 61 - 30;
  return std::clamp(v, 0, 255);
}

TEST(LikenessFigures, AgreeWithTheReferenceOnAFixture) {
  std::vector<std::uint8_t> gray;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) gray.push_back(static_cast<std::uint8_t>(FixturePicture(x, y)));
  }
  const CellImage picture = CellImageOfGray(gray, 24, 16);
  BlockAverager blocks(125, 90, 7.5, 5, 24, 16);
  std::vector<std::uint8_t> row(125);
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 125; ++x) row[std::size_t(x)] = std::uint8_t(FixtureRender(x, y));
    blocks.AddRow(y, row.data());
  }
  const CellImage means = blocks.Means();
  // The reference's block means and figures of these two images.
  EXPECT_NEAR(means.At(0, 0), 0.34901960784313735, 1e-9);
  EXPECT_NEAR(means.At(23, 15), 0.9697254901960785, 1e-9);
  EXPECT_NEAR(means.At(11, 7), 0.4203529411764707, 1e-9);
  const LikenessFigures f = CompareLikeness(means, picture);
  EXPECT_NEAR(f.correlation, 0.9656141081527672, 1e-9);
  EXPECT_NEAR(f.ssim, 0.8328917077957693, 1e-9);
  EXPECT_NEAR(f.ink_min, 0.34901960784313735, 1e-9);
  EXPECT_NEAR(f.ink_max, 0.9697254901960785, 1e-9);
}

// A picture of stripes and a gradient, 40 x 30 pixels.
RowsPicture TestPicture() {
  std::vector<std::vector<std::uint8_t>> rows(30, std::vector<std::uint8_t>(40));
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      rows[std::size_t(y)][std::size_t(x)] =
          static_cast<std::uint8_t>(x < 10 ? (y % 6 < 3 ? 0 : 255) : (x - 10) * 8);
    }
  }
  return RowsPicture(rows);
}

// The blocks of a PNG file, as the render would average them: the grid's
// columns x rows from 1.5 pitches, or for a flowing page (margin given) as
// many blocks as its page holds inside the margin.
CellImage PngBlocks(const std::string& path, double grid, int columns, int rows,
                    std::optional<double> margin = {}) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
  const int stride = cairo_image_surface_get_stride(png);
  const unsigned char* data = cairo_image_surface_get_data(png);
  if (margin) {
    columns = static_cast<int>((w - 2 * *margin) / grid);
    rows = static_cast<int>((h - 2 * *margin) / grid);
  }
  BlockAverager blocks(w, h, margin.value_or(1.5 * grid), grid, columns, rows);
  std::vector<std::uint8_t> gray(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    const auto* p = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      gray[std::size_t(x)] = static_cast<std::uint8_t>(
          (299 * (p[x] >> 16 & 0xFF) + 587 * (p[x] >> 8 & 0xFF) + 114 * (p[x] & 0xFF) + 500) /
          1000);
    }
    blocks.AddRow(y, gray.data());
  }
  cairo_surface_destroy(png);
  return blocks.Means();
}

TEST(LikenessRender, DrawsTheCellsAsThePngDocumentDoes) {
  struct Case {
    const char* name;
    const char* grid;
    bool colour;
    std::optional<RgbValue> background, foreground;
    // The render is asked for the PNG on a sheet, at its own pixels per
    // inch: it draws the document's own page at 96 all the same.
    bool sheet = false;
    bool flow = false;
  };
  const Case cases[] = {
      {"plain", "6", false, {}, {}},
      {"odd pitch", "5", false, {}, {}},
      {"colours", "7", true, 0x202040, 0xFFEECC},
      {"light on dark", "6", false, 0x000000, 0xFFFFFF},
      {"on a sheet", "6", false, {}, {}, true},
      {"coloured on a sheet", "5", true, 0x000000, 0xFFFFFF, true},
      {"flowing", "6", false, {}, {}, false, true},
      {"flowing in colour on a sheet", "7", true, 0x202040, 0xFFEECC, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MosaicSettings settings;
    settings.Texts.GridSize = c.grid;
    settings.Colour = c.colour;
    if (c.flow) settings.Layout = LayoutMode::Flow;
    DocumentDescription document = Document(DocumentFormat::Png, dir / "x.png");
    document.Background = c.background;
    document.Foreground = c.foreground;
    RowsPicture picture = TestPicture();
    test::RunInto(settings, document, picture);

    RowsPicture again = TestPicture();
    StringTextLines lines(test::kMosaicText);
    TextFeeds feeds;
    RandomGenerator random;
    DocumentDescription rendered = document;
    if (c.sheet) {
      rendered.Page = ParsePageSize("A4");
      rendered.MarginPt = 30;
      rendered.Turn = Orientation::Landscape;
      rendered.Dpi = 150;
    }
    LikenessRender render(rendered);
    DocumentMeasure measure(document, settings);
    GenerateMosaic(settings, {again, lines}, {feeds, random, NoProgressSink(), nullptr, &measure},
                   render);
    ASSERT_TRUE(render.Blocks());
    const CellImage& blocks = *render.Blocks();
    std::optional<double> margin;
    if (c.flow) {
      margin = FlowMargin(ParseSettings(settings));
    } else {
      ASSERT_EQ(blocks.width, 40);
      ASSERT_EQ(blocks.height, 30);
    }
    const CellImage want = PngBlocks(document.Path, std::stoi(c.grid), 40, 30, margin);
    ASSERT_GT(want.width, 0);
    EXPECT_EQ(blocks.values, want.values);
    // The mosaic shows the picture: its darkest blocks are far from paper.
    const LikenessFigures f = CompareLikeness(blocks, CellImageOfGray({}, 40, 30));
    EXPECT_LT(f.ink_min, c.background == RgbValue{0} ? 2.0 : 0.8);
  }
}

TEST(LikenessRender, GivesNoBlocksForAGridWithoutPitchOrAPageLargerThanAnImage) {
  // A grid of 40 columns of 1000 pixels is wider than an image may be: the
  // PNG document refuses it, the render draws nothing and measures nothing.
  for (const char* grid : {"0", "1000"}) {
    SCOPED_TRACE(grid);
    MosaicSettings settings;
    settings.Texts.GridSize = grid;
    RowsPicture picture = TestPicture();
    StringTextLines lines(test::kMosaicText);
    TextFeeds feeds;
    RandomGenerator random;
    LikenessRender render(Document(DocumentFormat::Png, "unused.png"));
    render.KeepImage(true);
    GenerateMosaic(settings, {picture, lines}, {feeds, random}, render);
    EXPECT_FALSE(render.Blocks());
    EXPECT_FALSE(render.Image().pixels);
  }
}

// The meter for the settings' grid and the text, in DejaVu Sans.
InkMeter Meter(const std::string& grid, const std::string& text, bool skip_spaces = true) {
  MosaicSettings settings;
  settings.Texts.GridSize = grid;
  settings.SkipSpaces = skip_spaces;
  settings = ParseSettings(settings);
  DocumentDescription document;
  document.FontName = test::kBlockFont;
  return InkMeter(settings, document, SampleGlyphs(settings, StringTextLines(text)));
}

TEST(InkMeter, RisesWithTheSizeFromNothingToAlmostAll) {
  const InkMeter meter = Meter("6", test::kMosaicText);
  EXPECT_EQ(meter.Ink(0), 0.0);
  EXPECT_EQ(meter.Ink(-3), 0.0);
  double last = 0;
  for (std::int32_t size = 1; size <= 60; ++size) {
    const double ink = meter.Ink(size);
    EXPECT_GE(ink, last) << size;
    EXPECT_LE(ink, 1.0) << size;
    last = ink;
  }
  EXPECT_GT(meter.Ink(3), 0.0);
  EXPECT_GT(meter.Ink(15), 2 * meter.Ink(6));
  EXPECT_GT(meter.Ink(48), 0.9);
  // Beyond eight pitches every size counts as that one.
  EXPECT_EQ(meter.Ink(500), meter.Ink(48));
  EXPECT_EQ(meter.Ink(65535), meter.Ink(48));
}

TEST(InkMeter, FollowsTheTextAndTheGrid) {
  // Heavy letters ink more than dots, spaces that the run keeps none.
  EXPECT_GT(Meter("6", "MWBH").Ink(10), 3 * Meter("6", ".,.;").Ink(10));
  // The feed goes M, space, M, M, space, M...: letters too small to touch
  // ink two thirds of what the letters alone do; larger ones overlap, and
  // the ink of both counts once.
  const InkMeter spaced = Meter("6", "M M", false), solid = Meter("6", "MM");
  EXPECT_NEAR(spaced.Ink(4), solid.Ink(4) * 2 / 3, 0.02 * solid.Ink(4));
  EXPECT_GT(spaced.Ink(12), solid.Ink(12) * 2 / 3 + 0.03);
  EXPECT_LT(spaced.Ink(12), solid.Ink(12));
  // A coarser grid spreads the same letters over more paper.
  EXPECT_LT(Meter("12", test::kMosaicText).Ink(10), Meter("6", test::kMosaicText).Ink(10) / 2);
  EXPECT_THROW(Meter("6", "   \r\n  "), EEmptyText);
}

TEST(InkMeter, MatchesTheInkOfAFieldOfOneSizeDrawnAsADocument) {
  // A black picture whose every cell has the one size: the inner blocks of
  // its render, away from the paper around the field.
  for (const std::int32_t size : {6, 12, 20}) {
    SCOPED_TRACE(size);
    MosaicSettings settings;
    settings.Texts.MinSize = "0";
    settings.Texts.MaxSize = std::to_string(size);
    settings.Texts.Levels = "1";
    RowsPicture black(std::vector<std::vector<std::uint8_t>>(40, std::vector<std::uint8_t>(40, 0)));
    StringTextLines lines(test::kMosaicText);
    TextFeeds feeds;
    RandomGenerator random;
    DocumentDescription document;
    document.FontName = test::kBlockFont;
    LikenessRender render(document);
    GenerateMosaic(settings, {black, lines}, {feeds, random}, render);
    ASSERT_TRUE(render.Blocks());
    double sum = 0;
    int n = 0;
    for (int y = 8; y < 32; ++y) {
      for (int x = 8; x < 32; ++x, ++n) sum += render.Blocks()->At(x, y);
    }
    const double field_ink = 1 - sum / n;
    const MosaicSettings parsed = ParseSettings(settings);
    const InkMeter meter(parsed, document, SampleGlyphs(parsed, lines));
    EXPECT_NEAR(meter.Ink(size), field_ink, 0.04);
  }
}

// A ramp of 16 steps from black to white, each step 16 cells wide, drawn
// through --tone auto with the ink the document's font really gives: the
// rendered ink of the steps falls step by step, from the darkest the sizes
// give to blank paper, and spreads over that range.
TEST(ToneAuto, ARampRendersWithInkFallingStepByStep) {
  constexpr int kSteps = 16, kWide = 16, kHigh = 48;
  std::vector<std::vector<std::uint8_t>> rows(kHigh);
  for (auto& row : rows) {
    for (int step = 0; step < kSteps; ++step) {
      row.insert(row.end(), kWide, static_cast<std::uint8_t>(step * 17));
    }
  }
  for (const char* max : {"15", "24"}) {
    SCOPED_TRACE(max);
    MosaicSettings settings;
    settings.Texts.MaxSize = max;
    settings.Tone.Mode = ToneMode::Auto;
    settings.SkipSpaces = true;
    DocumentDescription document;
    document.FontName = test::kBlockFont;
    const MosaicSettings parsed = ParseSettings(settings);
    const StringTextLines text(test::kMosaicText);
    const InkMeter meter(parsed, document, SampleGlyphs(parsed, text));
    RowsPicture picture(rows);
    LikenessRender render(document);
    TextFeeds feeds;
    RandomGenerator random;
    GenerateMosaic(settings, {picture, text}, {feeds, random, NoProgressSink(), &meter}, render);
    ASSERT_TRUE(render.Blocks());
    // The ink of each step, its edge columns and rows left out, where the
    // letters of the next step reach over.
    std::vector<double> ink;
    for (int step = 0; step < kSteps; ++step) {
      double sum = 0;
      int n = 0;
      for (int y = 3; y < kHigh - 3; ++y) {
        for (int x = step * kWide + 3; x < (step + 1) * kWide - 3; ++x, ++n) {
          sum += 1.0 - render.Blocks()->At(x, y);
        }
      }
      ink.push_back(sum / n);
    }
    std::string shown;
    for (double i : ink) shown += std::to_string(i).substr(0, 5) + " ";
    SCOPED_TRACE(shown);
    for (int step = 1; step < kSteps; ++step) {
      EXPECT_LE(ink[step], ink[step - 1] + 0.01) << "step " << step;
    }
    EXPECT_LT(ink.back(), 0.01);  // white is blank paper
    EXPECT_GT(ink.front(), 0.3);
    // The middle step has about half the darkest step's ink, not all or none.
    EXPECT_GT(ink[8], 0.15 * ink.front());
    EXPECT_LT(ink[8], 0.85 * ink.front());
  }
}

TEST(SampleGlyphs, TakesTheCharactersAsTheRunDoes) {
  MosaicSettings settings;
  settings.Case = CaseMode::Upper;
  settings.SkipSpaces = true;
  const std::vector<std::string> classic = SampleGlyphs(settings, StringTextLines("ab c\r\nd"), 6);
  EXPECT_EQ(classic, (std::vector<std::string>{"A", "B", "C", "D", "A", "B"}));
  settings.Unicode = true;
  settings.Case = CaseMode::None;
  settings.SkipSpaces = false;
  const std::vector<std::string> unicode = SampleGlyphs(settings, StringTextLines("\xC3\xA9 x"), 4);
  EXPECT_EQ(unicode, (std::vector<std::string>{"\xC3\xA9", " ", "x", "\xC3\xA9"}));
}

}  // namespace
}  // namespace gq
