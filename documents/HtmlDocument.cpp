// SPDX-License-Identifier: MIT
#include "documents/HtmlDocument.h"

#include <cstdio>
#include <cstring>

#include "documents/FontChoice.h"
#include "platform/CodePage.h"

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

// A Unicode run declares UTF-8 in a meta element before the title; the classic header names no
// character set.
std::string_view HeaderLine1(bool unicode) { return unicode ? kUtf8Header1 : kHeader1; }

namespace {

// Appends text with & < > as character references, and " too when asked.
void AppendEscaped(std::string& out, std::string_view text, bool quote) {
  // Works byte by byte: every byte of a UTF-8 multi-byte sequence is 0x80 or above, so escaping
  // the ASCII bytes & < > " never splits a character.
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
        // The quote is escaped only when asked, because cell text is element content where a plain
        // quote is harmless.
        out += quote ? "&quot;" : "\"";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  // The reserve is a lower bound, since escaping only lengthens the text.
  out.reserve(text.size());
  AppendEscaped(out, text, true);
  return out;
}

std::string EscapeCssString(std::string_view text) {
  std::string css;
  css.reserve(text.size());
  for (char c : text) {
    // CSS escaping comes first so that the HTML pass does not touch the backslashes it adds; for
    // example O'Brien becomes O\'Brien, and any & or " then turns into a reference that keeps the
    // style attribute's double quotes closed.
    if (c == '\'' || c == '\\') css += '\\';
    css += c;
  }
  return EscapeHtml(css);
}

std::string HeaderLine2(const MosaicSettings& s, const DocumentDescription& document) {
  // Only texts that are numbers reach a document, so the settings are the
  // same bytes in either encoding; the font name is not.
  const SettingTexts& t = s.Texts;
  // The header of a classic run is in the code page of its cells, so the font name, held as UTF-8,
  // is converted to CP1252 before either escape.
  const std::string font = s.Unicode ? document.FontName : Utf8ToCp1252(document.FontName);
  std::string line;
  line += " (Different Font Sizes: " + t.Levels;
  line += "; Minimum: " + t.MinSize;
  line += "; Maximum: " + t.MaxSize;
  line += "; Base: " + t.BaseExtra;
  line += "; Random: " + t.RandomExtra;
  line += "; Grid: " + t.GridSize;
  line += "; Font: " + EscapeHtml(font);
  // The font name appears twice: as HTML text in the title and as a CSS string in the body's style
  // attribute, each with its own escaping.
  line += ")</title></head><body style=\"font-family:'" + EscapeCssString(font);
  line += "',Verdana,sans-serif";
  // A missing background or foreground writes no declaration at all.
  if (document.Background) line += ";background:" + ColourHex(*document.Background);
  if (document.Foreground) line += ";color:" + ColourHex(*document.Foreground);
  line += "\">";
  return line;
}

void DocumentWriter::WriteHeader(const MosaicSettings& s, const DocumentDescription& document) {
  out_.WriteLine(HeaderLine1(s.Unicode));
  out_.WriteLine(HeaderLine2(s, document));
}

void DocumentWriter::WriteFooter() { out_.WriteLine("</body></html>"); }

void DocumentWriter::WriteLongCell(std::int32_t font_size, std::int64_t left, std::int64_t top,
                                   std::string_view glyph, std::int32_t colour,
                                   std::int32_t weight) {
  // A glyph too long for the fixed room of WriteCellAs reserves only the prefix; the glyph and the
  // closing piece are then written as separate pieces.
  char* start = out_.Reserve(kPrefixRoom);
  char* end = colour < 0 ? PutPrefix<false>(start, font_size, left, top, colour, weight)
                         : PutPrefix<true>(start, font_size, left, top, colour, weight);
  // Only the bytes PutPrefix actually wrote are committed, which can be fewer than kPrefixRoom.
  out_.Commit(static_cast<std::size_t>(end - start));
  out_.Write(glyph);
  // sizeof counts the terminating zero of kCell5, so one is subtracted to leave it out.
  out_.Write(std::string_view(cell::kCell5, sizeof cell::kCell5 - 1));
}

void HtmlDocument::PutUtf8(const Cell& cell) {
  std::string_view glyph = cell.glyph;
  // The glyph is copied only when it holds & < or >; escaped_ is reused from cell to cell so that
  // its storage is kept.
  if (glyph.find_first_of("&<>") != std::string_view::npos) {
    escaped_.clear();
    AppendEscaped(escaped_, glyph, false);
    // glyph now views escaped_, which must stay unchanged until WriteCell has copied it.
    glyph = escaped_;
  }
  writer_.WriteCell(cell.font_size, static_cast<std::int64_t>(cell.left),
                    static_cast<std::int64_t>(cell.top), glyph, cell.colour, cell.weight);
}

std::string ShortDecimal(double value, int decimals) {
  char buffer[64];
  // %.*f rounds to the given decimals. With 3 decimals: 2.5 gives "2.500" and then "2.5"; 3.0
  // gives "3.000", then "3." and finally "3"; -0.0001 gives "-0.000", then "-0", which becomes
  // "0".
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

// writer_ holds a reference to out_; out_ is declared before writer_, so it is constructed first.
HtmlDocument::HtmlDocument(std::string path, const DocumentDescription& document)
    : path_(std::move(path)), document_(document), writer_(out_) {}

// counting_ makes Begin call CountOnly instead of Create, so Bytes reports the size without
// writing a file.
HtmlDocument::HtmlDocument(const DocumentDescription& document)
    : counting_(true), document_(document), writer_(out_) {}

HtmlDocument::~HtmlDocument() = default;

void HtmlDocument::PutOnBaseline(double baseline, std::span<const Cell> cells) {
  // The positions are those of the font a browser finds through fontconfig.
  if (!flow_metrics_) flow_metrics_ = ChooseFont(document_.FontName).metrics;
  for (const Cell& c : cells) {
    // line_ is reused for each cell so that its storage is kept between cells.
    line_ = cell::kCell1;
    line_ += std::to_string(c.font_size);
    // The pieces after the size begin with its unit; after a weight they
    // go on without it.
    std::size_t unit = 0;
    if (c.weight > 0) {
      line_ += cell::kWeight;
      line_ += std::to_string(c.weight);
      // After a weight, the colour or cell piece is written from its third character onward,
      // skipping the two characters of the unit.
      unit = 2;
    }
    if (c.colour >= 0) {
      char hex[8];
      line_ += cell::kColour1 + unit;
      // PutHexColour returns the end of what it wrote into hex, and the difference from hex is the
      // length appended.
      line_.append(hex, static_cast<std::size_t>(cell::PutHexColour(hex, c.colour) - hex));
      line_ += cell::kColour2;
    } else {
      line_ += cell::kCell2 + unit;
    }
    line_ += FlowNumber(c.left);
    line_ += cell::kCell3;
    // The top of the block is the baseline less half of baseline_halves; for example, a baseline
    // of 100 with baseline_halves of 31 gives 84.5, written as "84.5".
    line_ += FlowNumber(baseline - LineBoxFor(*flow_metrics_, c.font_size).baseline_halves / 2.0);
    line_ += cell::kCell4;
    // A Unicode run escapes quotes as well, while a classic run copies each byte of its cells
    // unchanged.
    if (unicode_) {
      line_ += EscapeHtml(c.glyph);
    } else {
      line_ += c.glyph;
    }
    line_ += cell::kCell5;
    out_.Write(line_);
  }
}

// Begin must come before any PutRun: it sets the flags that PutRun's choice of path reads, opens
// the output and writes the header.
void HtmlDocument::Begin(const MosaicSettings& settings) {
  unicode_ = settings.Unicode;
  colour_ = settings.Colour;
  weighted_ = settings.Weighted();
  if (counting_) {
    out_.CountOnly();
  } else {
    out_.Create(path_);
  }
  writer_.WriteHeader(settings, document_);
}

void HtmlDocument::End() {
  writer_.WriteFooter();
  // The footer is written before the output is closed, so a counted document includes its bytes.
  out_.Close();
}

}  // namespace gq
