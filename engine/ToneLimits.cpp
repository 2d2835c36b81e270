// SPDX-License-Identifier: MIT
#include "engine/ToneLimits.h"

#include <charconv>
#include <cmath>

#include "engine/MosaicSettings.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

// In the order of ToneMode.
constexpr const char* kModeNames[] = {"none", "auto", "equalize"};
// ToneModeName and ParseToneMode turn a position in kModeNames into a ToneMode and back, so each
// name must sit at its mode's value.
static_assert(static_cast<int>(ToneMode::None) == 0 && static_cast<int>(ToneMode::Auto) == 1 &&
              static_cast<int>(ToneMode::Equalize) == 2);

// The table in the order of ToneNumber, and the settings' members of the
// type of their number.
constexpr bool InOrder() {
  // LimitOf indexes kToneLimits by the ToneNumber's value, so each entry's Number must equal its
  // position, and the count must match the last enumerator.
  for (std::size_t i = 0; i < kToneNumberCount; ++i) {
    if (static_cast<std::size_t>(kToneLimits[i].Number) != i) return false;
  }
  return true;
}
static_assert(InOrder() &&
              static_cast<int>(kToneNumberCount) == static_cast<int>(ToneNumber::Threshold) + 1);
// These three are stored as int32 through Whole, so they must take no decimals.
static_assert(LimitOf(ToneNumber::Brightness).Decimals == 0 &&
              LimitOf(ToneNumber::Contrast).Decimals == 0 &&
              LimitOf(ToneNumber::Threshold).Decimals == 0);
// Only Threshold may be off: SetToneValue dereferences the value of the others after putting in
// their default.
static_assert(!MayBeOff(LimitOf(ToneNumber::Brightness)) &&
              !MayBeOff(LimitOf(ToneNumber::Contrast)) && !MayBeOff(LimitOf(ToneNumber::Gamma)) &&
              MayBeOff(LimitOf(ToneNumber::Threshold)));

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3.
std::int32_t Whole(double value) { return static_cast<std::int32_t>(std::lround(value)); }

}  // namespace

std::string ShownNumber(double value, bool decimal_comma) {
  char digits[32];
  // Without a format to_chars writes the shortest form that reads back the same: 0.1 as "0.1", 10
  // as "10"; if it fails, the string stays empty.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  std::string shown(digits, ec == std::errc() ? end : digits);
  if (decimal_comma) {
    for (char& c : shown) {
      if (c == '.') c = ',';
    }
  }
  return shown;
}

std::string OutOfRangeMessage(const ToneLimit& limit) {
  return std::string(limit.Subject) + " muss zwischen " + ShownNumber(limit.Min, true) + " und " +
         ShownNumber(limit.Max, true) + " liegen";
}

std::optional<double> ToneValue(const ToneSettings& tone, ToneNumber number) {
  switch (number) {
    case ToneNumber::Brightness:
      return tone.Brightness;
    case ToneNumber::Contrast:
      return tone.Contrast;
    case ToneNumber::Gamma:
      return tone.Gamma;
    case ToneNumber::Threshold:
      if (!tone.Threshold) return std::nullopt;
      return *tone.Threshold;
  }
  return std::nullopt;
}

void SetToneValue(ToneSettings& tone, ToneNumber number, std::optional<double> value) {
  const ToneLimit& limit = LimitOf(number);
  // An empty value for a number that may not be off becomes its default, so the dereferences below
  // always find a value; only Threshold can end up off.
  if (!value && !MayBeOff(limit)) value = limit.Default;
  switch (number) {
    case ToneNumber::Brightness:
      tone.Brightness = Whole(*value);
      break;
    case ToneNumber::Contrast:
      tone.Contrast = Whole(*value);
      break;
    case ToneNumber::Gamma:
      tone.Gamma = *value;
      break;
    case ToneNumber::Threshold:
      tone.Threshold = value ? std::optional<std::int32_t>(Whole(*value)) : std::nullopt;
      break;
  }
}

// A Threshold that is off is skipped; a NaN fails InRange and throws.
void CheckTone(const ToneSettings& tone) {
  for (const ToneLimit& limit : kToneLimits) {
    const std::optional<double> value = ToneValue(tone, limit.Number);
    if (value && !InRange(limit, *value)) throw Exception(OutOfRangeMessage(limit));
  }
}

std::span<const char* const> ToneModeNames() { return kModeNames; }

const char* ToneModeName(ToneMode mode) {
  const auto i = static_cast<std::size_t>(mode);
  // A value outside the table gives an empty name instead of reading past its end.
  return i < std::size(kModeNames) ? kModeNames[i] : "";
}

std::optional<ToneMode> ParseToneMode(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kModeNames); ++i) {
    // The match is exact and case-sensitive: "Auto" gives none.
    if (name == kModeNames[i]) return static_cast<ToneMode>(i);
  }
  return std::nullopt;
}

ToneMode DefaultToneMode(LayoutMode layout) {
  // Any layout other than Flow takes the mode a default-built ToneSettings holds.
  return layout == LayoutMode::Flow ? ToneMode::Auto : ToneSettings{}.Mode;
}

}  // namespace gq
