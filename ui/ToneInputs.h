// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/MosaicSettings.h"
#include "engine/ToneLimits.h"

namespace gq {

// A value of a number of the tone stage as its box shows it: with the
// decimals of its limits ("1.0"); empty for off.
std::string ToneBoxText(const ToneLimit& limit, std::optional<double> value);
// The caption of its slider, "Gamma", and of its box, with the range:
// "Gamma (0.1-10):", "Brightness (±100):".
std::string ToneName(const ToneLimit& limit);
std::string ToneCaption(const ToneLimit& limit);

// A number's slider moves by the last of its decimals, from one step below
// its range, for off, where it may be off; it starts at the default.
struct ToneSliderSteps {
  int low;
  int high;
  int initial;
};
ToneSliderSteps SliderOf(const ToneLimit& limit);
// The slider's step for a value (none: off), and the value of a step.
int SliderStep(const ToneLimit& limit, std::optional<double> value);
std::optional<double> SliderValue(const ToneLimit& limit, int step);

// The tone boxes of the window as typed (UTF-8), with their initial texts,
// the defaults. An empty threshold box (or one of spaces only) leaves the
// threshold off.
struct ToneTexts {
  ToneMode Mode = ToneSettings{}.Mode;
  // In the order of kToneLimits.
  std::array<std::string, kToneNumberCount> Numbers = Initials();

  std::string& Text(ToneNumber number) { return Numbers[static_cast<std::size_t>(number)]; }
  const std::string& Text(ToneNumber number) const {
    return Numbers[static_cast<std::size_t>(number)];
  }
  static std::string Initial(ToneNumber number) {
    return ToneBoxText(LimitOf(number), LimitOf(number).Default);
  }
  static std::array<std::string, kToneNumberCount> Initials() {
    std::array<std::string, kToneNumberCount> initials;
    for (const ToneLimit& limit : kToneLimits) {
      initials[static_cast<std::size_t>(limit.Number)] = Initial(limit.Number);
    }
    return initials;
  }
};

// Converts a decimal text to a double: leading spaces, one optional sign,
// digits with at most one decimal point or comma, and an optional exponent;
// nothing may follow. Raises EConvertError "'<text>' ist kein gültiger
// Gleitkommawert" for any other text, and for a number too large for a
// double. The text is UTF-8.
double StrToFloat(std::string_view text);

// The tone stage the boxes describe, read in the order of kToneLimits:
// brightness, contrast, gamma, threshold. The first box that holds no
// number raises its EConvertError; the first number outside its range
// raises an Exception with its OutOfRangeMessage, as the run would.
ToneSettings ParseToneTexts(const ToneTexts& texts);

// The weights of the letters as the window's "Weights" box holds them:
// "off" (or nothing) for the font's own weight, else the lightest and the
// heaviest CSS weight, "200-700".
inline constexpr std::int32_t kWeightsBoxLightest = 100;
inline constexpr std::int32_t kWeightsBoxHeaviest = 900;
struct WeightsBoxRange {
  std::int32_t Low = 0, High = 0;  // 0: off
};
inline constexpr const char* kWeightsOff = "off";
// The box's text for a range: "off", "200-700".
std::string WeightsBoxText(std::int32_t low, std::int32_t high);
// Reads the box: spaces around the numbers and the dash are taken, and
// "off" in any case. Any other text, or weights outside 100 to 900 or the
// heavier first, raises an Exception with kInvalidWeights.
WeightsBoxRange ParseWeightsBox(std::string_view text);

namespace msg {
inline constexpr const char* kInvalidFloat = "'%s' ist kein gültiger Gleitkommawert";
inline constexpr const char* kInvalidWeights =
    "Weights takes off or two weights from 100 to 900, the lighter first (200-700), not '%s'";
}  // namespace msg

}  // namespace gq
