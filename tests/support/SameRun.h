// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include "engine/MosaicSettings.h"

namespace gq::test {

// Every setting of a run that a preset sets, and those it leaves, compared
// one by one so that a failure names the one that differs.
inline void ExpectSameRun(const MosaicSettings& got, const MosaicSettings& want) {
  EXPECT_EQ(got.Texts.MinSize, want.Texts.MinSize);
  EXPECT_EQ(got.Texts.MaxSize, want.Texts.MaxSize);
  EXPECT_EQ(got.Texts.Levels, want.Texts.Levels);
  EXPECT_EQ(got.Texts.GridSize, want.Texts.GridSize);
  EXPECT_EQ(got.Texts.RandomExtra, want.Texts.RandomExtra);
  EXPECT_EQ(got.Texts.BaseExtra, want.Texts.BaseExtra);
  EXPECT_EQ(got.Tone.Mode, want.Tone.Mode);
  EXPECT_EQ(got.Tone.Brightness, want.Tone.Brightness);
  EXPECT_EQ(got.Tone.Contrast, want.Tone.Contrast);
  EXPECT_DOUBLE_EQ(got.Tone.Gamma, want.Tone.Gamma);
  EXPECT_EQ(got.Tone.Threshold, want.Tone.Threshold);
  EXPECT_EQ(got.Layout, want.Layout);
  EXPECT_EQ(got.WeightLow, want.WeightLow);
  EXPECT_EQ(got.WeightHigh, want.WeightHigh);
  EXPECT_EQ(got.FitInk, want.FitInk);
  EXPECT_EQ(got.Case, want.Case);
  EXPECT_EQ(got.SkipSpaces, want.SkipSpaces);
  EXPECT_EQ(got.Unicode, want.Unicode);
  EXPECT_EQ(got.Colour, want.Colour);
}

}  // namespace gq::test
