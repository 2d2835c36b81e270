// SPDX-License-Identifier: MIT
#include "ui/ToneInputs.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/IntConvert.h"

namespace gq {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number a decimal text spells, or nothing where the text is no number
// or too large for a double.
std::optional<double> TryStrToFloat(std::string_view text) {
  // Leading spaces are skipped but trailing ones are not, so "1.5 " fails at the final end check.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // from_chars takes no '+' and no comma, so the number is copied into the
  // form it takes while it is checked.
  std::string number;
  // A '+' is dropped and a '-' kept, since the copy is what from_chars reads.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) number += text[i++], ++digits;
  // A comma counts as the decimal point, so "2,5" and "2.5" both give 2.5.
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    number += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) number += text[i++], ++digits;
  }
  // Digits on either side of the point count together: ".5" and "5." pass, while "." or "-" alone
  // give nothing.
  if (digits == 0) return std::nullopt;
  // The exponent is copied only after the mantissa has at least one digit.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    number += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    std::size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) number += text[i++], ++exponent_digits;
    // An exponent letter needs at least one digit after its optional sign: "1e" and "1e+" give
    // nothing, while "1e3" gives 1000.
    if (exponent_digits == 0) return std::nullopt;
  }
  // Anything left over, such as a second point or trailing text, rejects the whole text.
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, value);
  // Overflow shows either as an error code or as an infinite value, and both give nothing, which
  // StrToFloat turns into its EConvertError.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Slider steps per unit of value are 10 to the count of decimals: 1 for whole numbers, 100 for two
// decimals.
double StepsPerUnit(const ToneLimit& limit) { return std::pow(10.0, limit.Decimals); }

// This is also true for an empty text, which has no character other than a space.
bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

double StrToFloat(std::string_view text) {
  if (auto v = TryStrToFloat(text)) return *v;
  // Quoted as the integer boxes quote theirs: as the code page holds it.
  throw EConvertError(Format(msg::kInvalidFloat, {Cp1252ToUtf8(Utf8ToCp1252(text))}));
}

std::string ToneBoxText(const ToneLimit& limit, std::optional<double> value) {
  // An off value shows as an empty box.
  if (!value) return {};
  // Whatever the locale: a point, as the boxes are typed.
  char text[64];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, *value, std::chars_format::fixed, limit.Decimals);
  // If to_chars fails, for example when the fixed notation overruns the buffer, the text is empty;
  // 7 with two decimals gives "7.00".
  return std::string(text, ec == std::errc() ? end : text);
}

std::string ToneName(const ToneLimit& limit) {
  std::string name = limit.Name;
  // Only an ASCII lowercase first letter is raised, by the 32 that separates the ASCII cases, so
  // "gamma" becomes "Gamma"; any other first character stays.
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 32);
  return name;
}

std::string ToneCaption(const ToneLimit& limit) {
  // A range symmetric about zero is shown once with a plus-minus sign, as "±100"; any other range
  // is shown as "min-max".
  const std::string range = limit.Min == -limit.Max
                                ? "\u00B1" + ShownNumber(limit.Max)
                                : ShownNumber(limit.Min) + "-" + ShownNumber(limit.Max);
  return ToneName(limit) + " (" + range + "):";
}

int SliderStep(const ToneLimit& limit, std::optional<double> value) {
  // Off has no value of its own, so it maps to the slider's lowest step, which is one below the
  // range for a limit that may be off.
  if (!value) return SliderOf(limit).low;
  // lround takes the nearest whole step, so a product that lands just short of a whole number in a
  // double still gives that step; 2.5 with one decimal is step 25.
  return static_cast<int>(std::lround(*value * StepsPerUnit(limit)));
}

std::optional<double> SliderValue(const ToneLimit& limit, int step) {
  // The lowest step means off only for a limit that may be off; for any other limit it is the
  // minimum.
  if (MayBeOff(limit) && step == SliderOf(limit).low) return std::nullopt;
  return step / StepsPerUnit(limit);
}

