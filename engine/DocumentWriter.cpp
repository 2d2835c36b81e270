// SPDX-License-Identifier: MIT
#include "engine/DocumentWriter.h"

#include <cstring>

namespace gq {

namespace {

constexpr std::string_view kHeader1 =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">"
    "<html><head><title>Glyphquilt Generator 1.00 - Output ";

constexpr std::string_view kCell1 = "<div style=\"font-size:";
constexpr std::string_view kCell2 = "px;position:absolute;left: ";
constexpr std::string_view kCell3 = "px; top: ";
constexpr std::string_view kCell4 = "px;\">";
constexpr std::string_view kCell5 = "</div>\r\n";

char* Put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

char* PutInt(char* p, std::int64_t value) {
  std::uint64_t u = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *p++ = '-';
    u = 0 - u;
  }
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  while (n) *p++ = digits[--n];
  return p;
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
  constexpr std::size_t kMax = kCell1.size() + kCell2.size() + kCell3.size() + kCell4.size() +
                               kCell5.size() + 3 * 21 + 1;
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
