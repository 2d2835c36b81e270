// SPDX-License-Identifier: MIT
#include "documents/PageColours.h"

#include <array>
#include <utility>

namespace gq {

namespace {

// The names are in lower case, and ParseColour compares them with the input lowered.
constexpr std::array<std::pair<std::string_view, RgbValue>, 16> kBasicColours{{
    {"black", 0x000000},
    {"silver", 0xc0c0c0},
    {"gray", 0x808080},
    {"white", 0xffffff},
    {"maroon", 0x800000},
    {"red", 0xff0000},
    {"purple", 0x800080},
    {"fuchsia", 0xff00ff},
    {"green", 0x008000},
    {"lime", 0x00ff00},
    {"olive", 0x808000},
    {"yellow", 0xffff00},
    {"navy", 0x000080},
    {"blue", 0x0000ff},
    {"teal", 0x008080},
    {"aqua", 0x00ffff},
}};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lowers ASCII letters only, without regard to the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

std::optional<RgbValue> ParseColour(std::string_view text) {
  if (!text.empty() && text[0] == '#') {
    const std::string_view digits = text.substr(1);
    if (digits.size() != 3 && digits.size() != 6) return std::nullopt;
    // Each short-form digit shifts in a whole byte: d*17 repeats the digit, so f gives 0xff and 8
    // gives 0x88.
    RgbValue value = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      // In the short form each digit stands for itself twice: #f80 is #ff8800.
      value = digits.size() == 3 ? (value << 8) | static_cast<RgbValue>(d * 17)
                                 : (value << 4) | static_cast<RgbValue>(d);
    }
    return value;
  }
  for (const auto& [name, value] : kBasicColours) {
    // A name of a different length is skipped before any characters are compared.
    if (name.size() != text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = Lower(text[i]) == name[i];
    if (same) return value;
  }
  return std::nullopt;
}

std::string ColourHex(RgbValue colour) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  // The shifts run from 20 down to 0 in steps of 4, giving six digits; bits above 24 are ignored,
  // so 0x1ff8800 gives "#ff8800".
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(colour >> shift) & 0xf];
  return out;
}

}  // namespace gq
