// SPDX-License-Identifier: MIT
#include "engine/ToneStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

#include "engine/FlowLayout.h"
#include "engine/GenerateMosaic.h"
#include "engine/SizeRule.h"
#include "engine/TextLines.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::ColourRowsPicture;
using test::RowsPicture;

MosaicSettings Parsed(MosaicSettings s = {}) { return ParseSettings(s); }

struct Mapping {
  int in, out;
};

void ExpectMaps(const ToneTable& t, std::initializer_list<Mapping> cases, const char* what) {
  for (const Mapping& m : cases) EXPECT_EQ(t[m.in], m.out) << what << " of " << m.in;
}

TEST(ToneStage, EachNumberMapsAsDocumented) {
  ExpectMaps(BrightnessTone(0), {{0, 0}, {128, 128}, {255, 255}}, "brightness 0");
  ExpectMaps(BrightnessTone(20), {{0, 51}, {100, 151}, {204, 255}, {230, 255}}, "brightness 20");
  ExpectMaps(BrightnessTone(100), {{0, 255}, {255, 255}}, "brightness 100");
  ExpectMaps(BrightnessTone(-100), {{0, 0}, {255, 0}}, "brightness -100");
  ExpectMaps(BrightnessTone(-10), {{20, 0}, {25, 0}, {26, 1}, {27, 2}, {255, 230}},
             "brightness -10");  // 25 - 25.5 clipped, 26 - 25.5 rounded up

  ExpectMaps(ContrastTone(-100), {{0, 128}, {127, 128}, {255, 128}}, "contrast -100");
  ExpectMaps(ContrastTone(-50), {{0, 64}, {255, 191}, {128, 128}}, "contrast -50");
  ExpectMaps(ContrastTone(50), {{0, 0}, {63, 0}, {64, 1}, {100, 73}, {191, 255}}, "contrast 50");
  ExpectMaps(ContrastTone(99), {{127, 78}, {128, 178}, {126, 0}, {129, 255}}, "contrast 99");
  // At the limit a step at mid gray.
  ExpectMaps(ContrastTone(100), {{0, 0}, {127, 0}, {128, 255}, {255, 255}}, "contrast 100");

  ExpectMaps(GammaTone(1), {{0, 0}, {77, 77}, {255, 255}}, "gamma 1");
  ExpectMaps(GammaTone(2), {{0, 0}, {64, 128}, {255, 255}}, "gamma 2");
  ExpectMaps(GammaTone(0.5), {{128, 64}, {255, 255}}, "gamma 0.5");
  // 255 * (1/255)^(1/10) and 255 * (254/255)^10.
  ExpectMaps(GammaTone(10), {{0, 0}, {1, 147}, {255, 255}}, "gamma 10");
  ExpectMaps(GammaTone(0.1), {{1, 0}, {200, 22}, {254, 245}, {255, 255}}, "gamma 0.1");

  ExpectMaps(ThresholdTone(255), {{254, 254}, {255, 255}}, "threshold 255");
  ExpectMaps(ThresholdTone(254), {{253, 253}, {254, 255}, {255, 255}}, "threshold 254");
  ExpectMaps(ThresholdTone(128), {{0, 0}, {127, 127}, {128, 255}}, "threshold 128");
  ExpectMaps(ThresholdTone(0), {{0, 255}, {100, 255}}, "threshold 0");
  EXPECT_EQ(ThresholdTone(std::nullopt), IdentityTone());
}

TEST(ToneStage, NumbersApplyInTheirOrder) {
  ToneSettings tone;
  tone.Brightness = 10;
  tone.Contrast = 50;
  tone.Gamma = 2;
  tone.Threshold = 200;
  const ToneTable expected = Compose(
      Compose(Compose(BrightnessTone(10), ContrastTone(50)), GammaTone(2)), ThresholdTone(200));
  EXPECT_EQ(AdjustTone(tone), expected);
  // Not the other way round: gamma before contrast gives other values.
  EXPECT_NE(AdjustTone(tone),
            Compose(Compose(Compose(BrightnessTone(10), GammaTone(2)), ContrastTone(50)),
                    ThresholdTone(200)));
  // Worked through for one value: 100 + 25.5 = 126 (rounded), contrast 2x:
  // 124 -> 125, gamma 2: 255 * sqrt(125/255) = 178.5 -> 179, below 200.
  EXPECT_EQ(AdjustTone(tone)[100], 179);

  // The threshold reads the value after the others: brightness 40 makes
  // 160 into 262 -> 255, and 100 into 202, at least 200.
  ToneSettings light;
  light.Brightness = 40;
  light.Threshold = 200;
  EXPECT_EQ(AdjustTone(light)[50], 152);
  EXPECT_EQ(AdjustTone(light)[100], 255);

  // The mode comes first: equalize, then brightness.
  MosaicSettings s = Parsed();
  s.Tone.Mode = ToneMode::Equalize;
  s.Tone.Brightness = -20;
  GrayHistogram h{};
  h[10] = h[20] = h[30] = h[40] = 1;
  EXPECT_EQ(MakeToneTable(s, h, nullptr), Compose(EqualizeTone(h), BrightnessTone(-20)));
}

