// SPDX-License-Identifier: MIT
#include "documents/SvgDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "documents/CellFormat.h"
#include "documents/HtmlDocument.h"
#include "platform/CodePage.h"
#include "platform/Unicode.h"

namespace gq {

namespace {

using cell::Put;
using cell::PutInt;

constexpr char kText1[] = "<text x=\"";
constexpr char kText2[] = "\" y=\"";
constexpr char kText3[] = "\" font-size=\"";
constexpr char kText4[] = "\">";
constexpr char kText5[] = "</text>\n";
// The fill of a cell of its own colour, before kText4.
constexpr char kFill[] = "\" fill=\"#";
// The weight of a cell of a weight of its own, after the size.
constexpr char kWeight[] = "\" font-weight=\"";

// A glyph of up to this many bytes is escaped into the reserved room.
constexpr std::size_t kMaxInline = 16;
constexpr std::size_t kRoom = sizeof kText1 + sizeof kText2 + sizeof kText3 + sizeof kFill + 6 +
                              sizeof kWeight + sizeof kText4 + sizeof kText5 + 5 * cell::kIntRoom +
                              5 * kMaxInline;

bool Dropped(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Escapes into p; room for five bytes per byte of text.
char* PutEscaped(char* p, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        p = Put(p, "&amp;");
        break;
      case '<':
        p = Put(p, "&lt;");
        break;
      case '>':
        p = Put(p, "&gt;");
        break;
      default:
        if (!Dropped(static_cast<unsigned char>(c))) *p++ = c;
    }
  }
  return p;
}

// A half-pixel position written in pixels: 2 * n + 1 halves is "n.5".
char* PutHalves(char* p, std::int64_t halves) {
  if (halves < 0) {
    *p++ = '-';
    halves = -halves;
  }
  p = PutInt(p, halves / 2);
  if (halves % 2) p = Put(p, ".5");
  return p;
}

// The attribute text of the font list: the font's name for CSS inside
// single quotes, then the HTML document's fallbacks.
std::string FontList(const std::string& font_utf8) {
  std::string name;
  for (char c : font_utf8) {
    if (!Dropped(static_cast<unsigned char>(c))) name += c;
  }
  return "'" + EscapeCssString(name) + "',Verdana,sans-serif";
}

// The opening of a cell's <text> element, up to its characters; a cell of
// its own colour is filled with it, one without takes the group's; one of
// a weight of its own has it.
char* PutTextStart(char* p, std::int64_t left, std::int64_t y_halves, std::int32_t size,
                   std::int32_t colour, std::int32_t weight) {
  p = cell::Put(p, kText1);
  p = PutInt(p, left);
  p = cell::Put(p, kText2);
  p = PutHalves(p, y_halves);
  p = cell::Put(p, kText3);
  p = PutInt(p, size);
  if (weight > 0) {
    p = cell::Put(p, kWeight);
    p = PutInt(p, weight);
  }
  if (colour >= 0) {
    p = cell::Put(p, kFill);
    p = cell::PutHexColour(p, colour);
  }
  return cell::Put(p, kText4);
}

}  // namespace

std::string EscapeXmlText(std::string_view utf8) {
  std::string out(utf8.size() * 5, '\0');
  out.resize(static_cast<std::size_t>(PutEscaped(out.data(), utf8) - out.data()));
  return out;
}

std::string SvgNumber(double value) { return ShortDecimal(value, 6); }

void SvgDocument::Begin(const MosaicSettings& settings) {
  setup_.emplace(settings, document_, warning_);
  grid_ = false;
  out_.Create(path_);
}

void SvgDocument::Page(const RunPage& page) {
  Head(page.flow ? PagePixels{std::max<std::int64_t>(page.width, 1),
                              std::max<std::int64_t>(page.height, 1)}
                 : setup_->OwnPage(page.columns, page.rows));
}

SvgDocument::SvgDocument(std::string path, const DocumentDescription& document,
                         WarningHandler warning)
    : path_(std::move(path)),
      document_(document),
      page_(PageOptionsOf(document)),
      warning_(std::move(warning)) {
  // XML holds UTF-8 only: a name that is not keeps its characters, and
  // U+FFFD stands for each malformed sequence.
  if (!IsValidUtf8(document_.FontName)) {
    document_.FontName = Utf16ToUtf8(Utf8ToUtf16(document_.FontName));
  }
}

