// SPDX-License-Identifier: MIT
#include "engine/InkFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "engine/GenerateMosaic.h"
#include "engine/TextLines.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::RowsPicture;

// A font of three weights whose letters ink in proportion to their size:
// a field of the sample inks size / 20, an "i" half of that, an "m" half as
// much again, a space nothing; the light weight 0.6 times the ink, the bold
// 1.6 times.
class FakeInk : public InkResponse {
 public:
  double Ink(std::int32_t size) const override { return std::min(size / 20.0, 1.0); }
  std::vector<std::int32_t> Weights(std::int32_t low, std::int32_t high) const override {
    std::vector<std::int32_t> in;
    for (std::int32_t w : {200, 400, 700}) {
      if (w >= low && w <= high) in.push_back(w);
    }
    return in;
  }
  static double OfWeight(std::int32_t weight) {
    return weight == 200 ? 0.6 : weight == 700 ? 1.6 : 1.0;
  }
  static double OfGlyph(std::string_view glyph) {
    return glyph == " " ? 0.0 : glyph == "i" ? 0.5 : glyph == "m" ? 1.5 : 1.0;
  }
  double WeightedInk(std::int32_t size, std::int32_t weight) const override {
    return std::min(Ink(size) * OfWeight(weight), 1.0);
  }
  double GlyphInk(std::string_view glyph, std::int32_t size, std::int32_t weight) const override {
    return std::min(Ink(size) * OfWeight(weight) * OfGlyph(glyph), 1.0);
  }
};

struct Placed {
  std::int32_t size, weight;
  std::int64_t left, top;
  std::string glyph;
};

class Recording : public CellSink {
 public:
  void Begin(const MosaicSettings&) override {}
  void PutRun(const CellRun& run) override {
    EXPECT_FALSE(run.baseline) << "a row of the grid is put in its blocks";
    for (const Cell& c : run.cells) {
      cells.push_back({c.font_size, c.weight, static_cast<std::int64_t>(c.left),
                       static_cast<std::int64_t>(c.top), std::string(c.glyph)});
    }
  }
  void End() override {}
  void Abandon() noexcept override {}
  std::vector<Placed> cells;
};

// The ink of a placed cell, as the fake font gives it.
double InkOf(const Placed& c) {
  return FakeInk().GlyphInk(c.glyph, c.size, c.weight == 0 ? 400 : c.weight);
}

RowsPicture Flat(std::uint8_t gray, int width, int height) {
  return RowsPicture(std::vector<std::vector<std::uint8_t>>(
      static_cast<std::size_t>(height), std::vector<std::uint8_t>(width, gray)));
}

std::vector<Placed> RunFake(const MosaicSettings& settings, GrayPicture& picture,
                            const std::string& text) {
  StringTextLines lines(text);
  TextFeeds feeds;
  RandomGenerator random;
  FakeInk ink;
  Recording sink;
  MosaicSettings s = settings;
  s.Texts.MinSize = "2";
  s.Texts.MaxSize = "20";
  s.Texts.Levels = "9";
  GenerateMosaic(s, {picture, lines}, {feeds, random, NoProgressSink(), &ink}, sink);
  return sink.cells;
}

// The mean ink of the cells whose column and row (in cells of the grid of
// 6, from the first cell's place) fall in the ranges.
double MeanInk(const std::vector<Placed>& cells, int x0, int x1, int y0, int y1) {
  double sum = 0;
  int n = 0;
  for (const Placed& c : cells) {
    // The cell's grid point is its corner plus half its size.
    const auto x = static_cast<int>((c.left + std::llrint(c.size / 2.0)) / 6 - 2);
    const auto y = static_cast<int>((c.top + std::llrint(c.size / 2.0)) / 6 - 2);
    if (x >= x0 && x < x1 && y >= y0 && y < y1) {
      sum += InkOf(c);
      ++n;
    }
  }
  return n ? sum / n : 0.0;
}

// The mean ink of each column of a grid of width by height cells, after
// the cells' inks are blurred along the rows by a Gaussian of one cell
// (the edges extended).
std::vector<double> BlurredColumns(const std::vector<Placed>& cells, int width, int height) {
  std::vector<double> ink(static_cast<std::size_t>(width * height), 0.0);
  for (const Placed& c : cells) {
    const auto x = static_cast<int>((c.left + std::llrint(c.size / 2.0)) / 6 - 2);
    const auto y = static_cast<int>((c.top + std::llrint(c.size / 2.0)) / 6 - 2);
    if (x >= 0 && x < width && y >= 0 && y < height)
      ink[static_cast<std::size_t>(y * width + x)] = InkOf(c);
  }
  double weights[9], sum = 0;
  for (int k = -4; k <= 4; ++k) sum += weights[k + 4] = std::exp(-0.5 * k * k);
  std::vector<double> columns(static_cast<std::size_t>(width), 0.0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double v = 0;
      for (int k = -4; k <= 4; ++k) {
        const int at = std::clamp(x + k, 0, width - 1);
        v += weights[k + 4] / sum * ink[static_cast<std::size_t>(y * width + at)];
      }
      columns[static_cast<std::size_t>(x)] += v / height;
    }
  }
  return columns;
}