TEST(ToneStage, EqualizeSpreadsAKnownHistogram) {
  GrayHistogram h{};
  h[50] = 10;   // the darkest: 0
  h[60] = 30;   // (40 - 10) / 90 * 255 = 85
  h[100] = 30;  // 170
  h[101] = 30;  // 255
  const ToneTable t = EqualizeTone(h);
  ExpectMaps(
      t,
      {{0, 0}, {49, 0}, {50, 0}, {55, 0}, {60, 85}, {99, 85}, {100, 170}, {101, 255}, {255, 255}},
      "equalize");
  // One gray value only, or no pixel: nothing to spread.
  GrayHistogram flat{};
  flat[77] = 5;
  EXPECT_EQ(EqualizeTone(flat), IdentityTone());
  EXPECT_EQ(EqualizeTone(GrayHistogram{}), IdentityTone());
}

TEST(ToneStage, StretchCutsItsShareAtBothEnds) {
  GrayHistogram h{};
  h[0] = 1;      // below the share: cut
  h[40] = 98;    // 0
  h[140] = 100;  // 127.5 -> 128
  h[240] = 100;  // 255
  h[255] = 1;    // cut
  const ToneTable t = StretchTone(h, 0.01);
  ExpectMaps(t, {{0, 0}, {40, 0}, {140, 128}, {240, 255}, {255, 255}}, "stretch");
  EXPECT_EQ(StretchTone(h, 0.0)[40], 40);  // nothing cut: the range is the whole
  GrayHistogram flat{};
  flat[90] = 50;
  EXPECT_EQ(StretchTone(flat), IdentityTone());
}

// Ink proportional to the size's square up to a whole block at 20.
class FakeInk : public InkResponse {
 public:
  double Ink(std::int32_t size) const override {
    ++calls;
    return size <= 0 ? 0.0 : std::min(1.0, size * size / 400.0);
  }
  mutable int calls = 0;
};

// The ink of the cell the size table gives each gray value.
std::vector<double> InkOfSteps(const MosaicSettings& s, const ToneTable& tone,
                               const InkResponse& ink, const std::vector<int>& grays) {
  const SizeTable sizes(s, tone);
  std::vector<double> inks;
  for (int g : grays) {
    const CellSize& c = sizes[static_cast<std::uint8_t>(g)];
    inks.push_back(c.emits ? ink.Ink(c.size) : 0.0);
  }
  return inks;
}

TEST(ToneStage, AutoGivesARampMonotonicInkSpreadOverTheSizes) {
  // A 16-step ramp from black to white, each step as many pixels.
  std::vector<int> steps;
  GrayHistogram h{};
  for (int k = 0; k < 16; ++k) {
    steps.push_back(k * 17);
    h[static_cast<std::size_t>(k * 17)] = 100;
  }
  const FakeInk ink;
  for (const char* numbers : {"initial", "0/24/24", "invert"}) {
    SCOPED_TRACE(numbers);
    MosaicSettings s;
    if (std::string(numbers) == "0/24/24") {
      s.Texts.MinSize = "0";
      s.Texts.MaxSize = "24";
      s.Texts.Levels = "24";
    }
    s.Invert = std::string(numbers) == "invert";
    s.Tone.Mode = ToneMode::Auto;
    s = Parsed(s);
    const ToneTable tone = MakeToneTable(s, h, &ink);
    std::vector<double> inks = InkOfSteps(s, tone, ink, steps);
    if (s.Invert) std::reverse(inks.begin(), inks.end());
    // The ink falls from the darkest the sizes give to none, never rising.
    const double ink_max = ink.Ink(s.MaxSize);
    EXPECT_DOUBLE_EQ(inks.front(), ink_max);
    EXPECT_EQ(inks.back(), 0.0);
    for (std::size_t k = 1; k < inks.size(); ++k) EXPECT_LE(inks[k], inks[k - 1]) << k;
    // Spread: each step within one size's ink of its target, and most
    // steps apart from their neighbours.
    int distinct = 1;
    for (std::size_t k = 0; k < inks.size(); ++k) {
      const double target = ink_max * std::pow(1.0 - k / 15.0, kDarknessPower);
      EXPECT_NEAR(inks[k], target, 0.09) << k;
      if (k > 0 && inks[k] != inks[k - 1]) ++distinct;
    }
    EXPECT_GE(distinct, 11);
  }
  // Without the stage the classic sizes give 34 and 51 one size, 13.
  MosaicSettings classic = Parsed();
  const std::vector<double> inks = InkOfSteps(classic, IdentityTone(), ink, steps);
  EXPECT_EQ(inks[2], inks[3]);
}

