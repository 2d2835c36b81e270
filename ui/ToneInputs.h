// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "engine/MosaicSettings.h"

namespace gq {

// The tone boxes of the window as typed (UTF-8), with their initial texts.
// An empty threshold box (or one of spaces only) leaves the threshold off.
struct ToneTexts {
  ToneMode Mode = ToneMode::None;
  std::string Brightness = "0";
  std::string Contrast = "0";
  std::string Gamma = "1.0";
  std::string Threshold;
};

// Converts a decimal text to a double: leading spaces, one optional sign,
// digits with at most one decimal point or comma, and an optional exponent;
// nothing may follow. Raises EConvertError "'<text>' ist kein gültiger
// Gleitkommawert" for any other text, and for a number too large for a
// double. The text is UTF-8.
double StrToFloat(std::string_view text);

// The tone stage the boxes describe, read in the order brightness, contrast,
// gamma, threshold. The first box that holds no number raises its
// EConvertError; the first number outside its range raises an Exception
// naming the range.
ToneSettings ParseToneTexts(const ToneTexts& texts);

namespace msg {
inline constexpr const char* kInvalidFloat = "'%s' ist kein gültiger Gleitkommawert";
inline constexpr const char* kBrightnessRange = "Die Helligkeit muss zwischen -100 und 100 liegen";
inline constexpr const char* kContrastRange = "Der Kontrast muss zwischen -100 und 100 liegen";
inline constexpr const char* kGammaRange = "Das Gamma muss zwischen 0,1 und 10 liegen";
inline constexpr const char* kThresholdRange = "Die Schwelle muss zwischen 0 und 255 liegen";
}  // namespace msg

}  // namespace gq