struct FlatCase {
  const char* name;
  std::uint8_t gray;
  const char* text;
  bool weights;
};

// Flat grays come out flat, whatever the characters: the ink they ask for
// on the whole, the same in the left half of the rows as in the right, in
// the first rows as in the last, and in every band of columns (no streak).
TEST(InkFit, FlatGraysComeOutFlat) {
  const FlatCase cases[] = {
      {"mid gray, mixed letters", 128, "mini mum", false},
      {"light gray, mixed letters", 200, "minimum", false},
      {"darker gray, letters and spaces", 110, "mama ia", false},
      {"mid gray with weights", 128, "mini mum", true},
      {"darker gray with weights", 100, "mami a", true},
  };
  for (const FlatCase& c : cases) {
    SCOPED_TRACE(c.name);
    MosaicSettings s;
    s.FitInk = true;
    if (c.weights) {
      s.WeightLow = 200;
      s.WeightHigh = 700;
    }
    RowsPicture picture = Flat(c.gray, 96, 48);
    const std::vector<Placed> cells = RunFake(s, picture, c.text);
    ASSERT_EQ(cells.size(), 96u * 48u);
    // What the classic size of the gray, at its weight, inks on average.
    MosaicSettings parsed = s;
    parsed.Texts.MinSize = "2";
    parsed.Texts.MaxSize = "20";
    parsed.Texts.Levels = "9";
    parsed = ParseSettings(parsed);
    const SizeTable sizes(parsed);
    const InkPlan plan = MakeInkPlan(parsed, sizes, IdentityTone(), FakeInk());
    const double target = plan.target[c.gray];
    EXPECT_NEAR(MeanInk(cells, 0, 96, 0, 48), target, 0.01);
    EXPECT_NEAR(MeanInk(cells, 0, 48, 0, 48), MeanInk(cells, 48, 96, 0, 48), 0.01);
    EXPECT_NEAR(MeanInk(cells, 0, 96, 0, 24), MeanInk(cells, 0, 96, 24, 48), 0.01);
    // The eye sees letters merged: a space's ink made up by the letter
    // beside it, across the edge of a band, is no streak.
    const std::vector<double> columns = BlurredColumns(cells, 96, 48);
    for (int band = 0; band < 96; band += 8) {
      const double mean =
          std::accumulate(columns.begin() + band, columns.begin() + band + 8, 0.0) / 8;
      EXPECT_NEAR(mean, target, 0.03) << "columns " << band;
    }
  }
}

// A space inks nothing: its share is made up by the letters around it,
// which the classic sizes leave short.
TEST(InkFit, ASpacesInkIsMadeUpByItsNeighbours) {
  RowsPicture picture = Flat(170, 64, 32);
  MosaicSettings fitted;
  fitted.FitInk = true;
  const std::vector<Placed> fit = RunFake(fitted, picture, "a a");
  const std::vector<Placed> classic = RunFake(MosaicSettings{}, picture, "a a");
  const double asked = FakeInk().Ink(classic.front().size);
  EXPECT_NEAR(MeanInk(classic, 0, 64, 0, 32), asked * 2 / 3, 0.01);
  EXPECT_NEAR(MeanInk(fit, 0, 64, 0, 32), asked, 0.01);
  // The letters grow for it.
  double letters = 0;
  int n = 0;
  for (const Placed& c : fit) {
    if (c.glyph == "a") {
      letters += c.size;
      ++n;
    }
  }
  EXPECT_GT(letters / n, classic.front().size + 2);
}

// Without fitting, the weight follows the darkness alone, of the weights
// the font has in the range.
TEST(InkFit, WeightsFollowTheDarkness) {
  RowsPicture picture({{0, 90, 160, 230}});
  MosaicSettings s;
  s.WeightLow = 200;
  s.WeightHigh = 700;
  const std::vector<Placed> cells = RunFake(s, picture, "mi");
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].weight, 700);
  EXPECT_EQ(cells[1].weight, 400);
  EXPECT_EQ(cells[2].weight, 400);
  EXPECT_EQ(cells[3].weight, 200);
  // The sizes stay the classic ones.
  const std::vector<Placed> classic = RunFake(MosaicSettings{}, picture, "mi");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cells[i].size, classic[i].size);
}

