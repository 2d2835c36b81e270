// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gq {

enum class ToneMode;
enum class LayoutMode;
struct ToneSettings;

// The numbers of the tone stage, in the order the stage applies them and
// every front end reads and checks them.
enum class ToneNumber { Brightness, Contrast, Gamma, Threshold };

// What one number of the tone stage may be. The command line's checks and
// help, the window's boxes and captions, the preview's sliders and the
// run's own check all read it from here.
struct ToneLimit {
  ToneNumber Number;
  // In English and in lower case: the command line's --gamma; capitalised,
  // the caption of its box and of its slider.
  const char* Name;
  // The number as the message of a value out of range names it.
  const char* Subject;
  double Min;
  double Max;
  // The decimals it takes: 0 for a whole number. The preview's slider moves
  // by the last of them, and the window's box shows as many.
  int Decimals;
  // Its value when none is given; none: off (the number may be off).
  std::optional<double> Default;
  // The command line's --help for its option: the value's name ("N"), and
  // what the number does, '\n' between the lines, its limits in place of
  // {range}, {default} and {max}.
  const char* Argument;
  const char* Help;
};

inline constexpr ToneLimit kToneLimits[] = {
    {ToneNumber::Brightness, "brightness", "Die Helligkeit", -100, 100, 0, 0.0, "N",
     "{range}: lighter or darker, after --tone (default {default})"},
    {ToneNumber::Contrast, "contrast", "Der Kontrast", -100, 100, 0, 0.0, "N",
     "{range}: more or less contrast about mid gray, after the\n"
     "brightness (default {default}; at {max} every pixel black or white)"},
    {ToneNumber::Gamma, "gamma", "Das Gamma", 0.1, 10, 1, 1.0, "G",
     "{range}: above 1 lightens the middle tones, after the\n"
     "contrast (default {default})"},
    {ToneNumber::Threshold, "threshold", "Die Schwelle", 0, 255, 0, std::nullopt, "N",
     "{range}: a pixel at least this light after the gamma\n"
     "becomes white, blank paper (with --invert: the largest\n"
     "characters)"},
};
inline constexpr std::size_t kToneNumberCount = std::size(kToneLimits);

constexpr const ToneLimit& LimitOf(ToneNumber number) {
  return kToneLimits[static_cast<int>(number)];
}
// The value a number takes when none is given (not for one that may be off).
constexpr double DefaultOf(ToneNumber number) { return *LimitOf(number).Default; }
// Whether the number may be off (and is, unless given).
constexpr bool MayBeOff(const ToneLimit& limit) { return !limit.Default; }
// Whether value lies in the range (not a NaN).
constexpr bool InRange(const ToneLimit& limit, double value) {
  return value >= limit.Min && value <= limit.Max;
}

// A number as the messages and the help write it, in its shortest form:
// "-100", "0.1", "10"; with a decimal comma in place of the point for the
// messages of a value out of range.
std::string ShownNumber(double value, bool decimal_comma = false);
// "Das Gamma muss zwischen 0,1 und 10 liegen": what a value out of range
// raises, in the window and in the run alike.
std::string OutOfRangeMessage(const ToneLimit& limit);

// The value of the number in the settings; none where it is off.
std::optional<double> ToneValue(const ToneSettings& tone, ToneNumber number);
// Sets the number (a whole number's value rounded); none turns it off
// where it may be off, and sets its default where it may not.
void SetToneValue(ToneSettings& tone, ToneNumber number, std::optional<double> value);

// Raises an Exception with OutOfRangeMessage for the first number, in the
// order of kToneLimits, that lies outside its range.
void CheckTone(const ToneSettings& tone);

// The modes' names in the order of ToneMode: "none", "auto", "equalize".
std::span<const char* const> ToneModeNames();
const char* ToneModeName(ToneMode mode);
std::optional<ToneMode> ParseToneMode(std::string_view name);
// The mode a run of this layout takes unless one is chosen: the classic
// "none" on the grid; a flowing run's sizes show its picture's tones only
// once stretched, so it takes "auto".
ToneMode DefaultToneMode(LayoutMode layout);

}  // namespace gq
