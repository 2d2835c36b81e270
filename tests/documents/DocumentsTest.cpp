// SPDX-License-Identifier: MIT
// SVG, PDF and PNG of real runs: the cells of the HTML document of the same
// run, checked with xmllint and poppler-utils.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <regex>
#include <set>

#include "documents/CairoDocument.h"
#include "documents/CellText.h"
#include "documents/DocumentErrors.h"
#include "documents/FontChoice.h"
#include "documents/HtmlDocument.h"
#include "documents/PageSetup.h"
#include "documents/SvgDocument.h"
#include "measures/InkMeter.h"
#include "platform/CodePage.h"
#include "support/DocumentsSupport.h"

namespace gq {
namespace {

using test::Capture;
using test::Document;
using test::HaveCommand;
using test::HtmlCells;
using test::ReadFile;
using test::RunInto;
using test::TempDir;

// A text with the characters XML and PDF text treat specially: markup,
// Windows-1252 beyond ASCII, a control character and a tab.
const std::string kAwkwardText = "Caf\xE9 & <b>\x80 \x01 \x84quote\x93 a\tb > end";

// DejaVu Sans: ascent 1901 of 2048 units, as a browser rounds it.
long long DejaVuAscent(int size) {
  // The ascent rounds half up in single-precision arithmetic: size 16 gives 0.92822 * 16 = 14.85,
  // plus 0.5 is 15.35, floored to 15; size 10 gives 9.28 + 0.5, floored to 9.
  return static_cast<long long>(std::floor(1901.f / 2048.f * size + 0.5f));
}

// One <text> element read back from an SVG line; y is a double because the pattern accepts a
// trailing ".5" on the baseline.
struct SvgText {
  long long x;
  double y;
  int size;
  std::string text;
};

// Only whole lines that match the pattern entirely count, with the attributes exactly x, y,
// font-size in that order, so lines that also carry font-weight or fill are not collected; the
// greedy (.*) takes the text up to the last </text> on the line.
std::vector<SvgText> SvgTexts(const std::string& svg) {
  static const std::regex text(
      R"re(<text x="(-?\d+)" y="(-?\d+(?:\.5)?)" font-size="(\d+)">(.*)</text>)re");
  std::vector<SvgText> texts;
  std::size_t start = 0;
  while (start < svg.size()) {
    // A last line without a newline ends at the string's end; start then passes the size and the
    // loop stops.
    std::size_t end = svg.find('\n', start);
    if (end == std::string::npos) end = svg.size();
    const std::string line = svg.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(line, m, text)) {
      // The captures are converted in order: x as long long, y as double, size as int and the raw
      // escaped text.
      texts.push_back({std::stoll(m[1]), std::stod(m[2]), std::stoi(m[3]), m[4]});
    }
    start = end + 1;
  }
  return texts;
}

// Reads one attribute of the root <svg> start tag only; returns an empty string when the tag or
// the attribute is absent, which then fails the comparison. The name goes into the pattern
// unescaped, so it must be a plain attribute name.
std::string Attribute(const std::string& svg, const std::string& name) {
  const std::regex attribute("<svg [^>]*\\b" + name + "=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(svg, m, attribute) ? m[1].str() : "";
}

bool XmlValid(const std::string& path) {
  // xmllint --noout prints nothing for a well-formed file, and its messages are discarded; only
  // the exit status 0 counts.
  return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// Removes every whitespace byte so that text from pdftotext compares equal whatever its line
// breaks and spacing.
std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s) {
    // The cast to unsigned char keeps bytes above 0x7F out of the negative range, for which
    // std::isspace is undefined.
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// The width and height pdfinfo gives, in points.
std::pair<double, double> PdfPageSize(const std::string& path) {
  // pdfinfo reports "Page size: W x H pts"; when that line is missing the result is {0, 0}, which
  // fails the callers' comparisons rather than throwing.
  const std::string info = Capture("pdfinfo '" + path + "'").text;
  std::smatch m;
  static const std::regex size(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)");
  if (!std::regex_search(info, m, size)) return {0, 0};
  return {std::stod(m[1]), std::stod(m[2])};
}

// The fields of a PNG's IHDR chunk that the tests check; all stay zero when the file is not a PNG.
struct PngHeader {
  long width = 0, height = 0;
  int depth = 0, colour = 0;
};

PngHeader ReadPngHeader(const std::string& path) {
  const std::string bytes = ReadFile(path);
  PngHeader h;
  // The 8-byte signature is followed by the IHDR chunk's length and type (4 bytes each), so width
  // sits at offset 16, height at 20, bit depth at 24 and colour type at 25, which needs at least
  // 26 bytes.
  if (bytes.size() < 26 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return h;
  // Reads four bytes as a big-endian number, as PNG stores them; the unsigned char cast stops sign
  // extension of bytes above 0x7F.
  auto be32 = [&](std::size_t at) {
    long v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  h.width = be32(16);
  h.height = be32(20);
  h.depth = static_cast<unsigned char>(bytes[24]);
  h.colour = static_cast<unsigned char>(bytes[25]);
  return h;
}

// The own page of the quilt picture with the settings and the document's
// font.
PagePixels QuiltOwnPage(const MosaicSettings& settings, const DocumentDescription& document) {
  // The size the mosaic page takes with no sheet, from the parsed settings, the quilt drawing's
  // width and height and the metrics of the font chosen for the document; the tests use it as the
  // expected size of the own page.
  return OwnPageSize(ParseSettings(settings), test::QuiltDrawing::kWidth,
                     test::QuiltDrawing::kHeight, ChooseFont(document.FontName).metrics);
}

// Bytes 0x80 to 0x9F follow Windows-1252, so 0x80 becomes the euro sign U+20AC; 0xE9 becomes
// U+00E9; 0x81, which Windows-1252 leaves unassigned, is kept as U+0081.
TEST(CellText, Windows1252ToUtf8) {
  const MosaicSettings s = ParseSettings(MosaicSettings{});
  CellText text(s);
  EXPECT_EQ(text.Utf8("A"), "A");
  EXPECT_EQ(text.Utf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(text.Utf8("\xE9"), "\xC3\xA9");
  EXPECT_EQ(text.Utf8("\x81"), "\xC2\x81");
  // The string_view with length 1 is needed because a plain "\0" literal would read as an empty C
  // string; the NUL byte must come through as it is.
  EXPECT_EQ(text.Utf8(std::string_view("\0", 1)), std::string_view("\0", 1));
  // The literal is split because "\x80A" would be read as one hex escape \x80A, not 0x80 followed
  // by "A".
  EXPECT_EQ(text.Utf8("\x80"
                      "A"),
            "\xE2\x82\xAC"
            "A");
}

// The HTML run comes first and the SVG run uses the same settings, font and text, so the two
// documents must hold the same cells in the same order; each SVG text sits at the cell's left, its
// size, and a baseline of the cell's top plus the font's ascent.
TEST(Svg, HoldsTheCellsOfTheHtmlAtTheBrowsersBaseline) {
  if (!HaveCommand("xmllint")) GTEST_SKIP() << "no xmllint";
  TempDir dir;
  MosaicSettings settings;
  // A random extra of 3 varies the sizes, which the random_sizes check below expects to see.
  settings.Texts.RandomExtra = "3";
  DocumentDescription html = Document(DocumentFormat::Html, dir / "out.htm");
  html.FontName = "DejaVu Sans";
  RunInto(settings, html, kAwkwardText);
  // Copying the HTML description keeps its font name, so only the format and path differ between
  // the two runs.
  DocumentDescription document = html;
  document.Format = DocumentFormat::Svg;
  document.Path = dir / "out.svg";
  RunInto(settings, document, kAwkwardText);

  const std::string svg = ReadFile(document.Path);
  EXPECT_TRUE(XmlValid(document.Path));
  EXPECT_NE(svg.find("<g font-family=\"'DejaVu Sans',Verdana,sans-serif\">"), std::string::npos);
  const auto cells = HtmlCells(ReadFile(dir / "out.htm"));
  const auto texts = SvgTexts(svg);
  // More than 8000 cells guard against both documents being empty or truncated alike.
  ASSERT_GT(cells.size(), 8000u);
  ASSERT_EQ(texts.size(), cells.size());
  bool random_sizes = false;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const test::HtmlCell& c = cells[i];
    const SvgText& t = texts[i];
    ASSERT_EQ(t.x, c.left) << i;
    ASSERT_EQ(t.size, c.size) << i;
    // Example: a cell of size 16 at top 100 expects y = 100 + 15 = 115.
    ASSERT_EQ(t.y, double(c.top + DejaVuAscent(c.size))) << i;
    ASSERT_EQ(t.text, EscapeXmlText(Cp1252ToUtf8(c.glyph))) << i;
    // The run must produce at least one cell over 15 pixels, so that the position checks cover
    // more than one size.
    random_sizes |= c.size > 15;
  }
  EXPECT_TRUE(random_sizes);
  // Ampersand and angle brackets become entities, the control byte 0x01 is dropped, while the tab
  // and UTF-8 bytes pass through.
  EXPECT_EQ(EscapeXmlText("a&b<c>\x01\t\xE2\x82\xAC"), "a&amp;b&lt;c&gt;\t\xE2\x82\xAC");
}

// The root's width and height carry the sheet in its own unit (px, mm, in or cm); without a sheet
// they are the own page in pixels.
TEST(Svg, SheetSizesInTheirUnits) {
  if (!HaveCommand("xmllint")) GTEST_SKIP() << "no xmllint";
  TempDir dir;
  const MosaicSettings settings;
  const PagePixels own = QuiltOwnPage(settings, DocumentDescription{});
  struct Case {
    const char* page;
    Orientation orientation;
    std::string width, height;
  };
  const Case cases[] = {
      {nullptr, Orientation::Auto, std::to_string(own.width) + "px",
       std::to_string(own.height) + "px"},
      // The quilt picture is wider than high: auto turns the sheet.
      {"A4", Orientation::Auto, "297mm", "210mm"},
      {"A4", Orientation::Portrait, "210mm", "297mm"},
      {"A3", Orientation::Landscape, "420mm", "297mm"},
      {"11inx17in", Orientation::Portrait, "11in", "17in"},
      {"letter", Orientation::Auto, "11in", "8.5in"},
      {"30x20cm", Orientation::Auto, "30cm", "20cm"},
  };
  for (const Case& c : cases) {
    DocumentDescription document = Document(DocumentFormat::Svg, dir / "out.svg");
    // Without a page size the description keeps its default, which gives the own page.
    if (c.page) document.Page = ParsePageSize(c.page);
    document.Turn = c.orientation;
    RunInto(settings, document);
    const std::string svg = ReadFile(document.Path);
    const std::string label = c.page ? c.page : "own page";
    EXPECT_TRUE(XmlValid(document.Path)) << label;
    EXPECT_EQ(Attribute(svg, "width"), c.width) << label;
    EXPECT_EQ(Attribute(svg, "height"), c.height) << label;
    // The view box is the sheet in CSS pixels; the group puts the own page
    // inside the margins, centred.
    const PageLayout layout = LayOutPage(own, PageOptionsOf(document));
    EXPECT_EQ(Attribute(svg, "viewBox"), "0 0 " + SvgNumber(layout.width_pt * kPxPerPt) + " " +
                                             SvgNumber(layout.height_pt * kPxPerPt))
        << label;
    std::smatch m;
    if (c.page) {
      // The group's matrix is read as scale, 0, 0, scale, left and top; only the first scale is
      // used, and the check is that the picture is centred on the sheet.
      ASSERT_TRUE(std::regex_search(
          svg, m,
          std::regex(R"re(transform="matrix\(([\d.]+) 0 0 ([\d.]+) ([\d.]+) ([\d.]+)\)")re")))
          << label;
      const double s = std::stod(m[1]), left = std::stod(m[3]), top = std::stod(m[4]);
      // 10 mm in CSS pixels is about 37.8 px (10 * 2.835 pt * 4/3).
      const double margin_px = 10 * kPtPerMm * kPxPerPt;
      // Centring means equal margins on both sides: twice the offset plus the scaled page equals
      // the sheet, to within a hundredth of a pixel.
      EXPECT_NEAR(2 * left + s * own.width, layout.width_pt * kPxPerPt, 1e-2) << label;
      EXPECT_NEAR(2 * top + s * own.height, layout.height_pt * kPxPerPt, 1e-2) << label;
      // The side that limits the scale sits exactly at the 10 mm margin; the other side has a
      // larger, centred margin.
      EXPECT_NEAR(std::min(left, top), margin_px, 1e-3) << label;
    } else {
      // The own page needs no scaling or offset, so no transform appears anywhere.
      EXPECT_EQ(svg.find("transform"), std::string::npos);
    }
  }
}

TEST(Pdf, PageSizeFontsTextAndPictureThroughPoppler) {
  if (!HaveCommand("pdfinfo") || !HaveCommand("pdftoppm")) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  const MosaicSettings settings;
  // The HTML document written here is the reference for the PDF text checks below.
  RunInto(settings, Document(DocumentFormat::Html, dir / "out.htm"), kAwkwardText);
  const std::string pdf = dir / "out.pdf";

  const PagePixels own = QuiltOwnPage(settings, DocumentDescription{});
  struct Case {
    const char* page;
    Orientation orientation;
    double width_pt, height_pt;
  };
  // The own page is its pixels at 0.75 points each (96 px against 72 pt an inch); A4 is 210 x 297
  // mm at 72/25.4 points a millimetre; tabloid is 11 x 17 inches.
  const Case cases[] = {
      {nullptr, Orientation::Auto, own.width * 0.75, own.height * 0.75},
      {"A4", Orientation::Portrait, 595.276, 841.89},
      {"A3", Orientation::Landscape, 1190.55, 841.89},
      {"200x100mm", Orientation::Auto, 566.929, 283.465},
      {"tabloid", Orientation::Portrait, 792, 1224},
  };
  for (const Case& c : cases) {
    DocumentDescription document = Document(DocumentFormat::Pdf, pdf);
    if (c.page) document.Page = ParsePageSize(c.page);
    document.Turn = c.orientation;
    RunInto(settings, document, kAwkwardText);
    const std::string label = c.page ? c.page : "own page";
    const auto [w, h] = PdfPageSize(pdf);
    EXPECT_NEAR(w, c.width_pt, 0.01) << label;
    EXPECT_NEAR(h, c.height_pt, 0.01) << label;
    // Every case fits on exactly one page.
    EXPECT_TRUE(
        std::regex_search(Capture("pdfinfo '" + pdf + "'").text, std::regex(R"(\nPages:\s+1\n)")))
        << label;

    // Every font embedded, as a subset.
    const std::string fonts = Capture("pdffonts '" + pdf + "'").text;
    // pdffonts ends each font line with the emb, sub and uni columns and the object number and
    // generation; the first two captures are emb and sub, and the header lines do not match.
    static const std::regex font_line(R"((yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)");
    int listed = 0;
    std::size_t start = 0;
    while (start < fonts.size()) {
      std::size_t end = fonts.find('\n', start);
      if (end == std::string::npos) end = fonts.size();
      const std::string line = fonts.substr(start, end - start);
      std::smatch m;
      if (std::regex_search(line, m, font_line)) {
        ++listed;
        EXPECT_EQ(m[1], "yes") << line;
        EXPECT_EQ(m[2], "yes") << line;
      }
      start = end + 1;
    }
    // At least one font line must be found, or the loop would pass with nothing checked.
    EXPECT_GE(listed, 1) << fonts;

    // The characters come back as text, in the order of the cells.
    std::string expected;
    for (const auto& cell : HtmlCells(ReadFile(dir / "out.htm"))) {
      // Cells whose first byte is below 0x20, such as the 0x01 and the tab of kAwkwardText, are
      // left out of the expected text.
      if (static_cast<unsigned char>(cell.glyph[0]) >= 0x20) expected += Cp1252ToUtf8(cell.glyph);
    }
    // -raw keeps the order in which the text appears in the content stream, which is the cells'
    // order; "-" writes to standard output.
    const std::string text = Capture("pdftotext -raw -enc UTF-8 '" + pdf + "' -").text;
    EXPECT_EQ(WithoutBlanks(text), WithoutBlanks(expected)) << label;
  }

  // The page rendered at 96 pixels per inch shows the picture.
  RunInto(settings, Document(DocumentFormat::Pdf, pdf));
  ASSERT_EQ(
      std::system(
          ("pdftoppm -r 96 -gray -singlefile '" + pdf + "' '" + (dir / "page") + "'").c_str()),
      0);
  const test::Pnm pgm = test::ReadPnm(dir / "page.pgm");
  EXPECT_NEAR(pgm.width, own.width, 1);
  test::GrayPage page{pgm.width, pgm.height, {}};
  // The raw PGM bytes become brightness values 0 to 255 through unsigned char.
  for (char c : pgm.data) page.pixels.push_back(static_cast<unsigned char>(c));
  test::QuiltPicture picture;
  const double r =
      test::Correlation(test::PictureBlocks(picture, 15), test::PageBlocks(page, 300, 189, 6, 15));
  std::printf("PDF page against the picture, blocks of 15 pixels: correlation %.3f\n", r);
  // A correlation above 0.8 between the darkness of blocks of the picture and of the rendered page
  // shows the mosaic reproduces it.
  EXPECT_GT(r, 0.8);
}

TEST(Pdf, PosterSheetsGluedShowThePageOfThePostersSize) {
  if (!HaveCommand("pdfinfo") || !HaveCommand("pdftoppm")) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  // Builds settings from the defaults with one change applied, so each case can be a const value.
  auto settings_with = [](auto change) {
    MosaicSettings s;
    change(s);
    return s;
  };
  struct Case {
    const char* what;
    MosaicSettings settings;
    std::optional<RgbValue> background;
  };
  const Case cases[] = {
      {"defaults", MosaicSettings{}, std::nullopt},
      {"colours on navy", settings_with([](MosaicSettings& s) { s.Colour = true; }), 0x000080},
      // Random sizes over all of 2^32 reach beyond the page, which is then
      // clipped to its own size.
      {"negative random", settings_with([](MosaicSettings& s) { s.Texts.RandomExtra = "-1"; }),
       std::nullopt},
      // The flowing lines, drawn by Pango rather than cell by cell.
      {"flowing", settings_with([](MosaicSettings& s) { s.Layout = LayoutMode::Flow; }),
       std::nullopt},
      {"flowing colours on navy", settings_with([](MosaicSettings& s) {
         s.Layout = LayoutMode::Flow;
         s.Colour = true;
       }),
       0x000080},
  };
  // A poster of 300 x 200 mm on A5 sheets turned to landscape (2 x 2 of
  // them, where portrait ones would take 3 x 2): tiles of 190 x 128 mm, 180 x
  // 118 mm apart; at 50.8 pixels per inch, two pixels a millimetre.
  constexpr double kDpi = 50.8;
  constexpr int kPx = 2;
  const test::SheetGrid grid{2, 2, 10 * kPx, 190 * kPx, 128 * kPx, 180 * kPx, 118 * kPx};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The poster is compared with a single page of the same 300 x 200 mm, drawn with the same
    // settings, background and text.
    DocumentDescription page = Document(DocumentFormat::Pdf, dir / "page.pdf");
    page.Page = ParsePageSize("300x200mm");
    page.Background = c.background;
    RunInto(c.settings, page, kAwkwardText);
    DocumentDescription poster = page;
    poster.Path = dir / "poster.pdf";
    // Poster takes the page's size and Page becomes the sheet size, so only the splitting differs
    // from the reference run.
    poster.Poster = page.Page;
    poster.Page = ParsePageSize("A5");
    RunInto(c.settings, poster, kAwkwardText);

    const std::string info = Capture("pdfinfo '" + poster.Path + "'").text;
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(\nPages:\s+4\n)"))) << info;
    const test::GrayImage one = test::RenderPdfPage(page.Path, 1, kDpi, dir / "one");
    std::vector<test::GrayImage> sheets;
    for (int sheet = 1; sheet <= 4; ++sheet) {
      sheets.push_back(test::RenderPdfPage(poster.Path, sheet, kDpi, dir / "sheet"));
      // A landscape A5 sheet is 210 mm, 420 pixels, wide at this resolution.
      ASSERT_GE(sheets.back().width, 210 * kPx);
    }
    // The tiles are cut out of the sheets and placed by the grid into a 600 x 400 pixel image,
    // which is compared with the top-left 600 x 400 pixels of the single page.
    const test::GrayImage glued = test::JoinSheets(sheets, grid, 300 * kPx, 200 * kPx);
    const double r =
        test::Correlation(test::DarknessBlocks(glued, kPx),
                          test::DarknessBlocks(one.Part(0, 0, 300 * kPx, 200 * kPx), kPx));
    std::printf("%s: glued sheets against the page, correlation %.4f\n", c.what, r);
    // 0.98 demands near-identity: the sheets together must show the page, not only resemble the
    // picture.
    EXPECT_GT(r, 0.98);
  }
}

TEST(Png, PixelsFromThePageAndTheDpi) {
  TempDir dir;
  const MosaicSettings settings;
  const PagePixels own = QuiltOwnPage(settings, DocumentDescription{});
  struct Case {
    const char* page;
    Orientation orientation;
    std::optional<int> dpi;
    long width, height;
  };
  // The own page is at 96 pixels per inch unless a dpi is given, so 192 doubles it; a sheet
  // defaults to 300; a part pixel counts as whole, so 210 mm at 300 dpi is 2480.3 pixels, expected
  // as 2481, and 297 mm is 3507.9, expected as 3508; 100 mm at 254 dpi is exactly 1000.
  const Case cases[] = {
      {nullptr, Orientation::Auto, std::nullopt, own.width, own.height},
      {nullptr, Orientation::Auto, 192, 2 * own.width, 2 * own.height},
      {"A4", Orientation::Portrait, std::nullopt, 2481, 3508},
      {"A4", Orientation::Portrait, 150, 1241, 1754},
      {"100x50mm", Orientation::Auto, 254, 1000, 500},
  };
  for (const Case& c : cases) {
    DocumentDescription document = Document(DocumentFormat::Png, dir / "out.png");
    if (c.page) document.Page = ParsePageSize(c.page);
    document.Turn = c.orientation;
    document.Dpi = c.dpi;
    RunInto(settings, document);
    const PngHeader h = ReadPngHeader(document.Path);
    EXPECT_EQ(h.width, c.width) << (c.page ? c.page : "own page");
    EXPECT_EQ(h.height, c.height) << (c.page ? c.page : "own page");
    // Bit depth 8 and colour type 2, which PNG defines as truecolour RGB without alpha.
    EXPECT_EQ(h.depth, 8);
    EXPECT_EQ(h.colour, 2);  // RGB: on white, no alpha
  }
}

TEST(Png, RefusesAnAbsurdSizeBeforeTouchingTheFile) {
  TempDir dir;
  const MosaicSettings settings;
  DocumentDescription document = Document(DocumentFormat::Png, dir / "out.png");
  // The file is written beforehand so that the checks can show it is left untouched when the run
  // is refused.
  test::WriteFile(document.Path, "old");
  // 6000 black pixels in a row are over 36,000 pixels wide at 96 dpi.
  test::RowsPicture wide({std::vector<std::uint8_t>(6000, 0)});
  const PagePixels own =
      OwnPageSize(ParseSettings(settings), 6000, 1, ChooseFont(document.FontName).metrics);
  // Guards the premise: the picture must give a page over 36,000 pixels wide.
  ASSERT_GT(own.width, 36000);
  try {
    RunInto(settings, document, wide);
    ADD_FAILURE() << "no error";
  } catch (const EDocumentError& e) {
    // The message is formatted from the page's width and height and the numbers 32767 and
    // 268435456.
    EXPECT_EQ(e.Message(),
              gq::Format(msg::kImageTooLarge, {std::to_string(own.width),
                                               std::to_string(own.height), "32767", "268435456"}));
  }
  EXPECT_EQ(ReadFile(document.Path), "old");
  // A sheet at a resolution beyond the cap.
  document.Page = ParsePageSize("A0");
  document.Dpi = 9600;
  EXPECT_THROW(RunInto(settings, document), EDocumentError);
  EXPECT_EQ(ReadFile(document.Path), "old");
}

TEST(Cairo, RefusesWhatItCannotDrawBeforeTouchingTheFile) {
  TempDir dir;
  // 2,600 black pixels in a row, 8 pixels apart: a page of 2600 * 8 / 96,
  // over 216 inches wide.
  test::RowsPicture wide({std::vector<std::uint8_t>(2600, 0)});
  MosaicSettings grid8;
  grid8.Texts.GridSize = "8";
  MosaicSettings huge;
  huge.Texts.MaxSize = "65536";
  MosaicSettings random;
  random.Texts.MaxSize = "65000";
  // A maximum of 65000 plus a random extra of 600 lets a size reach 65,599.
  random.Texts.RandomExtra = "600";  // 65,599 at most
  const std::string size_refused =
      " is larger than a PDF or PNG document draws (65535 at most); "
      "a smaller --max-size, --base-extra or --random-extra keeps "
      "the sizes within it";
  struct Case {
    const char* name;
    DocumentFormat format;
    // A reference to the settings objects above, which outlive the case array.
    const MosaicSettings& settings;
    bool wide;
    // An empty message marks the case whose error is the page's size rather than a font size.
    std::string message;  // empty: drawn
  };
  const Case cases[] = {
      {"wide PDF", DocumentFormat::Pdf, grid8, true, ""},
      {"PDF", DocumentFormat::Pdf, huge, false, "a font size of 65536 pixels" + size_refused},
      {"PNG", DocumentFormat::Png, huge, false, "a font size of 65536 pixels" + size_refused},
      {"random PDF", DocumentFormat::Pdf, random, false,
       "a font size of 65599 pixels" + size_refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentDescription document = Document(c.format, dir / "out");
    test::WriteFile(document.Path, "old");
    try {
      if (c.wide) {
        RunInto(c.settings, document, wide);
      } else {
        // A single black pixel on an A4 sheet keeps the page small, so only the font size can be
        // refused.
        test::RowsPicture one(std::vector<std::vector<std::uint8_t>>{{0}});
        document.Page = ParsePageSize("A4");
        RunInto(c.settings, document, one);
      }
      ADD_FAILURE() << "drawn";
    } catch (const EDocumentError& e) {
      if (c.message.empty()) {
        // 2,600 cells: the page of the HTML document, at 96 pixels per inch.
        EXPECT_EQ(e.Message(),
                  "the PDF page would be 217 × 1 inches, larger than PDF viewers show (200 "
                  "inches a side); --page SIZE scales the mosaic onto a sheet");
      } else {
        EXPECT_EQ(e.Message(), c.message);
      }
    }
    // Each refused run leaves the file as it was.
    EXPECT_EQ(ReadFile(document.Path), "old");
  }
  // On a sheet, the same page is drawn; the largest size drawn is.
  DocumentDescription document = Document(DocumentFormat::Pdf, dir / "sheet.pdf");
  document.Page = ParsePageSize("A3");
  // On an A3 sheet the same wide page is scaled down and written; the file starts with the PDF
  // header.
  RunInto(grid8, document, wide);
  EXPECT_EQ(ReadFile(document.Path).substr(0, 5), "%PDF-");
  MosaicSettings largest;
  // 65535 is the largest size that is drawn; one more is refused above.
  largest.Texts.MaxSize = "65535";
  test::RowsPicture one(std::vector<std::vector<std::uint8_t>>{{0}});
  RunInto(largest, document, one);
  EXPECT_EQ(ReadFile(document.Path).substr(0, 5), "%PDF-");
}

TEST(Documents, FailedWritesRaiseLikeTheHtmlDocument) {
  TempDir dir;
  // Returns the error code of the EInOutError a run raises, or 0 when it raises none, so a run
  // that wrongly succeeds shows as 0.
  auto code_of = [&](DocumentFormat format, const std::string& path) {
    try {
      RunInto(MosaicSettings{}, Document(format, path));
    } catch (const EInOutError& e) {
      return e.ErrorCode();
    }
    return 0;
  };
  // The HTML document's code for a missing folder is the reference the other formats must give.
  const int missing_folder = code_of(DocumentFormat::Html, dir / "none/out");
  ASSERT_NE(missing_folder, 0);
  for (DocumentFormat format : {DocumentFormat::Svg, DocumentFormat::Pdf, DocumentFormat::Png}) {
    // Writes to /dev/full fail for lack of space, which must surface as the disk-full code.
    EXPECT_EQ(code_of(format, "/dev/full"), io::kDiskFull) << FormatName(format);
    EXPECT_EQ(code_of(format, dir / "none/out"), missing_folder) << FormatName(format);
  }
  // A poster's sheets, written at the end.
  DocumentDescription poster = Document(DocumentFormat::Pdf, "/dev/full");
  poster.Poster = ParsePageSize("A2");
  poster.Page = ParsePageSize("A4");
  try {
    RunInto(MosaicSettings{}, poster);
    ADD_FAILURE() << "a poster written to a full disk";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), io::kDiskFull);
  }
}

TEST(Documents, AFailedRunEndsCleanlyInEveryFormat) {
  TempDir dir;
  MosaicSettings settings;
  // Zero levels make the run fail at its first pixel with EZeroDivide, which must reach the caller
  // unchanged in each format and for a poster.
  settings.Texts.Levels = "0";  // fails at the first pixel, after the sink has begun
  for (DocumentFormat format : {DocumentFormat::Svg, DocumentFormat::Pdf, DocumentFormat::Png}) {
    const std::string path = dir / (std::string("out.") + FormatName(format));
    EXPECT_THROW(RunInto(settings, Document(format, path)), EZeroDivide) << FormatName(format);
  }
  DocumentDescription poster = Document(DocumentFormat::Pdf, dir / "poster.pdf");
  poster.Poster = ParsePageSize("A2");
  poster.Page = ParsePageSize("A4");
  EXPECT_THROW(RunInto(settings, poster), EZeroDivide);
}

TEST(Documents, FontSubstitutionIsReported) {
  TempDir dir;
  // fontconfig's first substitute family for a name that does not exist is the name the warning
  // must report.
  const std::string substitute = Capture("fc-match -f '%{family[0]}' 'No Such Font 17'").text;
  ASSERT_FALSE(substitute.empty());
  struct Case {
    const char* font;
    std::string warning;
  };
  const Case cases[] = {
      {"DejaVu Sans", ""},
      {"dejavu sans", ""},
      {"No Such Font 17", "font 'No Such Font 17' is not installed; using '" + substitute + "'"},
  };
  for (const Case& c : cases) {
    for (DocumentFormat format : {DocumentFormat::Svg, DocumentFormat::Pdf, DocumentFormat::Png}) {
      DocumentDescription document =
          Document(format, dir / (std::string("out.") + FormatName(format)));
      document.FontName = c.font;
      std::vector<std::string> warnings;
      test::QuiltPicture picture;
      RunInto(MosaicSettings{}, document, picture, test::kMosaicText,
              [&](const std::string& w) { warnings.push_back(w); });
      const std::vector<std::string> expected =
          c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning};
      EXPECT_EQ(warnings, expected) << c.font << " " << FormatName(format);
    }
  }
}

TEST(Documents, OddSettingsGiveWholeDocuments) {
  if (!HaveCommand("xmllint") || !HaveCommand("pdfinfo")) GTEST_SKIP() << "no xmllint, pdfinfo";
  TempDir dir;
  struct Case {
    const char* what;
    SettingTexts texts;
  };
  auto texts = [](auto change) {
    SettingTexts t;
    change(t);
    return t;
  };
  const Case cases[] = {
      // Random draws over all of 2^32: sizes wrap, negative ones are 16 px.
      {"negative random", texts([](SettingTexts& t) { t.RandomExtra = "-1"; })},
      {"grid 0", texts([](SettingTexts& t) { t.GridSize = "0"; })},
      {"negative grid", texts([](SettingTexts& t) { t.GridSize = "-6"; })},
      {"white cells", texts([](SettingTexts& t) { t.BaseExtra = "40"; })},
      {"large sizes", texts([](SettingTexts& t) {
         t.MinSize = "900";
         t.MaxSize = "1000";
       })},
  };
  // Three rows of four gray values, from black to white, keep each run small.
  test::RowsPicture picture({{0, 128, 255, 30}, {64, 200, 32, 0}, {255, 255, 0, 10}});
  for (const Case& c : cases) {
    MosaicSettings settings;
    settings.Texts = c.texts;
    // The text "a&b" puts an XML special character into each format.
    RunInto(settings, Document(DocumentFormat::Svg, dir / "out.svg"), picture, "a&b");
    EXPECT_TRUE(XmlValid(dir / "out.svg")) << c.what;
    RunInto(settings, Document(DocumentFormat::Pdf, dir / "out.pdf"), picture, "a&b");
    // pdfinfo must parse the PDF, exiting with status 0.
    EXPECT_EQ(Capture("pdfinfo '" + (dir / "out.pdf") + "' >/dev/null 2>&1").status, 0) << c.what;
    RunInto(settings, Document(DocumentFormat::Png, dir / "out.png"), picture, "a&b");
    // A nonzero width shows the PNG has a readable header.
    EXPECT_GT(ReadPngHeader(dir / "out.png").width, 0) << c.what;
  }
}

TEST(Svg, FontNameQuotedForCssAndXml) {
  if (!HaveCommand("xmllint")) GTEST_SKIP() << "no xmllint";
  TempDir dir;
  DocumentDescription document = Document(DocumentFormat::Svg, dir / "out.svg");
  // The name holds an apostrophe, double quotes, angle brackets, an ampersand, a backslash and a
  // UTF-8 é.
  document.FontName = "O'Neil \"<Sans>\" & Co\\ \xC3\xA9";
  RunInto(MosaicSettings{}, document);
  EXPECT_TRUE(XmlValid(document.Path));
  // In CSS the apostrophe is escaped with a backslash and the backslash is doubled; the XML
  // attribute then turns the double quotes, angle brackets and ampersand into entities.
  EXPECT_NE(ReadFile(document.Path)
                .find("<g font-family=\"'O\\'Neil &quot;&lt;Sans&gt;&quot; &amp; Co\\\\ "
                      "\xC3\xA9',Verdana,sans-serif\">"),
            std::string::npos);
  // Bytes that are not UTF-8 (a Latin-1 name, a sequence cut short) become
  // U+FFFD in the font list and the title alike.
  document.FontName = "Cr\xE8me \xC3";
  RunInto(MosaicSettings{}, document);
  EXPECT_TRUE(XmlValid(document.Path));
  const std::string svg = ReadFile(document.Path);
  // EF BF BD is U+FFFD in UTF-8: the lone 0xE8 and the cut-off 0xC3 each become one replacement
  // character.
  EXPECT_NE(svg.find("<g font-family=\"'Cr\xEF\xBF\xBDme \xEF\xBF\xBD',Verdana,sans-serif\">"),
            std::string::npos);
  EXPECT_NE(svg.find("Font: Cr\xEF\xBF\xBDme \xEF\xBF\xBD)</title>"), std::string::npos);
}

TEST(Documents, HtmlThroughTheSinkFactoryIsTheHtmlDocument) {
  TempDir dir;
  MosaicSettings settings;
  settings.Texts.RandomExtra = "2";
  {
    test::QuiltPicture picture;
    StringTextLines text(test::kMosaicText);
    TextFeeds feeds;
    RandomGenerator random;
    HtmlDocument direct(dir / "direct.htm", DocumentDescription{});
    GenerateMosaic(settings, {picture, text}, {feeds, random}, direct);
  }
  RunInto(settings, Document(DocumentFormat::Html, dir / "factory.htm"));
  EXPECT_EQ(ReadFile(dir / "factory.htm"), ReadFile(dir / "direct.htm"));
  // A default description leads the factory to an HtmlDocument.
  EXPECT_NE(dynamic_cast<HtmlDocument*>(MakeDocumentSink(DocumentDescription{}, "x").get()),
            nullptr);

  // The extension is matched without regard to case and taken from the last path component only;
  // an unknown extension or none gives HTML, so "pictures.png/out" is HTML.
  const std::pair<const char*, DocumentFormat> paths[] = {
      {"a.htm", DocumentFormat::Html},        {"a.HTML", DocumentFormat::Html},
      {"x.svg", DocumentFormat::Svg},         {"dir/x.PDF", DocumentFormat::Pdf},
      {"p.png", DocumentFormat::Png},         {"notes.txt", DocumentFormat::Html},
      {"no-extension", DocumentFormat::Html}, {"pictures.png/out", DocumentFormat::Html},
  };
  for (const auto& [path, format] : paths) EXPECT_EQ(FormatForPath(path), format) << path;
}

// The document's bytes without the moment cairo's PDF records it was made.
std::string WithoutCreationDate(std::string document) {
  // Removes the /CreationDate entry, so two PDFs written at different moments compare byte for
  // byte.
  return std::regex_replace(document, std::regex(R"(/CreationDate \(D:[^)]*\))"), "");
}

TEST(Colour, WithoutItEveryFormatIsThatOfTheSameGrayValues) {
  TempDir dir;
  test::ColourRowsPicture colour = test::BlockPicture();
  std::vector<std::vector<std::uint8_t>> rows;
  // The gray picture is built from the colour picture's Row values, the gray values the run
  // without colour reads.
  for (std::int32_t y = 0; y < colour.Height(); ++y) {
    rows.emplace_back(colour.Row(y), colour.Row(y) + colour.Width());
  }
  test::RowsPicture gray(rows);
  MosaicSettings settings = test::BlockSettings();
  settings.Colour = false;
  settings.Texts.RandomExtra = "3";
  for (DocumentFormat format :
       {DocumentFormat::Html, DocumentFormat::Svg, DocumentFormat::Pdf, DocumentFormat::Png}) {
    const std::string ext = FormatName(format);
    RunInto(settings, test::BlockDocument(format, dir / ("colour." + ext)), colour,
            test::kBlockText);
    RunInto(settings, test::BlockDocument(format, dir / ("gray." + ext)), gray, test::kBlockText);
    // Compared with == inside EXPECT_TRUE, so a failure does not print both documents in full.
    EXPECT_TRUE(WithoutCreationDate(ReadFile(dir / ("colour." + ext))) ==
                WithoutCreationDate(ReadFile(dir / ("gray." + ext))))
        << ext;
  }
  // Without colour the run never asks the picture for its colour rows.
  EXPECT_EQ(colour.colour_rows_asked, 0);
}

// With weights, every cell of the SVG document carries the weight of the
// HTML document's cell, the faces the font has in the range; without, none
// does, and the documents are those of a run without an ink meter.
TEST(Svg, CellsCarryTheWeightsOfTheHtmlDocument) {
  TempDir dir;
  DocumentDescription html_document = Document(DocumentFormat::Html, dir / "out.htm");
  DocumentDescription svg_document = Document(DocumentFormat::Svg, dir / "out.svg");
  html_document.FontName = svg_document.FontName = "DejaVu Sans";
  MosaicSettings settings;
  settings.Tone.Mode = ToneMode::Auto;
  settings.FitInk = true;
  settings.WeightLow = 200;
  settings.WeightHigh = 700;
  // The ink meter is built from the parsed settings and the glyphs sampled from the mosaic text;
  // Weights(200, 700) gives the faces the font has in that range.
  const MosaicSettings parsed = ParseSettings(settings);
  const InkMeter ink(parsed, html_document,
                     SampleGlyphs(parsed, StringTextLines(test::kMosaicText)));
  const std::vector<std::int32_t> faces = ink.Weights(200, 700);
  ASSERT_FALSE(faces.empty());
  test::QuiltPicture picture;
  RunInto(settings, html_document, picture, test::kMosaicText, {}, &ink);
  RunInto(settings, svg_document, picture, test::kMosaicText, {}, &ink);
  const std::string html = ReadFile(html_document.Path), svg = ReadFile(svg_document.Path);
  auto all = [](const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (std::sregex_iterator i(text.begin(), text.end(), pattern), end; i != end; ++i) {
      found.push_back((*i)[1]);
    }
    return found;
  };
  const auto html_weights = all(html, std::regex("font-size:\\d+px;font-weight:(\\d+);"));
  const auto svg_weights = all(svg, std::regex("font-size=\"\\d+\" font-weight=\"(\\d+)\""));
  // Every line of the HTML document but three carries a weight.
  EXPECT_EQ(html_weights.size(),
            static_cast<std::size_t>(std::count(html.begin(), html.end(), '\n')) - 3);
  EXPECT_EQ(svg_weights, html_weights);
  std::set<std::int32_t> used;
  for (const std::string& w : html_weights) used.insert(std::stoi(w));
  // The set of weights used must be exactly the faces in range, so every face is used and no
  // other.
  EXPECT_EQ(std::vector<std::int32_t>(used.begin(), used.end()), faces);

  // Without weights, the meter changes nothing: no weight, the same bytes.
  MosaicSettings classic;
  // Without weight settings, a run given the meter must write the same bytes as one without it.
  RunInto(classic, html_document, picture, test::kMosaicText, {}, &ink);
  const std::string with_meter = ReadFile(html_document.Path);
  RunInto(classic, html_document, picture);
  EXPECT_EQ(with_meter, ReadFile(html_document.Path));
  EXPECT_EQ(with_meter.find("font-weight"), std::string::npos);
}

TEST(Svg, CellsAreFilledWithTheColoursOfTheHtmlDocument) {
  if (!HaveCommand("xmllint")) GTEST_SKIP() << "no xmllint";
  TempDir dir;
  test::ColourRowsPicture picture = test::BlockPicture();
  MosaicSettings settings = test::BlockSettings();
  settings.Texts.RandomExtra = "3";
  RunInto(settings, test::BlockDocument(DocumentFormat::Html, dir / "out.htm"), picture,
          test::kBlockText);
  RunInto(settings, test::BlockDocument(DocumentFormat::Svg, dir / "out.svg"), picture,
          test::kBlockText);
  EXPECT_TRUE(XmlValid(dir / "out.svg"));
  const std::string html = ReadFile(dir / "out.htm"), svg = ReadFile(dir / "out.svg");

  auto all = [](const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (std::sregex_iterator i(text.begin(), text.end(), pattern), end; i != end; ++i) {
      found.push_back((*i)[1]);
    }
    return found;
  };
  // Each HTML cell's colour follows its font size in the style, and each SVG cell's fill follows
  // its font-size attribute.
  const auto html_colours = all(html, std::regex("font-size:\\d+px;color:#([0-9a-f]{6});"));
  const auto svg_colours = all(svg, std::regex("font-size=\"\\d+\" fill=\"#([0-9a-f]{6})\">"));
  EXPECT_EQ(html_colours.size(), 4u * 10 * 10 * 3);  // one cell per pixel
  EXPECT_EQ(svg_colours, html_colours);
  // The first cell is pure red and the last 606060, the ends of the block picture.
  EXPECT_EQ(html_colours.front(), "ff0000");
  EXPECT_EQ(html_colours.back(), "606060");

  // Without their fills, the cells of the run without colours.
  settings.Colour = false;
  RunInto(settings, test::BlockDocument(DocumentFormat::Svg, dir / "plain.svg"), picture,
          test::kBlockText);
  // Removing every fill attribute from the coloured SVG must leave exactly the bytes of the run
  // without colour.
  EXPECT_TRUE(std::regex_replace(svg, std::regex(" fill=\"#[0-9a-f]{6}\""), "") ==
              ReadFile(dir / "plain.svg"));
}

// The page of a PNG document as cairo decodes it (an empty page when it
// cannot).
test::RgbPage PngPage(const std::string& path) {
  // On failure cairo gives an error surface; its status fails the check below, the page stays
  // empty, and the surface is destroyed either way.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  test::RgbPage page;
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32)) {
    // cairo requires a flush before the pixel data is read directly.
    cairo_surface_flush(surface);
    page.width = cairo_image_surface_get_width(surface);
    page.height = cairo_image_surface_get_height(surface);
    // Rows are addressed by the stride, which may be larger than four bytes times the width.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < page.height; ++y) {
      // Each pixel is a native-endian 32-bit word with red in bits 16 to 23, green in 8 to 15 and
      // blue in 0 to 7.
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
      for (int x = 0; x < page.width; ++x) {
        // The documents' PNGs are opaque, so no colour is premultiplied.
        page.rgb.insert(page.rgb.end(), {std::uint8_t(row[x] >> 16), std::uint8_t(row[x] >> 8),
                                         std::uint8_t(row[x])});
      }
    }
  }
  cairo_surface_destroy(surface);
  return page;
}

