// SPDX-License-Identifier: MIT
#include "engine/RandomGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace gq {
namespace {

std::vector<std::int32_t> Draws(RandomGenerator& r, std::int32_t range, int n) {
  std::vector<std::int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.Draw(range));
  return out;
}

TEST(RandomGenerator, FirstDrawsAfterStart) {
  RandomGenerator a;
  EXPECT_EQ(Draws(a, 10, 10), (std::vector<std::int32_t>{0, 0, 8, 2, 2, 6, 3, 1, 3, 4}));
  RandomGenerator b;
  EXPECT_EQ(Draws(b, 1000, 10),
            (std::vector<std::int32_t>{0, 31, 861, 202, 272, 671, 318, 161, 372, 425}));
}

TEST(RandomGenerator, RangeZeroStillAdvances) {
  RandomGenerator r;
  EXPECT_EQ(Draws(r, 0, 5), (std::vector<std::int32_t>(5, 0)));
  EXPECT_EQ(Draws(r, 10, 5), (std::vector<std::int32_t>{6, 3, 1, 3, 4}));
}

TEST(RandomGenerator, NegativeRangeIsTakenUnsigned) {
  RandomGenerator r;
  r.Draw(1);
  r.Draw(1);
  // State after three steps; the result is the high half of state * 0xFFFFFFFF.
  std::uint32_t s = 0;
  for (int i = 0; i < 3; ++i) s = s * 134775813u + 1u;
  auto expected = static_cast<std::int32_t>((std::uint64_t{s} * 0xFFFFFFFFull) >> 32);
  EXPECT_EQ(r.Draw(-1), expected);
}

}  // namespace
}  // namespace gq
