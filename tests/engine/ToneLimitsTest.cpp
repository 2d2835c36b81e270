// SPDX-License-Identifier: MIT
#include "engine/ToneLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/MosaicSettings.h"
#include "platform/Exceptions.h"

namespace gq {
namespace {

// The message a run raises for its tone, or "" when it takes it.
std::string Refusal(const MosaicSettings& settings) {
  try {
    ParseSettings(settings);
  } catch (const EConvertError& e) {
    return "conversion: " + e.Message();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(ToneLimits, TheRunChecksEveryNumberAgainstItsRange) {
  struct Case {
    ToneNumber number;
    double value;
    const char* message;  // "" where it is taken
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {ToneNumber::Brightness, -100, ""},
      {ToneNumber::Brightness, 100, ""},
      {ToneNumber::Brightness, -101, "Die Helligkeit muss zwischen -100 und 100 liegen"},
      {ToneNumber::Brightness, 101, "Die Helligkeit muss zwischen -100 und 100 liegen"},
      {ToneNumber::Contrast, 100, ""},
      {ToneNumber::Contrast, -101, "Der Kontrast muss zwischen -100 und 100 liegen"},
      {ToneNumber::Contrast, 2147483647, "Der Kontrast muss zwischen -100 und 100 liegen"},
      {ToneNumber::Gamma, 0.1, ""},
      {ToneNumber::Gamma, 10, ""},
      {ToneNumber::Gamma, 0.099, "Das Gamma muss zwischen 0,1 und 10 liegen"},
      {ToneNumber::Gamma, 10.001, "Das Gamma muss zwischen 0,1 und 10 liegen"},
      {ToneNumber::Gamma, 0, "Das Gamma muss zwischen 0,1 und 10 liegen"},
      {ToneNumber::Gamma, nan, "Das Gamma muss zwischen 0,1 und 10 liegen"},
      {ToneNumber::Threshold, 0, ""},
      {ToneNumber::Threshold, 255, ""},
      {ToneNumber::Threshold, -1, "Die Schwelle muss zwischen 0 und 255 liegen"},
      {ToneNumber::Threshold, 256, "Die Schwelle muss zwischen 0 und 255 liegen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(LimitOf(c.number).Name) + " " + std::to_string(c.value));
    MosaicSettings settings;
    SetToneValue(settings.Tone, c.number, c.value);
    EXPECT_EQ(Refusal(settings), c.message);
  }
  // The first number out of range in the order of the stage is the one
  // told of; the texts of the size rule are read before the tone.
  MosaicSettings both;
  both.Tone.Gamma = 20;
  both.Tone.Threshold = 300;
  EXPECT_EQ(Refusal(both), "Das Gamma muss zwischen 0,1 und 10 liegen");
  both.Tone.Contrast = -200;
  EXPECT_EQ(Refusal(both), "Der Kontrast muss zwischen -100 und 100 liegen");
  both.Texts.Levels = "x";
  EXPECT_EQ(Refusal(both), "conversion: 'x' ist kein gültiger Integerwert");
  // Off is no value out of range.
  MosaicSettings off;
  SetToneValue(off.Tone, ToneNumber::Threshold, std::nullopt);
  EXPECT_FALSE(off.Tone.Threshold);
  EXPECT_EQ(Refusal(off), "");
}

TEST(ToneLimits, TheDefaultsAreTheSettingsOwnAndTheIdentity) {
  const ToneSettings initial;
  EXPECT_TRUE(initial.IsIdentity());
  for (const ToneLimit& limit : kToneLimits) {
    SCOPED_TRACE(limit.Name);
    EXPECT_EQ(ToneValue(initial, limit.Number), limit.Default);
    if (limit.Default) {
      EXPECT_TRUE(InRange(limit, *limit.Default));
    }
    // A number that may not be off takes its default for none.
    ToneSettings set;
    SetToneValue(set, limit.Number, limit.Min);
    EXPECT_EQ(ToneValue(set, limit.Number), limit.Min);
    SetToneValue(set, limit.Number, std::nullopt);
    EXPECT_EQ(ToneValue(set, limit.Number), limit.Default);
  }
}

TEST(ToneLimits, NumbersAndModesAreShownAsTheHelpAndTheMessagesWriteThem) {
  EXPECT_EQ(ShownNumber(-100), "-100");
  EXPECT_EQ(ShownNumber(0.1), "0.1");
  EXPECT_EQ(ShownNumber(10), "10");
  EXPECT_EQ(ShownNumber(2.25, true), "2,25");
  EXPECT_EQ(OutOfRangeMessage(LimitOf(ToneNumber::Gamma)),
            "Das Gamma muss zwischen 0,1 und 10 liegen");

  ASSERT_EQ(ToneModeNames().size(), 3u);
  for (const ToneMode mode : {ToneMode::None, ToneMode::Auto, ToneMode::Equalize}) {
    EXPECT_EQ(ParseToneMode(ToneModeName(mode)), mode);
  }
  EXPECT_STREQ(ToneModeName(ToneMode::Equalize), "equalize");
  EXPECT_FALSE(ParseToneMode("Auto"));
  EXPECT_FALSE(ParseToneMode(""));
  // The classic tone on the grid; a flowing run stretches its picture's.
  EXPECT_EQ(DefaultToneMode(LayoutMode::Grid), ToneMode::None);
  EXPECT_EQ(DefaultToneMode(LayoutMode::Flow), ToneMode::Auto);
}

}  // namespace
}  // namespace gq