// The error is carried the way a row is read: ahead along the row, then
// behind, below and ahead in the next; a paper cell passes nothing on.
TEST(InkFit, RowsCarryTheirErrorTheWayTheyAreRead) {
  struct Case {
    const char* name;
    bool right_to_left;
    int first, ahead, behind;
  };
  const Case cases[] = {
      {"left to right", false, 2, 3, 1},
      {"right to left", true, 2, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InkDiffusion diffusion(5);
    diffusion.BeginRow(c.right_to_left);
    // Of 0.4 asked, nothing given (a space).
    diffusion.Place(c.first, 0.4, diffusion.Wanted(c.first, 0.4), 0.0, true);
    EXPECT_DOUBLE_EQ(diffusion.Wanted(c.ahead, 0.0), 0.4 * 7 / 16);
    EXPECT_DOUBLE_EQ(diffusion.Wanted(c.behind, 0.0), 0.0);
    diffusion.BeginRow(c.right_to_left);
    EXPECT_DOUBLE_EQ(diffusion.Wanted(c.behind, 0.0), 0.4 * 3 / 16);
    EXPECT_DOUBLE_EQ(diffusion.Wanted(c.first, 0.0), 0.4 * 5 / 16);
    EXPECT_DOUBLE_EQ(diffusion.Wanted(c.ahead, 0.0), 0.4 * 1 / 16);
  }
  // A right-to-left row of a flat gray read from the right is as flat as
  // one read from the left: the error never runs against the reading.
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "read from the right" : "read from the left");
    const float inks[] = {0.0f, 0.25f, 0.5f, 0.75f};
    InkDiffusion diffusion(40);
    double first_half = 0, second_half = 0;
    for (int y = 0; y < 20; ++y) {
      diffusion.BeginRow(rtl);
      for (int i = 0; i < 40; ++i) {
        const int x = rtl ? 39 - i : i;
        const double wanted = diffusion.Wanted(x, 0.4);
        const double given = inks[NearestInk(inks, 4, wanted)];
        diffusion.Place(x, 0.4, wanted, given, false);
        (i < 20 ? first_half : second_half) += given;
      }
    }
    EXPECT_NEAR(first_half / 400, 0.4, 0.02);
    EXPECT_NEAR(second_half / 400, 0.4, 0.02);
  }
}

// A glyph's choices are looked up by their sorted inks: the nearest ink
// is the one a look at every choice finds.
TEST(InkFit, TheSortedLookUpFindsTheNearestInk) {
  FakeInk ink;
  InkPlan plan;
  plan.sizes = {2, 4, 6, 9, 13, 20};
  plan.weights = {200, 400, 700};
  for (std::int32_t size : plan.sizes) {
    for (std::int32_t weight : plan.weights) plan.choices.push_back({size, size / 2, weight});
  }
  GlyphInkTable table(ink, plan);
  for (const char* glyph : {"a", "i", "m", " ", "\xC3\xA9"}) {
    SCOPED_TRACE(glyph);
    std::vector<float> inks;
    for (const InkChoice& c : plan.choices) {
      inks.push_back(static_cast<float>(ink.GlyphInk(glyph, c.size, c.weight)));
    }
    const GlyphInks sorted = table.Of(glyph);
    ASSERT_EQ(sorted.n, plan.choices.size());
    EXPECT_EQ(sorted.Blank(), std::string_view(glyph) == " ");
    EXPECT_EQ(table.Name(table.Id(glyph)), glyph);
    for (double wanted = -0.2; wanted < 1.3; wanted += 0.01) {
      const auto [c, found] = sorted.Nearest(wanted);
      EXPECT_FLOAT_EQ(found, inks[NearestInk(inks.data(), inks.size(), wanted)]) << wanted;
      EXPECT_FLOAT_EQ(found, inks[c]);
    }
  }
}