TEST(Colour, PdfAndPngShowTheColoursOfThePictureBlockByBlock) {
  if (!HaveCommand("pdftoppm")) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  test::ColourRowsPicture picture = test::BlockPicture();
  MosaicSettings settings = test::BlockSettings();

  RunInto(settings, test::BlockDocument(DocumentFormat::Pdf, dir / "out.pdf"), picture,
          test::kBlockText);
  // Without -gray, pdftoppm writes a three-channel PPM, which the colour match needs.
  ASSERT_EQ(std::system(
                ("pdftoppm -r 96 -singlefile '" + (dir / "out.pdf") + "' '" + (dir / "page") + "'")
                    .c_str()),
            0);
  const test::Pnm ppm = test::ReadPnm(dir / "page.ppm");
  ASSERT_EQ(ppm.channels, 3);
  const test::RgbPage pdf{ppm.width, ppm.height, {ppm.data.begin(), ppm.data.end()}};
  const test::ColourMatch pdf_match = test::MatchBlockColours(pdf, 6);

  const DocumentDescription png = test::BlockDocument(DocumentFormat::Png, dir / "out.png");
  RunInto(settings, png, picture, test::kBlockText);
  const test::ColourMatch png_match = test::MatchBlockColours(PngPage(png.Path), 6);
  // The same measure on the page without colours: black letters.
  settings.Colour = false;
  RunInto(settings, png, picture, test::kBlockText);
  const test::ColourMatch black = test::MatchBlockColours(PngPage(png.Path), 6);
  std::printf(
      "colour of the most inked pixels of each block against the block's colour (RGB distance, "
      "mean / worst): PDF %.1f / %.1f, PNG %.1f / %.1f; PNG without colours %.1f / %.1f\n",
      pdf_match.mean, pdf_match.worst, png_match.mean, png_match.worst, black.mean, black.worst);
  // A mean distance under 10 and a worst under 25 allow for antialiasing and rendering
  // differences.
  EXPECT_LT(pdf_match.mean, 10);
  EXPECT_LT(pdf_match.worst, 25);
  EXPECT_LT(png_match.mean, 10);
  EXPECT_LT(png_match.worst, 25);
  EXPECT_GT(black.mean, 100);
}

