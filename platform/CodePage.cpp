// SPDX-License-Identifier: MIT
#include "platform/CodePage.h"

namespace gq {

namespace {

// This value lies above 0x10FFFF, so no valid code point equals it.
constexpr char32_t kBad = 0xFFFFFFFF;

// Code points of bytes 0x80..0x9F.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i,
// or returns kBad for a malformed sequence,
// advancing past its first byte.
char32_t DecodeOne(std::string_view s, std::size_t& i) {
  unsigned char b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len;
  char32_t cp;
  char32_t min;
  // The lead byte sets the length and its payload bits; min is the smallest code point that needs
  // that length, so overlongs are refused: C0 80 decodes to 0, below 0x80. Lone continuation bytes
  // and F8 to FF fall to the last branch.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kBad;
  }
  // This refuses a sequence that runs past the end of the input.
  if (i + len > s.size()) {
    ++i;
    return kBad;
  }
  for (int k = 1; k < len; ++k) {
    unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kBad;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // This also refuses surrogates and values beyond U+10FFFF: F4 90 80 80 decodes to 0x110000.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    // Failure always advances by exactly one byte, so callers' loops make progress and each byte
    // that starts no valid sequence yields one '?'.
    ++i;
    return kBad;
  }
  i += len;
  return cp;
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
  // Only 0x80 to 0x9F differ from Latin-1; every other byte is its own code point.
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

unsigned char CodePointToCp1252(char32_t cp) {
  // The search over the 32 table entries inverts kHigh: U+20AC gives 0x80, and the C1 controls
  // kept in the table give their own byte back.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (int k = 0; k < 32; ++k) {
    if (kHigh[k] == cp) return static_cast<unsigned char>(0x80 + k);
  }
  return '?';
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    char32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(c));
    // Code points from this code page are at most U+2122, below 0x10000, so no character needs
    // more than three UTF-8 bytes.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8, std::int64_t* replaced) {
  std::string out;
  out.reserve(utf8.size());
  std::int64_t count = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = DecodeOne(utf8, i);
    const unsigned char byte = cp == kBad ? '?' : CodePointToCp1252(cp);
    // A literal '?' in the input is not counted; a malformed sequence (kBad) or a missing
    // character is.
    count += byte == '?' && cp != '?';
    out += static_cast<char>(byte);
  }
  // The count is added, not assigned, so a caller can total it over several calls.
  if (replaced) *replaced += count;
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (DecodeOne(bytes, i) == kBad) return false;
  }
  return true;
}

}  // namespace gq
