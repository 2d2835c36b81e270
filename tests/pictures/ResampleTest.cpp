// SPDX-License-Identifier: MIT
#include "pictures/Resample.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace gq {
namespace {

// Resamples a gray picture given as rows.
std::vector<std::uint8_t> Scale(const std::vector<std::vector<std::uint8_t>>& rows, PixelSize to) {
  const PixelSize from{static_cast<std::int32_t>(rows[0].size()),
                       static_cast<std::int32_t>(rows.size())};
  std::vector<std::int32_t> asked;
  auto out = Resample(from, to, 1, [&](std::int32_t y) {
    asked.push_back(y);
    return rows[y].data();
  });
  // Every row is read once, top to bottom.
  for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], std::int32_t(i));
  return out;
}

TEST(FitSize, OneSideGivenOrBoth) {
  struct Case {
    PixelSize picture;
    std::optional<std::int32_t> width, height;
    PixelSize fitted;
  } cases[] = {
      {{4000, 3000}, 400, {}, {400, 300}},  {{4000, 3000}, {}, 150, {200, 150}},
      {{4000, 3000}, 400, 400, {400, 300}},  // fits inside, keeps proportions
      {{3000, 4000}, 400, 300, {225, 300}},  // portrait: the height decides
      {{1920, 1080}, 100, {}, {100, 56}},    // 56.25 rounds to 56
      {{10, 5000}, 100, {}, {100, 50000}},   // growing is allowed
      {{5000, 10}, 100, {}, {100, 1}},       // never less than one pixel
      {{300, 189}, {}, {}, {300, 189}},      // neither: as it is
      {{0, 0}, 100, 100, {0, 0}},            // an empty picture stays empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.width << " x " << c.picture.height);
    const PixelSize got = FitSize(c.picture, c.width, c.height);
    EXPECT_EQ(got.width, c.fitted.width);
    EXPECT_EQ(got.height, c.fitted.height);
  }
}

TEST(Resample, HalvedCheckerboardIsAnEvenGray) {
  std::vector<std::vector<std::uint8_t>> board(64, std::vector<std::uint8_t>(64));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) board[y][x] = (x + y) % 2 ? 255 : 0;
  }
  // Halved, quartered, and halved one way only: no moiré, every new pixel
  // is the board's mean.
  for (PixelSize to : {PixelSize{32, 32}, PixelSize{16, 16}, PixelSize{32, 64}}) {
    SCOPED_TRACE(testing::Message() << to.width << " x " << to.height);
    const auto out = Scale(board, to);
    ASSERT_EQ(out.size(), std::size_t(to.width) * to.height);
    for (std::uint8_t v : out) EXPECT_EQ(v, 128);
  }
}

TEST(Resample, ShrinkingAveragesTheAreaByShare) {
  // Three pixels into two: each new one covers one and a half old ones.
  EXPECT_EQ(Scale({{0, 90, 180}}, {2, 1}), (std::vector<std::uint8_t>{30, 150}));
  // Down as across.
  EXPECT_EQ(Scale({{0}, {90}, {180}}, {1, 2}), (std::vector<std::uint8_t>{30, 150}));
  // Four into one: the mean.
  EXPECT_EQ(Scale({{10, 20}, {30, 41}}, {1, 1}), (std::vector<std::uint8_t>{25}));
}

TEST(Resample, GrowingInterpolatesBetweenCentres) {
  EXPECT_EQ(Scale({{0, 255}}, {4, 1}), (std::vector<std::uint8_t>{0, 64, 191, 255}));
  // The same size is the same picture.
  EXPECT_EQ(Scale({{1, 2, 3}, {4, 5, 6}}, {3, 2}), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

// Only the extent becomes the new picture: the pixels past it (a reduced
// decoding's padding) count by the share of them inside it; the whole
// picture as its extent is the same as none.
TEST(Resample, OnlyTheExtentIsResampled) {
  const std::vector<std::vector<std::uint8_t>> rows = {{0, 35, 70, 210}, {70, 70, 70, 70}};
  auto scaled = [&](PixelSize to, std::optional<Extent> extent) {
    return Resample(
        {4, 2}, to, 1, [&](std::int32_t y) { return rows[y].data(); }, extent);
  };
  // (0 + 35 + 70 + 210 / 2) / 3.5 = 60 above, 70 below; halved, 60 / 2 + 70 / 2.
  EXPECT_EQ(scaled({1, 2}, Extent{3.5, 2}), (std::vector<std::uint8_t>{60, 70}));
  EXPECT_EQ(scaled({1, 1}, Extent{3.5, 2}), (std::vector<std::uint8_t>{65}));
  // Half a row: the first row alone.
  EXPECT_EQ(scaled({1, 1}, Extent{3.5, 1}), (std::vector<std::uint8_t>{60}));
  for (PixelSize to : {PixelSize{4, 2}, PixelSize{3, 1}, PixelSize{7, 3}}) {
    EXPECT_EQ(scaled(to, Extent{4, 2}), scaled(to, std::nullopt));
  }
}

TEST(Resample, ChannelsAreKeptApart) {
  const std::vector<std::uint8_t> row = {255, 0, 0, 0, 0, 255};  // red, blue
  const auto out = Resample({2, 1}, {1, 1}, 3, [&](std::int32_t) { return row.data(); });
  EXPECT_EQ(out, (std::vector<std::uint8_t>{128, 0, 128}));
}

}  // namespace
}  // namespace gq
