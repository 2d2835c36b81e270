// SPDX-License-Identifier: MIT
#include "engine/DocumentWriter.h"

#include <cstring>

namespace gq {

namespace {

constexpr std::string_view kHeader1 =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">"
    "<html><head><title>Glyphquilt Generator 1.00 - Output ";
constexpr std::string_view kUtf8Header1 =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">"
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
    "<title>Glyphquilt Generator 1.00 - Output ";

}  // namespace

// The UTF-8 header also declares the charset, so a browser reads the cells' multi-byte glyphs as
// UTF-8.
std::string_view HeaderLine1(bool unicode) { return unicode ? kUtf8Header1 : kHeader1; }

namespace {

// Appends text with & < > as character references, and " too when asked.
void AppendEscaped(std::string& out, std::string_view text, bool quote) {
  // A quote needs a reference only inside an attribute value; in element text it is written as it
  // is.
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
        out += quote ? "&quot;" : "\"";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

// The quote is always escaped here, so the result can go inside a double-quoted attribute; the
// reserve is only the minimum, since each reference adds bytes.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, true);
  return out;
}

// Escaped for CSS first and then for HTML, because the name sits in a single-quoted CSS string
// inside a double-quoted style attribute: O'Neil becomes O\'Neil, and a " in the name becomes
// &quot;.
std::string EscapeCssString(std::string_view text) {
  std::string css;
  css.reserve(text.size());
  for (char c : text) {
    if (c == '\'' || c == '\\') css += '\\';
    css += c;
  }
  return EscapeHtml(css);
}

// The title opened by HeaderLine1 is finished here and the body opened, so this line must follow
// that one; the font name is escaped once as title text and once as the CSS string.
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
  line += "',Verdana,sans-serif";
  if (s.Background) line += ";background:" + ColourHex(*s.Background);
  if (s.Foreground) line += ";color:" + ColourHex(*s.Foreground);
  line += "\">";
  return line;
}

void DocumentWriter::WriteHeader(const MosaicSettings& s) {
  out_.WriteLine(HeaderLine1(s.Unicode));
  out_.WriteLine(HeaderLine2(s));
}

void DocumentWriter::WriteFooter() { out_.WriteLine("</body></html>"); }

// A glyph too long for the reserved room is written in three steps: the prefix goes into
// kPrefixRoom bytes and only the bytes PutPrefix used are committed, then the glyph and the cell's
// closing follow as separate writes.
void DocumentWriter::WriteLongCell(std::int32_t font_size, std::int64_t left, std::int64_t top,
                                   std::string_view glyph, std::int32_t colour) {
  char* start = out_.Reserve(kPrefixRoom);
  // A negative colour means the document's own colour, and the prefix variant without a colour is
  // chosen at compile time.
  char* end = colour < 0 ? PutPrefix<false>(start, font_size, left, top, colour)
                         : PutPrefix<true>(start, font_size, left, top, colour);
  out_.Commit(static_cast<std::size_t>(end - start));
  out_.Write(glyph);
  out_.Write(std::string_view(cell::kCell5, sizeof cell::kCell5 - 1));
}

// A glyph is escaped only when it holds & < or >; escaped_ is reused as the buffer and must stay
// alive until WriteCell returns, since glyph then points into it.
void HtmlDocument::PutUtf8(const Cell& cell) {
  std::string_view glyph = cell.glyph;
  if (glyph.find_first_of("&<>") != std::string_view::npos) {
    escaped_.clear();
    AppendEscaped(escaped_, glyph, false);
    glyph = escaped_;
  }
  writer_.WriteCell(cell.font_size, cell.left, cell.top, glyph, cell.colour);
}

// Unicode mode is recorded before the header is written, and the file is created first so that the
// header has somewhere to go.
void HtmlDocument::Begin(const MosaicSettings& settings) {
  unicode_ = settings.Unicode;
  out_.Create(path_);
  writer_.WriteHeader(settings);
}

void HtmlDocument::End() {
  writer_.WriteFooter();
  out_.Close();
}

}  // namespace gq
