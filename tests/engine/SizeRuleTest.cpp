// SPDX-License-Identifier: MIT
#include "engine/SizeRule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gq {
namespace {

// Size of a pixel of depth d (gray value chosen so that level = Levels - d).
CellSize SizeAtDepth(int levels, int min, int max, int base, int depth) {
  for (int v = 0; v < 256; ++v) {
    long long level = std::llround(v / 255.0 * levels);
    if (levels - level == depth) return ComputeCellSize(v, levels, min, max, base);
  }
  ADD_FAILURE() << "no gray value has depth " << depth;
  return {};
}

TEST(SizeRule, InitialSettingsGiveDepthPlusMin) {
  // Levels 12, 3..15: step equals depth; black is 15, white emits nothing.
  EXPECT_EQ(ComputeCellSize(0, 12, 3, 15, 0).size, 15);
  EXPECT_FALSE(ComputeCellSize(255, 12, 3, 15, 0).emits);
  EXPECT_EQ(ComputeCellSize(255, 12, 3, 15, 0).size, 0);
  for (int d = 1; d <= 12; ++d) EXPECT_EQ(SizeAtDepth(12, 3, 15, 0, d).size, 3 + d) << d;
}

TEST(SizeRule, TiesRoundToEven) {
  // The quotient is exactly 1.5: depth 1, 3, 5, 7 give step 2, 4, 8, 10.
  const int expected[] = {5, 6, 7, 9, 11, 12, 13, 15};
  for (int d = 1; d <= 8; ++d) EXPECT_EQ(SizeAtDepth(8, 3, 15, 0, d).size, expected[d - 1]) << d;
}

TEST(SizeRule, MinAboveMaxUsesTheAbsoluteDifference) {
  for (int d = 1; d <= 12; ++d) EXPECT_EQ(SizeAtDepth(12, 15, 3, 0, d).size, 15 + d) << d;
}

struct PrecisionCase {
  int levels, min, max, v, step;
};

TEST(SizeRule, ExtendedPrecisionDecidesCloseCases) {
  const PrecisionCase cases[] = {
      {14, 0, 59, 128, 29},  // exact 29.5 would give 30, and so would double
      {88, 3, 15, 96, 8},    // depth 55: double precision gives 7
  };
  for (const auto& c : cases) {
    CellSize cell = ComputeCellSize(c.v, c.levels, c.min, c.max, 0);
    EXPECT_EQ(cell.size, c.step + c.min) << c.levels << " " << c.v;
  }
  // Levels 22, 0..29, depth 11: the exact 14.5 becomes 15.
  EXPECT_EQ(SizeAtDepth(22, 0, 29, 0, 11).size, 15);
}

TEST(SizeRule, FirstRoundingMatchesExactRoundingForEveryLevelCount) {
  // round(v / 255 * L) computed exactly: ties cannot occur, so compare with
  // integer rounding of v * L / 255.
  for (int levels = 1; levels <= 255; ++levels) {
    for (int v = 0; v < 256; ++v) {
      long long exact = (2LL * v * levels + 255) / 510;
      int abs_diff = 255;  // quotient 255 / levels, depth = levels - level
      CellSize cell = ComputeCellSize(v, levels, 0, abs_diff, 0);
      long double q = static_cast<long double>(abs_diff) / levels;
      long long step = std::llrint(static_cast<long double>(levels - exact) * q);
      ASSERT_EQ(cell.size, step) << levels << " " << v;
    }
  }
}

TEST(SizeRule, BaseExtraAddsToEveryPixel) {
  EXPECT_EQ(ComputeCellSize(255, 12, 3, 15, 4).size, 4);  // white pixels too
  EXPECT_TRUE(ComputeCellSize(255, 12, 3, 15, 4).emits);
  EXPECT_FALSE(ComputeCellSize(0, 12, 3, 15, -15).emits);
  EXPECT_EQ(ComputeCellSize(0, 12, 3, 15, -14).size, 1);
}

TEST(SizeRule, HalfRoundsToEven) {
  const std::pair<int, int> cases[] = {{15, 8}, {13, 6}, {9, 4}, {5, 2}, {6, 3}, {12, 6}};
  for (auto [size, half] : cases) {
    // Levels 1, 0..0: every pixel has step 0, so the size is the base.
    CellSize cell = ComputeCellSize(0, 1, 0, 0, size);
    EXPECT_EQ(cell.half, half) << size;
  }
}

TEST(SizeRule, LevelsZeroFaultsAtEveryGrayValue) {
  for (int v : {0, 100, 255}) {
    EXPECT_EQ(ComputeCellSize(v, 0, 3, 15, 0).error, CellSize::Error::ZeroDivide) << v;
    EXPECT_EQ(ComputeCellSize(v, 0, 7, 7, 0).error, CellSize::Error::InvalidOp) << v;
  }
  // The flags are left clear for whatever runs next.
  EXPECT_EQ(ComputeCellSize(255, 12, 3, 15, 0).error, CellSize::Error::None);
}

TEST(SizeRule, WrapsLikeThirtyTwoBitIntegers) {
  // Black pixel: step 12, plus MinSize INT32_MAX - 5 wraps negative.
  CellSize cell = ComputeCellSize(0, 12, INT32_MAX - 5, INT32_MAX - 5 - 12, 0);
  EXPECT_EQ(cell.size, static_cast<std::int32_t>(0x80000006u));
  EXPECT_FALSE(cell.emits);
}

TEST(SizeRule, CountingARowAgreesWithTheTableForEverySetting) {
  // Every value, in an order that is not sorted, and long enough to take
  // more than one block of the compared count.
  std::vector<std::uint8_t> row(3 << 20);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 167 + i / 7);
  const struct {
    const char* name;
    const char *levels, *min, *max, *base;
    bool invert;
  } cases[] = {
      {"initial: the darker values", "12", "3", "15", "0", false},
      {"inverted: the lighter values", "12", "3", "15", "0", true},
      {"none", "12", "3", "15", "-100", false},
      {"every value", "12", "3", "15", "1", false},
      // A negative minimum makes the light grays blank between white and
      // the dark grays: two runs of values give cells.
      {"two runs", "12", "-5", "15", "3", false},
  };
  for (const auto& c : cases) {
    MosaicSettings s;
    s.Texts = {c.min, c.max, c.levels, "6", "0", c.base};
    s.Invert = c.invert;
    s = ParseSettings(s);
    const SizeTable table(s);
    std::size_t expected = 0;
    for (std::uint8_t v : row) expected += table.Emits(v);
    EXPECT_EQ(table.CountEmitting(row.data(), row.size()), expected) << c.name;
    // Whether any value of a stretch gives a cell, for stretches that end
    // before, at and after the one value of theirs that does.
    int blank = 0;
    while (blank < 256 && table.Emits(static_cast<std::uint8_t>(blank))) ++blank;
    for (int v = 0; v < 256 && blank < 256; ++v) {
      std::vector<std::uint8_t> light(200, static_cast<std::uint8_t>(blank));
      light[150] = static_cast<std::uint8_t>(v);
      for (std::size_t n : {std::size_t{150}, std::size_t{151}, std::size_t{200}}) {
        EXPECT_EQ(table.AnyEmitting(light.data(), n), n > 150 && table.Emits(v) == 1)
            << c.name << " " << v << " " << n;
      }
    }
    EXPECT_EQ(table.CountEmitting(row.data() + 1, 1000), [&] {
      std::size_t n = 0;
      for (int i = 1; i <= 1000; ++i) n += table.Emits(row[i]);
      return n;
    }()) << c.name;
  }
}

}  // namespace
}  // namespace gq