// A light field beside one darker than its letters can print gets the ink
// it asks for itself, a few cells past the edge.
TEST(InkFit, ALightFieldBesideADarkerOneGetsItsOwnInk) {
  std::vector<std::vector<std::uint8_t>> rows(20, std::vector<std::uint8_t>(60, 200));
  for (auto& row : rows) std::fill(row.begin(), row.begin() + 30, 0);
  RowsPicture picture(rows);
  MosaicSettings s;
  s.FitInk = true;
  const std::vector<Placed> fit = RunFake(s, picture, "mi");
  const std::vector<Placed> classic = RunFake(MosaicSettings{}, picture, "mi");
  // Past the first few columns, the light field gets the ink it asks for,
  // though its "i"s ink half of what the dark field asks for.
  EXPECT_NEAR(MeanInk(fit, 33, 60, 0, 20), FakeInk().Ink(classic.back().size), 0.03);
}

// A letter that also inks half as much in the block to its right: the
// fitting counts that ink where it falls, so the letters come out smaller
// and the paper each block keeps is what the gray asks for.
class SpillingInk : public FakeInk {
 public:
  GlyphFootprint Footprint(std::string_view glyph, std::int32_t size, std::int32_t weight,
                           std::int32_t split) const override {
    const auto own = static_cast<float>(GlyphInk(glyph, size, weight));
    GlyphFootprint print{0, 0, 2 * split, split, {}};
    for (std::int32_t y = 0; y < split; ++y) {
      for (std::int32_t x = 0; x < 2 * split; ++x) print.cover.push_back(x < split ? own : own / 2);
    }
    return print;
  }
};

TEST(InkFit, InkReachingIntoTheNextBlockIsCountedThere) {
  RowsPicture picture = Flat(150, 64, 32);
  StringTextLines lines("minimum");
  TextFeeds feeds;
  RandomGenerator random;
  SpillingInk ink;
  Recording sink;
  MosaicSettings s;
  s.FitInk = true;
  s.Texts.MinSize = "2";
  s.Texts.MaxSize = "20";
  s.Texts.Levels = "9";
  GenerateMosaic(s, {picture, lines}, {feeds, random, NoProgressSink(), &ink}, sink);
  ASSERT_EQ(sink.cells.size(), 64u * 32u);
  MosaicSettings parsed = ParseSettings(s);
  const InkPlan plan = MakeInkPlan(parsed, SizeTable(parsed), IdentityTone(), ink);
  const double asked = plan.target[150];
  // Each block's paper: what its own letter and the one on its left leave.
  double own = 0, inked = 0;
  int n = 0;
  for (std::size_t i = 0; i < sink.cells.size(); ++i) {
    const double a = InkOf(sink.cells[i]);
    const double left = i % 64 == 0 ? 0.0 : InkOf(sink.cells[i - 1]) / 2;
    own += a;
    inked += 1 - (1 - a) * (1 - left);
    ++n;
  }
  // Letters of the ink asked would leave the blocks 0.125 darker.
  EXPECT_NEAR(inked / n, asked, 0.05);
  EXPECT_LT(own / n, asked - 0.05) << "the letters do not shrink for the ink they spill";
}

// The search runs on several threads over stripes of columns: a picture
// wide enough for many stripes comes out the same on every run, letters
// that ink only their own block or also the next.
TEST(InkFit, AWidePictureComesOutTheSameEveryTime) {
  std::vector<std::vector<std::uint8_t>> rows(40, std::vector<std::uint8_t>(400));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      rows[y][x] = static_cast<std::uint8_t>(60 + (x * 7 + y * 3) % 150);
    }
  }
  MosaicSettings s;
  s.FitInk = true;
  s.WeightLow = 200;
  s.WeightHigh = 700;
  s.Texts.MinSize = "2";
  s.Texts.MaxSize = "20";
  s.Texts.Levels = "9";
  const FakeInk own;
  const SpillingInk spilling;
  for (const InkResponse* ink :
       {static_cast<const InkResponse*>(&own), static_cast<const InkResponse*>(&spilling)}) {
    std::vector<std::vector<Placed>> runs;
    for (int run = 0; run < 4; ++run) {
      RowsPicture picture(rows);
      StringTextLines lines("a minimum of ink");
      TextFeeds feeds;
      RandomGenerator random;
      Recording sink;
      GenerateMosaic(s, {picture, lines}, {feeds, random, NoProgressSink(), ink}, sink);
      runs.push_back(sink.cells);
    }
    for (std::size_t run = 1; run < runs.size(); ++run) {
      ASSERT_EQ(runs[run].size(), runs[0].size());
      for (std::size_t i = 0; i < runs[0].size(); ++i) {
        ASSERT_EQ(runs[run][i].size, runs[0][i].size) << "run " << run << ", cell " << i;
        ASSERT_EQ(runs[run][i].weight, runs[0][i].weight) << "run " << run << ", cell " << i;
      }
    }
  }
}

}  // namespace
}  // namespace gq
