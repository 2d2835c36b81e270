// SPDX-License-Identifier: MIT
// Setting texts to integers, against a rule written out here on its own:
// spaces, one sign, then decimal digits within the signed 32-bit range, or a
// hexadecimal number after "$", "x", "X", "0x" or "0X" of at most eight
// significant digits taken as a 32-bit pattern; nothing else anywhere.
#include <optional>
#include <string>
#include <string_view>

#include "FuzzTarget.h"
#include "platform/Exceptions.h"
#include "platform/IntConvert.h"

namespace {

bool AllOf(std::string_view s, std::string_view allowed) {
  return s.find_first_not_of(allowed) == std::string_view::npos;
}

std::optional<std::int32_t> Reference(std::string_view s) {
  s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  bool hex = false;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    hex = true;
    s.remove_prefix(2);
  } else if (s.starts_with("$") || s.starts_with("x") || s.starts_with("X")) {
    hex = true;
    s.remove_prefix(1);
  }
  if (s.empty() || !AllOf(s, hex ? "0123456789abcdefABCDEF" : "0123456789")) return std::nullopt;
  s.remove_prefix(std::min(s.find_first_not_of('0'), s.size() - 1));  // keep one digit
  if (hex) {
    if (s.size() > 8) return std::nullopt;
    auto bits = static_cast<std::uint32_t>(std::stoul(std::string(s), nullptr, 16));
    if (negative) bits = ~bits + 1;
    return static_cast<std::int32_t>(bits);
  }
  if (s.size() > 10) return std::nullopt;
  const long long magnitude = std::stoll(std::string(s));
  const long long value = negative ? -magnitude : magnitude;
  if (value < -2147483648LL || value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> got = gq::TryStrToInt(text);
  const std::optional<std::int32_t> want = Reference(text);
  FUZZ_CHECK(got.has_value() == want.has_value());
  if (got) FUZZ_CHECK(*got == *want);
  try {
    const std::int32_t value = gq::StrToInt(text);
    FUZZ_CHECK(got && value == *got);
  } catch (const gq::EConvertError& e) {
    FUZZ_CHECK(!got);
    FUZZ_CHECK(e.Message().starts_with("'"));
    // The message is a C string: a zero byte (which no edit box holds) ends it.
    if (text.find('\0') == std::string_view::npos) {
      FUZZ_CHECK(e.Message().ends_with("' ist kein gültiger Integerwert"));
    }
  }
  return 0;
}
