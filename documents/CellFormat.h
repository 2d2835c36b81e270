// SPDX-License-Identifier: MIT
// Formatting of cell lines, kept inline: a run writes one per dark pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gq::cell {

// The fixed pieces of a cell line, copied with sizes known at compile time.
inline constexpr char kCell1[] = "<div style=\"font-size:";
inline constexpr char kCell2[] = "px;position:absolute;left: ";
inline constexpr char kCell3[] = "px; top: ";
inline constexpr char kCell4[] = "px;\">";
inline constexpr char kCell5[] = "</div>\r\n";
// A cell of its own colour has it between the size and the position.
inline constexpr char kColour1[] = "px;color:#";
inline constexpr char kColour2[] = ";position:absolute;left: ";
// A cell of a weight of its own has it after the size, before the colour.
inline constexpr char kWeight[] = "px;font-weight:";

// Room for one number written by PutInt: an int64 with its sign takes up to
// 20 characters, and a short number may be written with up to 3 bytes of
// the digit table beyond it.
inline constexpr std::size_t kIntRoom = 21;

template <std::size_t N>
inline char* Put(char* p, const char (&s)[N]) {
  std::memcpy(p, s, N - 1);
  return p + N - 1;
}
// The piece without its first skip characters.
template <std::size_t N>
inline char* PutFrom(char* p, const char (&s)[N], std::size_t skip) {
  std::memcpy(p, s + skip, N - 1 - skip);
  return p + N - 1 - skip;
}

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline int DigitCount(std::uint64_t u) {
  int n = 1;
  while (u >= 10000) {
    u /= 10000;
    n += 4;
  }
  return n + (u >= 10) + (u >= 100) + (u >= 1000);
}

// Writes the digits of u ending at end, two at a time.
template <typename U>
void PutDigits(char* end, U u) {
  while (u >= 100) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10) {
    std::memcpy(end - 2, kPairs + 2 * u, 2);
  } else {
    end[-1] = static_cast<char>('0' + u);
  }
}

// Decimal, with a minus sign when negative: sizes and positions are written
// for every cell, so this is the hottest code of a run. Nearly every value
// is a small non-negative one, which takes 32-bit arithmetic.
// The four digits of every number below 10000, with leading zeros.
inline constexpr auto kQuads = [] {
  std::array<char, 4 * 10000> t{};
  for (int i = 0; i < 10000; ++i) {
    t[4 * i] = static_cast<char>('0' + i / 1000);
    t[4 * i + 1] = static_cast<char>('0' + i / 100 % 10);
    t[4 * i + 2] = static_cast<char>('0' + i / 10 % 10);
    t[4 * i + 3] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

inline char* PutInt(char* p, std::int64_t value) {
  // Below 100000 (nearly every size and position) the digits are copied from
  // the table, four bytes at a time; the caller's room allows the bytes
  // beyond the number, which the next piece overwrites.
  if (value >= 0 && value < 100000) {
    auto u = static_cast<std::uint32_t>(value);
    if (u < 10000) {
      const int n = 1 + (u >= 10) + (u >= 100) + (u >= 1000);
      std::memcpy(p, kQuads.data() + 4 * u + (4 - n), 4);
      return p + n;
    }
    const std::uint32_t high = u / 10000;
    p[0] = static_cast<char>('0' + high);
    std::memcpy(p + 1, kQuads.data() + 4 * (u - high * 10000), 4);
    return p + 5;
  }
  std::uint64_t u = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *p++ = '-';
    u = 0 - u;
  }
  char* end = p + DigitCount(u);
  PutDigits(end, u);
  return end;
}

// The two lower-case hexadecimal digits of every byte.
inline constexpr auto kHexPairs = [] {
  std::array<char, 2 * 256> t{};
  constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 256; ++i) {
    t[2 * i] = kDigits[i >> 4];
    t[2 * i + 1] = kDigits[i & 15];
  }
  return t;
}();

// A colour 0xRRGGBB as six lower-case hexadecimal digits.
inline char* PutHexColour(char* p, std::int32_t colour) {
  const auto c = static_cast<std::uint32_t>(colour);
  std::memcpy(p, kHexPairs.data() + 2 * (c >> 16 & 0xFF), 2);
  std::memcpy(p + 2, kHexPairs.data() + 2 * (c >> 8 & 0xFF), 2);
  std::memcpy(p + 4, kHexPairs.data() + 2 * (c & 0xFF), 2);
  return p + 6;
}

}  // namespace gq::cell