TEST(ToneStage, AutoWithoutInkEstimatesItFromTheSize) {
  const EstimatedInk estimate(6);
  EXPECT_EQ(estimate.Ink(0), 0.0);
  EXPECT_NEAR(estimate.Ink(15), 0.497, 0.001);  // 1 - exp(-0.11 * 6.25)
  EXPECT_LT(estimate.Ink(14), estimate.Ink(15));
  MosaicSettings s = Parsed();
  s.Tone.Mode = ToneMode::Auto;
  EXPECT_EQ(InkMatchTone(s, nullptr), InkMatchTone(s, &estimate));
  // White is paper: the lightest values give no cell, black the largest.
  const SizeTable sizes(s, InkMatchTone(s, nullptr));
  EXPECT_FALSE(sizes[255].emits);
  EXPECT_FALSE(sizes[250].emits);
  EXPECT_EQ(sizes[0].size, 15);
}

TEST(ToneStage, RulesWithoutSizesLeaveTheValues) {
  MosaicSettings s;
  s.Texts.Levels = "0";  // every value fails
  s = Parsed(s);
  EXPECT_EQ(InkMatchTone(s, nullptr), IdentityTone());
  MosaicSettings none;
  none.Texts.BaseExtra = "-100";  // no value gives a cell
  none = Parsed(none);
  EXPECT_EQ(InkMatchTone(none, nullptr), IdentityTone());
}