// Light letters on a dark page: the page's corners are the background, and
// where the picture is light the letters are large, so the page is light.
TEST(LightOnDark, PdfAndPngFollowTheInvertedPicture) {
  if (!HaveCommand("pdftoppm")) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  MosaicSettings settings;
  settings.Invert = true;
  DocumentDescription document;
  document.Background = 0x000033;
  document.Foreground = 0xffffff;
  test::QuiltPicture picture;
  std::vector<double> light;  // the inverted picture's darkness
  // Each 15 x 15 block's darkness becomes its lightness: 255 * 225 minus the darkness sum.
  for (double dark : test::PictureBlocks(picture, 15)) light.push_back(255.0 * 15 * 15 - dark);

  const auto check = [&](const char* label, const test::RgbPage& rgb) {
    SCOPED_TRACE(label);
    ASSERT_GT(rgb.width, 0);
    test::GrayPage page{rgb.width, rgb.height, {}};
    // Each pixel's gray is the mean of its three channels; i + 2 keeps a partial triple out.
    for (std::size_t i = 0; i + 2 < rgb.rgb.size(); i += 3) {
      page.pixels.push_back((rgb.rgb[i] + rgb.rgb[i + 1] + rgb.rgb[i + 2]) / 3.0);
    }
    for (const auto& [x, y] : {std::pair{0, 0},
                               {rgb.width - 1, 0},
                               {0, rgb.height - 1},
                               {rgb.width - 1, rgb.height - 1}}) {
      // A pixel's bytes start at three times its index in row order.
      const std::uint8_t* p = &rgb.rgb[3 * (std::size_t(y) * rgb.width + x)];
      // Every corner must be exactly the background colour 0x000033.
      EXPECT_EQ(p[0] * 65536 + p[1] * 256 + p[2], 0x000033) << x << ", " << y;
    }
    // PageBlocks sums 255 - brightness; the letters are the light.
    std::vector<double> lit;
    // PageBlocks sums 255 minus brightness, so negating it gives brightness less a constant, which
    // leaves the correlation unchanged.
    for (double dark : test::PageBlocks(page, 300, 189, 6, 15)) lit.push_back(-dark);
    const double r = test::Correlation(light, lit);
    std::printf("%s light on dark against the inverted picture, blocks of 15 pixels: %.3f\n", label,
                r);
    EXPECT_GT(r, 0.8);
  };

  document.Format = DocumentFormat::Pdf;
  document.Path = dir / "out.pdf";
  RunInto(settings, document, picture);
  ASSERT_EQ(
      std::system(
          ("pdftoppm -r 96 -singlefile '" + document.Path + "' '" + (dir / "page") + "'").c_str()),
      0);
  const test::Pnm ppm = test::ReadPnm(dir / "page.ppm");
  ASSERT_EQ(ppm.channels, 3);
  check("PDF", {ppm.width, ppm.height, {ppm.data.begin(), ppm.data.end()}});

  document.Format = DocumentFormat::Png;
  document.Path = dir / "out.png";
  RunInto(settings, document, picture);
  check("PNG", PngPage(document.Path));
  // On a sheet the margins are the page's colour too.
  DocumentDescription sheet = document;
  // 100 x 50 mm at 50 dpi is a small sheet; its first pixel lies in the margin.
  sheet.Page = ParsePageSize("100x50mm");
  sheet.Dpi = 50;
  RunInto(settings, sheet, picture);
  const test::RgbPage framed = PngPage(sheet.Path);
  ASSERT_FALSE(framed.rgb.empty());
  EXPECT_EQ(framed.rgb[0] * 65536 + framed.rgb[1] * 256 + framed.rgb[2], 0x000033);
}