SvgDocument::~SvgDocument() = default;

void SvgDocument::PutOnBaseline(double baseline, std::span<const Cell> cells) {
  for (const Cell& c : cells) {
    line_ = "<text x=\"";
    line_ += FlowNumber(c.left);
    line_ += "\" y=\"";
    line_ += FlowNumber(baseline);
    line_ += "\" font-size=\"";
    line_ += std::to_string(c.font_size);
    if (c.weight > 0) {
      line_ += kWeight;
      line_ += std::to_string(c.weight);
    }
    if (c.colour >= 0) {
      line_ += "\" fill=\"";
      line_ += ColourHex(static_cast<RgbValue>(c.colour));
    }
    line_ += "\">";
    line_ += EscapeXmlText(setup_->text.Utf8(c.glyph));
    line_ += "</text>\n";
    out_.Write(line_);
  }
}

void SvgDocument::Head(const PagePixels& own) {
  grid_ = true;
  const PageLayout layout = LayOutPage(own, page_);
  const double per_unit = PointsPerUnit(layout.unit);
  const std::string unit = UnitName(layout.unit);
  std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  head += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
          SvgNumber(layout.width_pt / per_unit) + unit + "\" height=\"" +
          SvgNumber(layout.height_pt / per_unit) + unit + "\" viewBox=\"0 0 " +
          SvgNumber(layout.width_pt * kPxPerPt) + " " + SvgNumber(layout.height_pt * kPxPerPt) +
          "\">\n";
  head += "<title>" + EscapeXmlText(setup_->title) + "</title>\n";
  if (document_.Background) {
    // The whole sheet, margins included.
    head += "<rect width=\"" + SvgNumber(layout.width_pt * kPxPerPt) + "\" height=\"" +
            SvgNumber(layout.height_pt * kPxPerPt) + "\" fill=\"" +
            ColourHex(*document_.Background) + "\"/>\n";
  }
  head += "<g font-family=\"" + FontList(document_.FontName) + "\"";
  if (document_.Foreground) head += " fill=\"" + ColourHex(*document_.Foreground) + "\"";
  if (page_.page) {
    // The own page's pixels to the sheet's, in the viewBox's CSS pixels.
    const double s = layout.scale * kPxPerPt;
    head += " transform=\"matrix(" + SvgNumber(s) + " 0 0 " + SvgNumber(s) + " " +
            SvgNumber(layout.left_pt * kPxPerPt) + " " + SvgNumber(layout.top_pt * kPxPerPt) +
            ")\"";
  }
  head += ">\n";
  out_.Write(head);
}

void SvgDocument::Put(const Cell& cell) {
  const std::int32_t size = BrowserFontSize(cell.font_size);
  const std::int64_t y_halves =
      2 * static_cast<std::int64_t>(cell.top) + setup_->BoxFor(size).baseline_halves;
  const std::string_view text = setup_->text.Utf8(cell.glyph);
  if (text.size() > kMaxInline) {
    PutLong(cell, size, y_halves, text);
    return;
  }
  char* start = out_.Reserve(kRoom);
  char* p = PutTextStart(start, static_cast<std::int64_t>(cell.left), y_halves, size, cell.colour,
                         cell.weight);
  p = PutEscaped(p, text);
  p = cell::Put(p, kText5);
  out_.Commit(static_cast<std::size_t>(p - start));
}

void SvgDocument::PutLong(const Cell& cell, std::int32_t size, std::int64_t y_halves,
                          std::string_view text) {
  char* start = out_.Reserve(kRoom);
  char* p = PutTextStart(start, static_cast<std::int64_t>(cell.left), y_halves, size, cell.colour,
                         cell.weight);
  out_.Commit(static_cast<std::size_t>(p - start));
  out_.Write(EscapeXmlText(text));
  out_.Write(std::string_view(kText5, sizeof kText5 - 1));
}

void SvgDocument::End() {
  if (!grid_) Page(RunPage{});
  out_.Write("</g>\n</svg>\n");
  out_.Close();
}

}  // namespace gq
