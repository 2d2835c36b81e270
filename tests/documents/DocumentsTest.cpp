// SPDX-License-Identifier: MIT
// SVG, PDF and PNG of real runs: the cells of the HTML document of the same
// run, checked with xmllint and poppler-utils.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "DocumentsSupport.h"
#include "documents/CairoDocument.h"
#include "documents/CellText.h"
#include "documents/DocumentErrors.h"
#include "documents/FontChoice.h"
#include "documents/PageSetup.h"
#include "documents/SvgDocument.h"
#include "engine/DocumentWriter.h"
#include "pictures/PngReader.h"
#include "platform/CodePage.h"

namespace gq {
namespace {

using test::Capture;
using test::Format;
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
  return static_cast<long long>(std::floor(1901.f / 2048.f * size + 0.5f));
}

struct SvgText {
  long long x;
  double y;
  int size;
  std::string text;
};

std::vector<SvgText> SvgTexts(const std::string& svg) {
  static const std::regex text(
      R"re(<text x="(-?\d+)" y="(-?\d+(?:\.5)?)" font-size="(\d+)">(.*)</text>)re");
  std::vector<SvgText> texts;
  std::size_t start = 0;
  while (start < svg.size()) {
    std::size_t end = svg.find('\n', start);
    if (end == std::string::npos) end = svg.size();
    const std::string line = svg.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(line, m, text)) {
      texts.push_back({std::stoll(m[1]), std::stod(m[2]), std::stoi(m[3]), m[4]});
    }
    start = end + 1;
  }
  return texts;
}

