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
  // The third state is 3698175007. Taken as 0xFFFFFFFF, the range gives the
  // high half of state * (2^32 - 1), the state less one: 3698175006, which
  // comes back as a negative 32-bit value.
  EXPECT_EQ(r.Draw(-1), -596792290);
  EXPECT_EQ(r.State(), 3698175007u);
  // -2^31 is 2^31: half of each state (1, 134775814, 3698175007), rounded down.
  RandomGenerator half;
  EXPECT_EQ(Draws(half, INT32_MIN, 3), (std::vector<std::int32_t>{0, 67387907, 1849087503}));
}

}  // namespace
}  // namespace gq