// A flowing line's ink grows as its characters' size: the match gives each
// gray value the size nearest its share of the largest, never less than the
// smallest, where the grid's match (the ink of overlapping cells) spends
// the sizes otherwise.
TEST(ToneStage, FlowMatchGivesSizesInProportion) {
  struct Case {
    const char* name;
    bool invert;
    std::optional<std::int32_t> threshold;
    std::int32_t smallest;
  };
  const Case cases[] = {
      {"initial", false, std::nullopt, 4},
      {"smallest above the rule's", false, std::nullopt, 6},
      {"inverted", true, std::nullopt, 4},
      {"threshold", false, 200, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MosaicSettings s = Parsed();
    s.Invert = c.invert;
    s.Tone.Mode = ToneMode::Auto;
    s.Tone.Threshold = c.threshold;
    const SizeTable sizes(s, FlowInkMatchTone(s, c.smallest));
    // The size a flowing run sets for gray value v; 0 for paper.
    const auto set = [&](int v) {
      const CellSize& cell = sizes[static_cast<std::uint8_t>(v)];
      if (!cell.emits) return c.threshold ? 0 : c.smallest;
      return std::max(cell.size, c.smallest);
    };
    const int black = c.invert ? 255 : 0;
    EXPECT_EQ(set(black), 15);
    EXPECT_EQ(set(255 - black), c.threshold ? 0 : c.smallest);
    int previous = set(black);
    for (int k = 1; k < 255; ++k) {
      const int v = c.invert ? 255 - k : k;
      // The rule's sizes are 4 to 15, one apart.
      const double target = std::max<double>(c.smallest, 15 * (1.0 - k / 255.0));
      EXPECT_NEAR(set(v), target, 0.5) << v;
      EXPECT_LE(set(v), previous) << v;
      previous = set(v);
    }
  }
  // The grid's match of the same numbers gives mid gray another size.
  MosaicSettings s = Parsed();
  s.Tone.Mode = ToneMode::Auto;
  EXPECT_EQ(SizeTable(s, FlowInkMatchTone(s, 4))[128].size, 7);  // 15 * 0.498 = 7.47
  EXPECT_NE(SizeTable(s, InkMatchTone(s, nullptr))[128].size, 7);
  // A rule without any size leaves the values.
  MosaicSettings none;
  none.Texts.BaseExtra = "-100";
  EXPECT_EQ(FlowInkMatchTone(Parsed(none), 0), IdentityTone());
}

// The layout chooses the match of "auto", and nothing else: a flowing run
// matches the tones to a line's ink at its smallest size, whatever ink the
// grid's cells have, and only it asks for the sizes its spaces widen to.
TEST(ToneStage, TheLayoutChoosesTheMatchOfAuto) {
  GrayHistogram h{};
  for (int v = 40; v < 220; ++v) h[static_cast<std::size_t>(v)] = 10 + v % 7;
  const FakeInk ink;
  for (const ToneMode mode : {ToneMode::None, ToneMode::Equalize, ToneMode::Auto}) {
    SCOPED_TRACE(static_cast<int>(mode));
    MosaicSettings grid = Parsed();
    grid.Tone.Mode = mode;
    grid.Tone.Gamma = 1.3;
    MosaicSettings flow = grid;
    flow.Layout = LayoutMode::Flow;
    const RunTone cells = MakeTone(grid, h, &ink);
    const int calls = ink.calls;
    const RunTone lines = MakeTone(flow, h, &ink);
    EXPECT_EQ(ink.calls, calls) << "a flowing run measured the ink of the grid's cells";
    EXPECT_FALSE(cells.wanted);
    EXPECT_EQ(MakeToneTable(grid, h, &ink), cells.table);
    EXPECT_EQ(MakeToneTable(flow, h, &ink), lines.table);
    if (mode != ToneMode::Auto) {
      EXPECT_EQ(lines.table, cells.table);
      EXPECT_FALSE(lines.wanted);
      continue;
    }
    const ToneTable before = Compose(StretchTone(h), GammaTone(1.3));
    EXPECT_EQ(cells.table, Compose(before, InkMatchTone(grid, &ink)));
    const std::int32_t smallest = FlowSizesOf(flow).smallest;
    EXPECT_EQ(smallest, 4);
    EXPECT_EQ(lines.table, Compose(before, FlowInkMatchTone(flow, smallest)));
    EXPECT_EQ(MakeTone(flow, h, nullptr).table, lines.table);
    ASSERT_TRUE(lines.wanted);
    // The largest size with no random part for the darkest, none for white.
    EXPECT_DOUBLE_EQ((*lines.wanted)[0], 15.0);
    EXPECT_DOUBLE_EQ((*lines.wanted)[255], 0.0);
  }
}

TEST(ToneStage, SizeTableFoldsTheToneInAndCountsAnyRun) {
  // A tone that makes the cells no run of values: dark and light values
  // give cells, the middle none.
  ToneTable tone = IdentityTone();
  for (int v = 100; v < 200; ++v) tone[v] = 255;
  for (int v = 200; v < 256; ++v) tone[v] = 0;
  const MosaicSettings s = Parsed();
  const SizeTable sizes(s, tone);
  const SizeTable plain(s);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(sizes[v].size, plain[tone[v]].size) << v;
    EXPECT_EQ(sizes.Emits(v), plain.Emits(tone[v])) << v;
  }
  std::vector<std::uint8_t> row(100, 150);
  EXPECT_FALSE(sizes.AnyEmitting(row.data(), row.size()));
  EXPECT_EQ(sizes.CountEmitting(row.data(), row.size()), 0u);
  row[77] = 250;
  row[3] = 10;
  EXPECT_TRUE(sizes.AnyEmitting(row.data(), row.size()));
  EXPECT_EQ(sizes.CountEmitting(row.data(), row.size()), 2u);
  // With Invert the rule is given 255 - tone.
  MosaicSettings inverted = s;
  inverted.Invert = true;
  EXPECT_EQ(SizeTable(inverted, tone)[250].size, plain[255].size);
  EXPECT_EQ(SizeTable(inverted, IdentityTone())[250].size, plain[5].size);
}

// Records the cells of a run.
class CellsSink : public CellSink {
 public:
  void Begin(const MosaicSettings&) override {}
  void PutRun(const CellRun& run) override {
    for (const Cell& c : run.cells) cells.push_back(c);
  }
  void End() override {}
  void Abandon() noexcept override {}
  std::vector<Cell> cells;
};

