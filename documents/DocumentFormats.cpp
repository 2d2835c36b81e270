// SPDX-License-Identifier: MIT
#include "documents/DocumentFormats.h"

#include <array>
#include <cctype>

#include "documents/CairoDocument.h"
#include "documents/DocumentBudget.h"
#include "documents/HtmlDocument.h"
#include "documents/SvgDocument.h"

namespace gq {

namespace {

using namespace document_budget;

// Rounds to the nearest decimal megabyte: 1,499,999 bytes gives "1 MB" and 1,500,000 gives "2 MB";
// 250,001 HTML cells at 80 bytes give "20 MB".
std::string Megabytes(std::int64_t bytes) {
  return std::to_string((bytes + 500000) / 1000000) + " MB";
}

// Each maker has the signature of FormatFacts::make so that kFormats can point at it; the HTML
// document takes no warning handler.
std::unique_ptr<CellSink> MakeHtml(const DocumentDescription& document, const std::string& path,
                                   WarningHandler) {
  return std::make_unique<HtmlDocument>(path, document);
}

std::unique_ptr<CellSink> MakeSvg(const DocumentDescription& document, const std::string& path,
                                  WarningHandler warning) {
  return std::make_unique<SvgDocument>(path, document, std::move(warning));
}

std::unique_ptr<CellSink> MakePdf(const DocumentDescription& document, const std::string& path,
                                  WarningHandler warning) {
  return MakePdfDocument(path, document, std::move(warning));
}

std::unique_ptr<CellSink> MakePng(const DocumentDescription& document, const std::string& path,
                                  WarningHandler warning) {
  return MakePngDocument(path, document, std::move(warning));
}

// The picture's pixel size is told only when tell_picture is set.
std::string HtmlCost(const DocumentContents& c) {
  const std::string bytes = " (about " + Megabytes(c.count * kHtmlBytesPerCell) + ")";
  if (c.tell_picture) {
    return "the document will hold " + c.Told() + bytes + " for the " +
           std::to_string(c.picture_width) + " x " + std::to_string(c.picture_height) +
           " pixels of the picture, more than a browser shows quickly";
  }
  return "the document will hold " + c.Told() + bytes + ", more than a browser shows quickly";
}

std::string SvgCost(const DocumentContents& c) {
  return "the SVG will hold " + c.Told() + " (about " + Megabytes(c.count * kSvgBytesPerCell) +
         "), more than a viewer shows quickly";
}

// The figure depends on colour and flow: 300,000 cells with their own colours at 400 bytes each
// give "120 MB".
std::string PdfCost(const DocumentContents& c) {
  return "the PDF will hold " + c.Told() +
         ", and its page is kept in memory until it is written (about " +
         Megabytes(PdfPageBytes(c.count, c.colour, c.flow)) + ")";
}

std::string PngCost(const DocumentContents& c) {
  return "the PNG will draw " + c.Told() + ", glyph by glyph, which takes long";
}

// Only "htm" is listed, because SuffixesOf appends the format's own name, "html".
constexpr std::array<std::string_view, 1> kHtmlSuffixes{"htm"};

// FactsOf indexes this array by the enum's value, so the rows must stay in the order of
// DocumentFormat.
const std::array<FormatFacts, 4> kFormats{{
    {DocumentFormat::Html, "html", kHtmlSuffixes, "document", MakeHtml, HtmlCost},
    {DocumentFormat::Svg, "svg", {}, "drawing", MakeSvg, SvgCost},
    {DocumentFormat::Pdf, "pdf", {}, "document", MakePdf, PdfCost},
    {DocumentFormat::Png, "png", {}, "picture", MakePng, PngCost},
}};

}  // namespace

// For example, "about 5000 characters" for a flowing page or "5000 cells" for a grid.
std::string DocumentContents::Told() const {
  return (flow ? "about " : "") + std::to_string(count) + (flow ? " characters" : " cells");
}

std::span<const FormatFacts> DocumentFormats() { return kFormats; }

const FormatFacts& FactsOf(DocumentFormat format) {
  return kFormats[static_cast<std::size_t>(format)];
}

// The extra suffixes come first, then the name: HTML gives "htm", "html".
std::vector<std::string_view> SuffixesOf(const FormatFacts& facts) {
  std::vector<std::string_view> suffixes(facts.suffixes.begin(), facts.suffixes.end());
  suffixes.push_back(facts.name);
  return suffixes;
}

// toupper takes the char as unsigned char, because a negative value would be undefined behaviour.
std::string FormatTitle(const FormatFacts& facts) {
  std::string title = facts.name;
  for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return title;
}

// The match is exact and case-sensitive, so "HTML" gives none.
std::optional<DocumentFormat> ParseDocumentFormat(std::string_view name) {
  for (const FormatFacts& facts : kFormats) {
    if (name == facts.name) return facts.format;
  }
  return std::nullopt;
}

const char* FormatName(DocumentFormat format) { return FactsOf(format).name; }

// Only the part after the last '/' is searched for a dot, so "a.svg/plot" gives HTML. No dot, a
// trailing dot or an unknown extension also gives HTML, and "Plot.SVG" gives SVG.
DocumentFormat FormatForPath(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return DocumentFormat::Html;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const FormatFacts& facts : kFormats) {
    if (ext == facts.name) return facts.format;
    for (const std::string_view suffix : facts.suffixes) {
      if (ext == suffix) return facts.format;
    }
  }
  return DocumentFormat::Html;
}

// The sink comes from the table row of the description's format.
std::unique_ptr<CellSink> MakeDocumentSink(const DocumentDescription& document,
                                           const std::string& path, WarningHandler warning) {
  return FactsOf(document.Format).make(document, path, std::move(warning));
}

// Exactly kManyCells (250,000) cells give none; 250,001 give the format's cost text.
std::optional<std::string> LargeDocumentCost(DocumentFormat format,
                                             const DocumentContents& contents) {
  if (contents.count <= kManyCells) return std::nullopt;
  return FactsOf(format).cost(contents);
}

// The limit is 1 GiB divided by the cost of a cell: 16,777,216 cells of one colour, or 2,684,354
// cells with their own colours or characters of a flowing page. "in colour" is added only for a
// grid, because a flowing character costs the same either way.
std::optional<std::string> PdfBudgetRefusal(const DocumentContents& c) {
  const std::int64_t most = MostPdfCells(c.colour, c.flow);
  if (c.count <= most) return std::nullopt;
  return "the PDF would hold " + c.Told() +
         ", and its page is kept in memory until it is written: about " +
         Megabytes(PdfPageBytes(c.count, c.colour, c.flow)) + ", more than the " +
         std::to_string(kPdfPageBytes >> 30) + " GiB a PDF may take (at most " +
         std::to_string(most) + " " + c.Noun() + (c.colour && !c.flow ? " in colour" : "") + ")";
}

}  // namespace gq