ToneSliderSteps SliderOf(const ToneLimit& limit) {
  // For example, a limit from 0 to 255 with no decimals that may be off gets low -1, so step -1
  // reads as off and step 0 as 0.
  const int low = SliderStep(limit, limit.Min) - (MayBeOff(limit) ? 1 : 0);
  // With no default the slider starts at low, which for a limit that may be off means off.
  return {low, SliderStep(limit, limit.Max),
          limit.Default ? SliderStep(limit, *limit.Default) : low};
}

ToneSettings ParseToneTexts(const ToneTexts& texts) {
  ToneSettings tone;
  tone.Mode = texts.Mode;
  for (const ToneLimit& limit : kToneLimits) {
    const std::string& text = texts.Text(limit.Number);
    // A box of a limit that may be off is read as off, without parsing, when it is empty or holds
    // only spaces.
    if (MayBeOff(limit) && IsBlank(text)) {
      SetToneValue(tone, limit.Number, std::nullopt);
      continue;
    }
    // Limits without decimals are read as integers by StrToInt and the others by StrToFloat; an
    // error propagates, so later boxes are never read.
    const double value = limit.Decimals == 0 ? StrToInt(text) : StrToFloat(text);
    if (!InRange(limit, value)) throw Exception(OutOfRangeMessage(limit));
    SetToneValue(tone, limit.Number, value);
  }
  return tone;
}

std::string WeightsBoxText(std::int32_t low, std::int32_t high) {
  // Both weights zero is the off range, which TryWeights also returns for "off" or a blank box, so
  // the box text round-trips.
  if (low == 0 && high == 0) return kWeightsOff;
  return std::to_string(low) + "-" + std::to_string(high);
}

namespace {

// A weight of the box's text at i, its spaces before it skipped; none
// where no weight of 100 to 900 stands there.
std::optional<std::int32_t> WeightAt(std::string_view text, std::size_t& i) {
  while (i < text.size() && text[i] == ' ') ++i;
  std::int32_t weight = 0;
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
    // A fourth digit rejects the weight at once, which also keeps the weight from growing past
    // 999.
    if (digits == 3) return std::nullopt;
    weight = weight * 10 + (text[i] - '0');
  }
  while (i < text.size() && text[i] == ' ') ++i;
  // Spaces after the number are skipped before the check, so the caller finds the dash or the end
  // at i: " 200 -" leaves i on the dash.
  if (digits == 0 || weight < kWeightsBoxLightest || weight > kWeightsBoxHeaviest)
    return std::nullopt;
  return weight;
}

std::optional<WeightsBoxRange> TryWeights(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // A box that is empty or all spaces is off, {0, 0}.
  if (first == std::string_view::npos) return WeightsBoxRange{};
  const std::size_t last = text.find_last_not_of(' ');
  std::string word(text.substr(first, last + 1 - first));
  // ASCII capitals are lowered by 32, so "OFF" and " Off " also match.
  for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (word == kWeightsOff) return WeightsBoxRange{};
  std::size_t i = 0;
  // Parsing starts again at the untrimmed text, because WeightAt skips the spaces itself.
  const std::optional<std::int32_t> low = WeightAt(text, i);
  // After its spaces, the low weight must be followed directly by a dash.
  if (!low || i >= text.size() || text[i] != '-') return std::nullopt;
  ++i;
  const std::optional<std::int32_t> high = WeightAt(text, i);
  // The high weight must end the text, trailing spaces included, and be no lighter than the low
  // one: "300-300" passes, "700-200" does not.
  if (!high || i != text.size() || *high < *low) return std::nullopt;
  return WeightsBoxRange{*low, *high};
}

}  // namespace

WeightsBoxRange ParseWeightsBox(std::string_view text) {
  if (const std::optional<WeightsBoxRange> range = TryWeights(text)) return *range;
  throw Exception(Format(msg::kInvalidWeights, {std::string(text)}));
}

}  // namespace gq