// A Unicode run of the script sample: the SVG holds one cluster per <text>
// and the PDF gives the clusters back as text, in reading order.
TEST(Unicode, SvgAndPdfHoldTheClustersInReadingOrder) {
  if (!HaveCommand("xmllint") || !HaveCommand("pdftotext")) GTEST_SKIP() << "no xmllint, poppler";
  TempDir dir;
  MosaicSettings settings;
  settings.Unicode = true;
  DocumentDescription document = Document(DocumentFormat::Svg, dir / "out.svg");
  document.FontName = "DejaVu Sans";
  const test::ScriptSample& sample = test::Scripts();
  RunInto(settings, document, sample.utf8);
  EXPECT_TRUE(XmlValid(document.Path));
  const auto texts = SvgTexts(ReadFile(document.Path));
  // 11,328 cells; the clusters repeat in order, so cell i holds cluster i modulo their count.
  ASSERT_EQ(texts.size(), 11328u);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(texts[i].text, EscapeXmlText(sample.clusters[i % sample.clusters.size()])) << i;
  }

  // One round of the text on a picture of one row, the cells apart, so that
  // pdftotext takes each for a word of its own.
  test::RowsPicture row({std::vector<std::uint8_t>(sample.clusters.size(), 0)});
  settings.Texts.GridSize = "40";
  document.Format = DocumentFormat::Pdf;
  document.Path = dir / "out.pdf";
  RunInto(settings, document, row, sample.utf8);
  std::string expected;
  for (const std::string& c : sample.clusters) {
    // cairo 1.16 draws the glyphs of a colour font (the emoji) in a PDF as
    // pictures, which keep no text.
    if (static_cast<unsigned char>(c[0]) < 0xF0) expected += c;
  }
  std::string text = Capture("pdftotext -raw -enc UTF-8 '" + document.Path + "' -").text;
  // pdftotext marks right-to-left text with embeddings (U+202B ... U+202C).
  for (const char* mark : {"\xE2\x80\xAB", "\xE2\x80\xAC"}) {
    // Each of the two marks is three bytes in UTF-8; every occurrence is erased until none is
    // left.
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, 3);
  }
  // Spacing is ignored, so only the clusters and their order count.
  EXPECT_EQ(WithoutBlanks(text), WithoutBlanks(expected));
}

}  // namespace
}  // namespace gq
