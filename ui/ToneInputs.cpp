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
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // from_chars takes no '+' and no comma, so the number is copied into the
  // form it takes while it is checked.
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) number += text[i++], ++digits;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    number += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) number += text[i++], ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    number += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    std::size_t exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) number += text[i++], ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

void RefuseUnless(bool in_range, const char* message) {
  if (!in_range) throw Exception(message);
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

double StrToFloat(std::string_view text) {
  if (auto v = TryStrToFloat(text)) return *v;
  // Quoted as the integer boxes quote theirs: as the code page holds it.
  throw EConvertError(Format(msg::kInvalidFloat, {Cp1252ToUtf8(Utf8ToCp1252(text))}));
}

ToneSettings ParseToneTexts(const ToneTexts& texts) {
  ToneSettings tone;
  tone.Mode = texts.Mode;
  tone.Brightness = StrToInt(texts.Brightness);
  RefuseUnless(tone.Brightness >= -100 && tone.Brightness <= 100, msg::kBrightnessRange);
  tone.Contrast = StrToInt(texts.Contrast);
  RefuseUnless(tone.Contrast >= -100 && tone.Contrast <= 100, msg::kContrastRange);
  tone.Gamma = StrToFloat(texts.Gamma);
  RefuseUnless(tone.Gamma >= 0.1 && tone.Gamma <= 10.0, msg::kGammaRange);
  if (!IsBlank(texts.Threshold)) {
    tone.Threshold = StrToInt(texts.Threshold);
    RefuseUnless(*tone.Threshold >= 0 && *tone.Threshold <= 255, msg::kThresholdRange);
  }
  return tone;
}

}  // namespace gq