class ToneRunTest : public ::testing::Test {
 protected:
  std::vector<Cell> Run(GrayPicture& picture, const InkResponse* ink = nullptr) {
    StringTextLines lines("abc");
    CellsSink sink;
    GenerateMosaic(settings, {picture, lines}, {feeds, random, NoProgressSink(), ink}, sink);
    return sink.cells;
  }
  MosaicSettings settings;
  TextFeeds feeds;
  RandomGenerator random;
};

TEST_F(ToneRunTest, ThresholdLeavesLightPixelsBlankAndCountCellsAgrees) {
  RowsPicture pic({{0, 100, 199, 200, 230, 255}});
  EXPECT_EQ(Run(pic).size(), 5u);  // the classic document: only white is blank
  settings.Tone.Threshold = 200;
  const std::vector<Cell> cells = Run(pic);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[2].left, 12 + 2 * 6 - 3);  // 199 still a cell, of size 6
  EXPECT_EQ(CountCells(settings, pic), 3);
  // With --invert white gets the largest letters: 200 and up are size 15,
  // and black no cell; 100 is taken as 155, 199 as 56.
  settings.Invert = true;
  std::vector<std::int32_t> sizes;
  for (const Cell& c : Run(pic)) sizes.push_back(c.font_size);
  EXPECT_EQ(sizes, (std::vector<std::int32_t>{8, 12, 15, 15, 15}));
  EXPECT_EQ(CountCells(settings, pic), 5);
}

TEST_F(ToneRunTest, AutoReadsTheHistogramAndCountCellsUsesTheSameTable) {
  // A dull picture, 100 to 160: stretched, its darkest gets the largest
  // size and its lightest no cell.
  std::vector<std::uint8_t> row;
  for (int v = 100; v <= 160; ++v) row.push_back(static_cast<std::uint8_t>(v));
  RowsPicture pic({row, row});
  settings.Tone.Mode = ToneMode::Auto;
  const FakeInk ink;
  const std::vector<Cell> cells = Run(pic, &ink);
  ASSERT_FALSE(cells.empty());
  EXPECT_GT(ink.calls, 0);
  EXPECT_EQ(cells.front().font_size, 15);
  EXPECT_EQ(CountCells(settings, pic, &ink), static_cast<std::int64_t>(cells.size()));
  EXPECT_LT(cells.size(), row.size() * 2);
  // The classic run of the same picture: all cells, none larger than 10.
  settings.Tone.Mode = ToneMode::None;
  const std::vector<Cell> classic = Run(pic);
  EXPECT_EQ(classic.size(), row.size() * 2);
  EXPECT_EQ(classic.front().font_size, 10);
}

TEST_F(ToneRunTest, ColoursStayThePicturesOwn) {
  ColourRowsPicture coloured({{10, 60, 120, 250}}, {{0x102030, 0x405060, 0x708090, 0xA0B0C0}});
  RowsPicture gray({{10, 60, 120, 250}});
  settings.Colour = true;
  settings.Tone.Mode = ToneMode::Equalize;
  settings.Tone.Gamma = 0.5;
  std::vector<std::int32_t> colours, grays;
  for (const Cell& c : Run(coloured)) colours.push_back(c.colour);
  for (const Cell& c : Run(gray)) grays.push_back(c.colour);
  // Equalized, 250 is white: no cell; the others keep their colours.
  EXPECT_EQ(colours, (std::vector<std::int32_t>{0x102030, 0x405060, 0x708090}));
  EXPECT_EQ(grays, (std::vector<std::int32_t>{0x0A0A0A, 0x3C3C3C, 0x787878}));
}

TEST_F(ToneRunTest, NoToneIsTheClassicRun) {
  RowsPicture pic({{0, 128, 255}, {64, 200, 32}});
  const std::vector<Cell> classic = Run(pic);
  settings.Tone.Mode = ToneMode::None;
  settings.Tone.Gamma = 1.0;
  feeds.Reset();
  random = RandomGenerator();
  const std::vector<Cell> none = Run(pic);
  ASSERT_EQ(none.size(), classic.size());
  for (std::size_t i = 0; i < none.size(); ++i) {
    EXPECT_EQ(none[i].font_size, classic[i].font_size);
    EXPECT_EQ(none[i].left, classic[i].left);
  }
}

}  // namespace
}  // namespace gq
