// SPDX-License-Identifier: MIT
#include "engine/DocumentWriter.h"

#include <cstring>

namespace gq {

namespace {

constexpr std::string_view kHeader1 =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">"
    "<html><head><title>Glyphquilt Generator 1.00 - Output ";

// The fixed pieces of a cell line, copied with sizes known at compile time.
constexpr char kCell1[] = "<div style=\"font-size:";
constexpr char kCell2[] = "px;position:absolute;left: ";
constexpr char kCell3[] = "px; top: ";
constexpr char kCell4[] = "px;\">";
constexpr char kCell5[] = "</div>\r\n";

template <std::size_t N>
char* Put(char* p, const char (&s)[N]) {
  std::memcpy(p, s, N - 1);
  return p + N - 1;
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int DigitCount(std::uint64_t u) {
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
char* PutInt(char* p, std::int64_t value) {
  if (value >= 0 && value < 100000) {
    auto u = static_cast<std::uint32_t>(value);
    int n = u < 100 ? (u < 10 ? 1 : 2) : (u < 1000 ? 3 : (u < 10000 ? 4 : 5));
    PutDigits(p + n, u);
    return p + n;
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

}  // namespace

std::string_view HeaderLine1() { return kHeader1; }

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string EscapeCssString(std::string_view text) {
  std::string css;
  css.reserve(text.size());
  for (char c : text) {
    if (c == '\'' || c == '\\') css += '\\';
    css += c;
  }
  return EscapeHtml(css);
}

std::string HeaderLine2(const MosaicSettings& s) {
  const SettingTexts& t = s.Texts;
  std::string line;
  line += " (Different Font Sizes: " + t.Levels;
  line += "; Minimum: " + t.MinSize;
  line += "; Maximum: " + t.MaxSize;
  line += "; Base: " + t.BaseExtra;
  line += "; Random: " + t.RandomExtra;
  line += "; Grid: " + t.GridSize;
  line += "; Font: " + EscapeHtml(s.FontName);
  line += ")</title></head><body style=\"font-family:'" + EscapeCssString(s.FontName);
  line += "',Verdana,Sans Serif\">";
  return line;
}

void DocumentWriter::WriteHeader(const MosaicSettings& s) {
  out_.WriteLine(kHeader1);
  out_.WriteLine(HeaderLine2(s));
}

void DocumentWriter::WriteCell(std::int32_t font_size, std::int64_t left, std::int64_t top, char c) {
  constexpr std::size_t kMax = sizeof kCell1 + sizeof kCell2 + sizeof kCell3 + sizeof kCell4 +
                               sizeof kCell5 + 3 * 21 + 1;
  char* start = out_.Reserve(kMax);
  char* p = Put(start, kCell1);
  p = PutInt(p, font_size);
  p = Put(p, kCell2);
  p = PutInt(p, left);
  p = Put(p, kCell3);
  p = PutInt(p, top);
  p = Put(p, kCell4);
  *p++ = c;
  p = Put(p, kCell5);
  out_.Commit(static_cast<std::size_t>(p - start));
}

void DocumentWriter::WriteFooter() { out_.WriteLine("</body></html>"); }

}  // namespace gq