std::string Attribute(const std::string& svg, const std::string& name) {
  const std::regex attribute("<svg [^>]*\\b" + name + "=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(svg, m, attribute) ? m[1].str() : "";
}

bool XmlValid(const std::string& path) {
  return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// The width and height pdfinfo gives, in points.
std::pair<double, double> PdfPageSize(const std::string& path) {
  const std::string info = Capture("pdfinfo '" + path + "'").text;
  std::smatch m;
  static const std::regex size(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)");
  if (!std::regex_search(info, m, size)) return {0, 0};
  return {std::stod(m[1]), std::stod(m[2])};
}

struct PngHeader {
  long width = 0, height = 0;
  int depth = 0, colour = 0;
};

PngHeader ReadPngHeader(const std::string& path) {
  const std::string bytes = ReadFile(path);
  PngHeader h;
  if (bytes.size() < 26 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return h;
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

// The own page of the built-in picture with the job's settings and font.
PagePixels BuiltInOwnPage(const MosaicJob& job) {
  return OwnPageSize(ParseSettings(job), 300, 189, ChooseFont(Cp1252ToUtf8(job.FontName)).metrics);
}

TEST(CellText, Windows1252ToUtf8) {
  const MosaicSettings s = ParseSettings(MosaicChoices{});
  CellText text(s);
  EXPECT_EQ(text.Utf8("A"), "A");
  EXPECT_EQ(text.Utf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(text.Utf8("\xE9"), "\xC3\xA9");
  EXPECT_EQ(text.Utf8("\x81"), "\xC2\x81");
  EXPECT_EQ(text.Utf8(std::string_view("\0", 1)), std::string_view("\0", 1));
  EXPECT_EQ(text.Utf8("\x80"
                      "A"),
            "\xE2\x82\xAC"
            "A");
}

TEST(Svg, HoldsTheCellsOfTheHtmlAtTheBrowsersBaseline) {
  if (!HaveCommand("xmllint")) GTEST_SKIP() << "no xmllint";
  TempDir dir;
  MosaicJob job;
  job.FontName = "DejaVu Sans";
  job.Texts.RandomExtra = "3";
  job.OutputPath = dir / "out.htm";
  RunInto(job, Format(DocumentFormat::Html), kAwkwardText);
  job.OutputPath = dir / "out.svg";
  RunInto(job, Format(DocumentFormat::Svg), kAwkwardText);

  const std::string svg = ReadFile(job.OutputPath);
  EXPECT_TRUE(XmlValid(job.OutputPath));
  EXPECT_NE(svg.find("<g font-family=\"'DejaVu Sans',Verdana,Sans Serif\">"), std::string::npos);
  const auto cells = HtmlCells(ReadFile(dir / "out.htm"));
  const auto texts = SvgTexts(svg);
  ASSERT_GT(cells.size(), 8000u);
  ASSERT_EQ(texts.size(), cells.size());
  bool random_sizes = false;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const test::HtmlCell& c = cells[i];
    const SvgText& t = texts[i];
    ASSERT_EQ(t.x, c.left) << i;
    ASSERT_EQ(t.size, c.size) << i;
    ASSERT_EQ(t.y, double(c.top + DejaVuAscent(c.size))) << i;
    ASSERT_EQ(t.text, EscapeXmlText(Cp1252ToUtf8(c.glyph))) << i;
    random_sizes |= c.size > 15;
  }
  EXPECT_TRUE(random_sizes);
  EXPECT_EQ(EscapeXmlText("a&b<c>\x01\t\xE2\x82\xAC"), "a&amp;b&lt;c&gt;\t\xE2\x82\xAC");
}

TEST(Svg, SheetSizesInTheirUnits) {
  if (!HaveCommand("xmllint")) GTEST_SKIP() << "no xmllint";
  TempDir dir;
  MosaicJob job;
  job.OutputPath = dir / "out.svg";
  const PagePixels own = BuiltInOwnPage(job);
  struct Case {
    const char* page;
    Orientation orientation;
    std::string width, height;
  };
  const Case cases[] = {
      {nullptr, Orientation::Auto, std::to_string(own.width) + "px",
       std::to_string(own.height) + "px"},
      // The built-in picture is wider than high: auto turns the sheet.
      {"A4", Orientation::Auto, "297mm", "210mm"},
      {"A4", Orientation::Portrait, "210mm", "297mm"},
      {"A3", Orientation::Landscape, "420mm", "297mm"},
      {"11inx17in", Orientation::Portrait, "11in", "17in"},
      {"letter", Orientation::Auto, "11in", "8.5in"},
      {"30x20cm", Orientation::Auto, "30cm", "20cm"},
  };
  for (const Case& c : cases) {
    DocumentOptions options = Format(DocumentFormat::Svg);
    if (c.page) options.page.page = ParsePageSize(c.page);
    options.page.orientation = c.orientation;
    RunInto(job, options);
    const std::string svg = ReadFile(job.OutputPath);
    const std::string label = c.page ? c.page : "own page";
    EXPECT_TRUE(XmlValid(job.OutputPath)) << label;
    EXPECT_EQ(Attribute(svg, "width"), c.width) << label;
    EXPECT_EQ(Attribute(svg, "height"), c.height) << label;
    // The view box is the sheet in CSS pixels; the group puts the own page
    // inside the margins, centred.
    const PageLayout layout = LayOutPage(own, options.page);
    EXPECT_EQ(Attribute(svg, "viewBox"), "0 0 " + SvgNumber(layout.width_pt * kPxPerPt) + " " +
                                             SvgNumber(layout.height_pt * kPxPerPt))
        << label;
    std::smatch m;
    if (c.page) {
      ASSERT_TRUE(std::regex_search(
          svg, m,
          std::regex(R"re(transform="matrix\(([\d.]+) 0 0 ([\d.]+) ([\d.]+) ([\d.]+)\)")re")))
          << label;
      const double s = std::stod(m[1]), left = std::stod(m[3]), top = std::stod(m[4]);
      const double margin_px = 10 * kPtPerMm * kPxPerPt;
      EXPECT_NEAR(2 * left + s * own.width, layout.width_pt * kPxPerPt, 1e-2) << label;
      EXPECT_NEAR(2 * top + s * own.height, layout.height_pt * kPxPerPt, 1e-2) << label;
      EXPECT_NEAR(std::min(left, top), margin_px, 1e-3) << label;
    } else {
      EXPECT_EQ(svg.find("transform"), std::string::npos);
    }
  }
}

TEST(Pdf, PageSizeFontsTextAndPictureThroughPoppler) {
  if (!HaveCommand("pdfinfo") || !HaveCommand("pdftoppm")) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  MosaicJob job;
  job.OutputPath = dir / "out.htm";
  RunInto(job, Format(DocumentFormat::Html), kAwkwardText);
  job.OutputPath = dir / "out.pdf";

  const PagePixels own = BuiltInOwnPage(job);
  struct Case {
    const char* page;
    Orientation orientation;
    double width_pt, height_pt;
  };
  const Case cases[] = {
      {nullptr, Orientation::Auto, own.width * 0.75, own.height * 0.75},
      {"A4", Orientation::Portrait, 595.276, 841.89},
      {"A3", Orientation::Landscape, 1190.55, 841.89},
      {"200x100mm", Orientation::Auto, 566.929, 283.465},
      {"tabloid", Orientation::Portrait, 792, 1224},
  };
  for (const Case& c : cases) {
    DocumentOptions options = Format(DocumentFormat::Pdf);
    if (c.page) options.page.page = ParsePageSize(c.page);
    options.page.orientation = c.orientation;
    RunInto(job, options, kAwkwardText);
    const std::string label = c.page ? c.page : "own page";
    const auto [w, h] = PdfPageSize(job.OutputPath);
    EXPECT_NEAR(w, c.width_pt, 0.01) << label;
    EXPECT_NEAR(h, c.height_pt, 0.01) << label;
    EXPECT_TRUE(std::regex_search(Capture("pdfinfo '" + job.OutputPath + "'").text,
                                  std::regex(R"(\nPages:\s+1\n)")))
        << label;

    // Every font embedded, as a subset.
    const std::string fonts = Capture("pdffonts '" + job.OutputPath + "'").text;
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
    EXPECT_GE(listed, 1) << fonts;

    // The characters come back as text, in the order of the cells.
    std::string expected;
    for (const auto& cell : HtmlCells(ReadFile(dir / "out.htm"))) {
      if (static_cast<unsigned char>(cell.glyph[0]) >= 0x20) expected += Cp1252ToUtf8(cell.glyph);
    }
    const std::string text = Capture("pdftotext -raw -enc UTF-8 '" + job.OutputPath + "' -").text;
    EXPECT_EQ(WithoutBlanks(text), WithoutBlanks(expected)) << label;
  }

  // The page rendered at 96 pixels per inch shows the picture.
  RunInto(job, Format(DocumentFormat::Pdf));
  ASSERT_EQ(std::system(("pdftoppm -r 96 -gray -singlefile '" + job.OutputPath + "' '" +
                         (dir / "page") + "'")
                            .c_str()),
            0);
  const test::Pnm pgm = test::ReadPnm(dir / "page.pgm");
  EXPECT_NEAR(pgm.width, own.width, 1);
  test::GrayPage page{pgm.width, pgm.height, {}};
  for (char c : pgm.data) page.pixels.push_back(static_cast<unsigned char>(c));
  PictureSource picture;
  picture.TakeAsBitmap();
  const double r =
      test::Correlation(test::PictureBlocks(picture, 15), test::PageBlocks(page, 300, 189, 6, 15));
  std::printf("PDF page against the picture, blocks of 15 pixels: correlation %.3f\n", r);
  EXPECT_GT(r, 0.8);
}

TEST(Png, PixelsFromThePageAndTheDpi) {
  TempDir dir;
  MosaicJob job;
  job.OutputPath = dir / "out.png";
  const PagePixels own = BuiltInOwnPage(job);
  struct Case {
    const char* page;
    Orientation orientation;
    std::optional<int> dpi;
    long width, height;
  };
  const Case cases[] = {
      {nullptr, Orientation::Auto, std::nullopt, own.width, own.height},
      {nullptr, Orientation::Auto, 192, 2 * own.width, 2 * own.height},
      {"A4", Orientation::Portrait, std::nullopt, 2481, 3508},
      {"A4", Orientation::Portrait, 150, 1241, 1754},
      {"100x50mm", Orientation::Auto, 254, 1000, 500},
  };
  for (const Case& c : cases) {
    DocumentOptions options = Format(DocumentFormat::Png);
    if (c.page) options.page.page = ParsePageSize(c.page);
    options.page.orientation = c.orientation;
    options.dpi = c.dpi;
    RunInto(job, options);
    const PngHeader h = ReadPngHeader(job.OutputPath);
    EXPECT_EQ(h.width, c.width) << (c.page ? c.page : "own page");
    EXPECT_EQ(h.height, c.height) << (c.page ? c.page : "own page");
    EXPECT_EQ(h.depth, 8);
    EXPECT_EQ(h.colour, 2);  // RGB: on white, no alpha
  }
}

TEST(Png, RefusesAnAbsurdSizeBeforeTouchingTheFile) {
  TempDir dir;
  MosaicJob job;
  job.OutputPath = dir / "out.png";
  test::WriteFile(job.OutputPath, "old");
  // 6000 black pixels in a row are over 36,000 pixels wide at 96 dpi.
  test::RowsPicture wide({std::vector<std::uint8_t>(6000, 0)});
  const PagePixels own =
      OwnPageSize(ParseSettings(job), 6000, 1, ChooseFont(Cp1252ToUtf8(job.FontName)).metrics);
  ASSERT_GT(own.width, 36000);
  try {
    RunInto(job, Format(DocumentFormat::Png), wide);
    ADD_FAILURE() << "no error";
  } catch (const EDocumentError& e) {
    EXPECT_EQ(e.Message(),
              gq::Format(msg::kImageTooLarge, {std::to_string(own.width),
                                               std::to_string(own.height), "32767", "268435456"}));
  }
  EXPECT_EQ(ReadFile(job.OutputPath), "old");
  // A sheet at a resolution beyond the cap.
  DocumentOptions options = Format(DocumentFormat::Png);
  options.page.page = ParsePageSize("A0");
  options.dpi = 9600;
  EXPECT_THROW(RunInto(job, options), EDocumentError);
  EXPECT_EQ(ReadFile(job.OutputPath), "old");
}

TEST(Documents, FailedWritesRaiseLikeTheHtmlDocument) {
  TempDir dir;
  auto code_of = [&](DocumentFormat format, const std::string& path) {
    MosaicJob job;
    job.OutputPath = path;
    try {
      RunInto(job, Format(format));
    } catch (const EInOutError& e) {
      return e.ErrorCode();
    }
    return 0;
  };
  const int missing_folder = code_of(DocumentFormat::Html, dir / "none/out");
  ASSERT_NE(missing_folder, 0);
  for (DocumentFormat format : {DocumentFormat::Svg, DocumentFormat::Pdf, DocumentFormat::Png}) {
    EXPECT_EQ(code_of(format, "/dev/full"), io::kDiskFull) << FormatName(format);
    EXPECT_EQ(code_of(format, dir / "none/out"), missing_folder) << FormatName(format);
  }
}

TEST(Documents, AFailedRunEndsCleanlyInEveryFormat) {
  TempDir dir;
  MosaicJob job;
  job.Texts.Levels = "0";  // fails at the first pixel, after the sink has begun
  for (DocumentFormat format : {DocumentFormat::Svg, DocumentFormat::Pdf, DocumentFormat::Png}) {
    job.OutputPath = dir / (std::string("out.") + FormatName(format));
    EXPECT_THROW(RunInto(job, Format(format)), EZeroDivide) << FormatName(format);
  }
}

TEST(Documents, FontSubstitutionIsReported) {
  TempDir dir;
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
      MosaicJob job;
      job.FontName = c.font;
      job.OutputPath = dir / (std::string("out.") + FormatName(format));
      std::vector<std::string> warnings;
      DocumentOptions options = Format(format);
      options.warning = [&](const std::string& w) { warnings.push_back(w); };
      RunInto(job, options);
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
  test::RowsPicture picture({{0, 128, 255, 30}, {64, 200, 32, 0}, {255, 255, 0, 10}});
  for (const Case& c : cases) {
    MosaicJob job;
    job.Texts = c.texts;
    job.OutputPath = dir / "out.svg";
    RunInto(job, Format(DocumentFormat::Svg), picture, "a&b");
    EXPECT_TRUE(XmlValid(job.OutputPath)) << c.what;
    job.OutputPath = dir / "out.pdf";
    RunInto(job, Format(DocumentFormat::Pdf), picture, "a&b");
    EXPECT_EQ(Capture("pdfinfo '" + job.OutputPath + "' >/dev/null 2>&1").status, 0) << c.what;
    job.OutputPath = dir / "out.png";
    RunInto(job, Format(DocumentFormat::Png), picture, "a&b");
    EXPECT_GT(ReadPngHeader(job.OutputPath).width, 0) << c.what;
  }
}

TEST(Svg, FontNameQuotedForCssAndXml) {
  if (!HaveCommand("xmllint")) GTEST_SKIP() << "no xmllint";
  TempDir dir;
  MosaicJob job;
  job.FontName = "O'Neil \"<Sans>\" & Co\\ \xE9";
  job.OutputPath = dir / "out.svg";
  RunInto(job, Format(DocumentFormat::Svg));
  EXPECT_TRUE(XmlValid(job.OutputPath));
  EXPECT_NE(ReadFile(job.OutputPath)
                .find("<g font-family=\"'O\\'Neil &quot;&lt;Sans&gt;&quot; &amp; Co\\\\ "
                      "\xC3\xA9',Verdana,Sans Serif\">"),
            std::string::npos);
}

TEST(Documents, HtmlThroughTheSinkFactoryIsTheHtmlDocument) {
  TempDir dir;
  MosaicJob job;
  job.Texts.RandomExtra = "2";
  job.OutputPath = dir / "direct.htm";
  {
    PictureSource picture;
    StringTextLines text(InitialText());
    TextFeeds feeds;
    RandomGenerator random;
    GenerateMosaic(job, {picture, text}, {feeds, random});
  }
  job.OutputPath = dir / "factory.htm";
  RunInto(job, Format(DocumentFormat::Html));
  EXPECT_EQ(ReadFile(dir / "factory.htm"), ReadFile(dir / "direct.htm"));
  EXPECT_NE(dynamic_cast<HtmlDocument*>(MakeDocumentSink("x", DocumentOptions{}).get()), nullptr);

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
  return std::regex_replace(document, std::regex(R"(/CreationDate \(D:[^)]*\))"), "");
}

TEST(Colour, WithoutItEveryFormatIsThatOfTheSameGrayValues) {
  TempDir dir;
  test::WriteBlockPicture(dir / "blocks.bmp");
  PictureSource colour;
  colour.LoadFromFile(dir / "blocks.bmp");
  colour.TakeAsBitmap();
  std::vector<std::vector<std::uint8_t>> rows;
  for (std::int32_t y = 0; y < colour.Height(); ++y) {
    rows.emplace_back(colour.Row(y), colour.Row(y) + colour.Width());
  }
  test::RowsPicture gray(rows);
  MosaicJob job = test::BlockJob();
  job.Colour = false;
  job.Texts.RandomExtra = "3";
  for (DocumentFormat format :
       {DocumentFormat::Html, DocumentFormat::Svg, DocumentFormat::Pdf, DocumentFormat::Png}) {
    const std::string ext = FormatName(format);
    job.OutputPath = dir / ("colour." + ext);
    RunInto(job, Format(format), colour, test::kBlockText);
    job.OutputPath = dir / ("gray." + ext);
    RunInto(job, Format(format), gray, test::kBlockText);
    EXPECT_TRUE(WithoutCreationDate(ReadFile(dir / ("colour." + ext))) ==
                WithoutCreationDate(ReadFile(dir / ("gray." + ext))))
        << ext;
  }
}

TEST(Svg, CellsAreFilledWithTheColoursOfTheHtmlDocument) {
  if (!HaveCommand("xmllint")) GTEST_SKIP() << "no xmllint";
  TempDir dir;
  test::WriteBlockPicture(dir / "blocks.bmp");
  PictureSource picture;
  picture.LoadFromFile(dir / "blocks.bmp");
  MosaicJob job = test::BlockJob();
  job.Texts.RandomExtra = "3";
  job.OutputPath = dir / "out.htm";
  RunInto(job, Format(DocumentFormat::Html), picture, test::kBlockText);
  job.OutputPath = dir / "out.svg";
  RunInto(job, Format(DocumentFormat::Svg), picture, test::kBlockText);
  EXPECT_TRUE(XmlValid(job.OutputPath));
  const std::string html = ReadFile(dir / "out.htm"), svg = ReadFile(dir / "out.svg");

  auto all = [](const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (std::sregex_iterator i(text.begin(), text.end(), pattern), end; i != end; ++i) {
      found.push_back((*i)[1]);
    }
    return found;
  };
  const auto html_colours = all(html, std::regex("font-size:\\d+px;color:#([0-9a-f]{6});"));
  const auto svg_colours = all(svg, std::regex("font-size=\"\\d+\" fill=\"#([0-9a-f]{6})\">"));
  EXPECT_EQ(html_colours.size(), 4u * 10 * 10 * 3);  // one cell per pixel
  EXPECT_EQ(svg_colours, html_colours);
  EXPECT_EQ(html_colours.front(), "ff0000");
  EXPECT_EQ(html_colours.back(), "606060");

  // Without their fills, the cells of the run without colours.
  job.Colour = false;
  job.OutputPath = dir / "plain.svg";
  RunInto(job, Format(DocumentFormat::Svg), picture, test::kBlockText);
  EXPECT_TRUE(std::regex_replace(svg, std::regex(" fill=\"#[0-9a-f]{6}\""), "") ==
              ReadFile(job.OutputPath));
}

// The page of a PNG document as the picture reader decodes it.
test::RgbPage PngPage(const std::string& path) {
  FileSource source(path);
  const Bitmap bitmap = ReadPng(source);
  test::RgbPage page{bitmap.Width(), bitmap.Height(), {}};
  page.rgb.resize(std::size_t{3} * page.width * page.height);
  for (int y = 0; y < page.height; ++y) {
    bitmap.RgbRow(y, page.rgb.data() + std::size_t{3} * y * page.width);
  }
  return page;
}

TEST(Colour, PdfAndPngShowTheColoursOfThePictureBlockByBlock) {
  if (!HaveCommand("pdftoppm")) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  test::WriteBlockPicture(dir / "blocks.bmp");
  PictureSource picture;
  picture.LoadFromFile(dir / "blocks.bmp");
  MosaicJob job = test::BlockJob();

  job.OutputPath = dir / "out.pdf";
  RunInto(job, Format(DocumentFormat::Pdf), picture, test::kBlockText);
  ASSERT_EQ(
      std::system(
          ("pdftoppm -r 96 -singlefile '" + job.OutputPath + "' '" + (dir / "page") + "'").c_str()),
      0);
  const test::Pnm ppm = test::ReadPnm(dir / "page.ppm");
  ASSERT_EQ(ppm.channels, 3);
  const test::RgbPage pdf{ppm.width, ppm.height, {ppm.data.begin(), ppm.data.end()}};
  const test::ColourMatch pdf_match = test::MatchBlockColours(pdf, 6);

  job.OutputPath = dir / "out.png";
  RunInto(job, Format(DocumentFormat::Png), picture, test::kBlockText);
  const test::ColourMatch png_match = test::MatchBlockColours(PngPage(job.OutputPath), 6);
  // The same measure on the page without colours: black letters.
  job.Colour = false;
  RunInto(job, Format(DocumentFormat::Png), picture, test::kBlockText);
  const test::ColourMatch black = test::MatchBlockColours(PngPage(job.OutputPath), 6);
  std::printf(
      "colour of the most inked pixels of each block against the block's colour (RGB distance, "
      "mean / worst): PDF %.1f / %.1f, PNG %.1f / %.1f; PNG without colours %.1f / %.1f\n",
      pdf_match.mean, pdf_match.worst, png_match.mean, png_match.worst, black.mean, black.worst);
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
  MosaicJob job;
  job.Invert = true;
  job.Background = 0x000033;
  job.Foreground = 0xffffff;
  PictureSource picture;
  picture.TakeAsBitmap();
  std::vector<double> light;  // the inverted picture's darkness
  for (double dark : test::PictureBlocks(picture, 15)) light.push_back(255.0 * 15 * 15 - dark);

  const auto check = [&](const char* label, const test::RgbPage& rgb) {
    SCOPED_TRACE(label);
    ASSERT_GT(rgb.width, 0);
    test::GrayPage page{rgb.width, rgb.height, {}};
    for (std::size_t i = 0; i + 2 < rgb.rgb.size(); i += 3) {
      page.pixels.push_back((rgb.rgb[i] + rgb.rgb[i + 1] + rgb.rgb[i + 2]) / 3.0);
    }
    for (const auto& [x, y] : {std::pair{0, 0},
                               {rgb.width - 1, 0},
                               {0, rgb.height - 1},
                               {rgb.width - 1, rgb.height - 1}}) {
      const std::uint8_t* p = &rgb.rgb[3 * (std::size_t(y) * rgb.width + x)];
      EXPECT_EQ(p[0] * 65536 + p[1] * 256 + p[2], 0x000033) << x << ", " << y;
    }
    // PageBlocks sums 255 - brightness; the letters are the light.
    std::vector<double> lit;
    for (double dark : test::PageBlocks(page, 300, 189, 6, 15)) lit.push_back(-dark);
    const double r = test::Correlation(light, lit);
    std::printf("%s light on dark against the inverted picture, blocks of 15 pixels: %.3f\n", label,
                r);
    EXPECT_GT(r, 0.8);
  };

  job.OutputPath = dir / "out.pdf";
  RunInto(job, Format(DocumentFormat::Pdf), picture);
  ASSERT_EQ(
      std::system(
          ("pdftoppm -r 96 -singlefile '" + job.OutputPath + "' '" + (dir / "page") + "'").c_str()),
      0);
  const test::Pnm ppm = test::ReadPnm(dir / "page.ppm");
  ASSERT_EQ(ppm.channels, 3);
  check("PDF", {ppm.width, ppm.height, {ppm.data.begin(), ppm.data.end()}});

  job.OutputPath = dir / "out.png";
  RunInto(job, Format(DocumentFormat::Png), picture);
  check("PNG", PngPage(job.OutputPath));
  // On a sheet the margins are the page's colour too.
  DocumentOptions sheet = Format(DocumentFormat::Png);
  sheet.page.page = ParsePageSize("100x50mm");
  sheet.dpi = 50;
  RunInto(job, sheet, picture);
  const test::RgbPage framed = PngPage(job.OutputPath);
  EXPECT_EQ(framed.rgb[0] * 65536 + framed.rgb[1] * 256 + framed.rgb[2], 0x000033);
}

// A Unicode run of the script sample: the SVG holds one cluster per <text>
// and the PDF gives the clusters back as text, in reading order.
TEST(Unicode, SvgAndPdfHoldTheClustersInReadingOrder) {
  if (!HaveCommand("xmllint") || !HaveCommand("pdftotext")) GTEST_SKIP() << "no xmllint, poppler";
  TempDir dir;
  MosaicJob job;
  job.Unicode = true;
  job.FontName = "DejaVu Sans";
  const test::ScriptSample& sample = test::Scripts();
  job.OutputPath = dir / "out.svg";
  RunInto(job, Format(DocumentFormat::Svg), sample.utf8);
  EXPECT_TRUE(XmlValid(job.OutputPath));
  const auto texts = SvgTexts(ReadFile(job.OutputPath));
  ASSERT_EQ(texts.size(), 11328u);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(texts[i].text, EscapeXmlText(sample.clusters[i % sample.clusters.size()])) << i;
  }

  // One round of the text on a picture of one row, the cells apart, so that
  // pdftotext takes each for a word of its own.
  test::RowsPicture row({std::vector<std::uint8_t>(sample.clusters.size(), 0)});
  job.Texts.GridSize = "40";
  job.OutputPath = dir / "out.pdf";
  RunInto(job, Format(DocumentFormat::Pdf), row, sample.utf8);
  std::string expected;
  for (const std::string& c : sample.clusters) {
    // cairo 1.16 draws the glyphs of a colour font (the emoji) in a PDF as
    // pictures, which keep no text.
    if (static_cast<unsigned char>(c[0]) < 0xF0) expected += c;
  }
  std::string text = Capture("pdftotext -raw -enc UTF-8 '" + job.OutputPath + "' -").text;
  // pdftotext marks right-to-left text with embeddings (U+202B ... U+202C).
  for (const char* mark : {"\xE2\x80\xAB", "\xE2\x80\xAC"}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, 3);
  }
  EXPECT_EQ(WithoutBlanks(text), WithoutBlanks(expected));
}

}  // namespace
}  // namespace gq
