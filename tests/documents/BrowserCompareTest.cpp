// SPDX-License-Identifier: MIT
// The SVG and the PNG of a run against headless Chromium's screenshot of the
// HTML document of the same run: the same glyphs in the same places; and the
// colours of a coloured run as Chromium shows them.
#include <gtest/gtest.h>

#include <QImage>

#include "documents/FontChoice.h"
#include "measures/InkMeter.h"
#include "support/DocumentsSupport.h"

namespace gq {
namespace {

using test::Document;
using test::GrayPage;
using test::RunInto;
using test::TempDir;

// A screenshot of a file at a window of the given size.
bool Screenshot(const TempDir& dir, const std::string& file, std::int64_t w, std::int64_t h,
                const std::string& shot) {
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync "
      "--hide-scrollbars --user-data-dir='" +
      (dir / "profile") + "' --window-size=" + std::to_string(w) + "," + std::to_string(h) +
      " --screenshot='" + shot + "' 'file://" + file + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

GrayPage Load(const std::string& path) {
  QImage image(QString::fromStdString(path));
  GrayPage page;
  if (image.isNull()) return page;
  image = image.convertToFormat(QImage::Format_Grayscale8);
  page.width = image.width();
  page.height = image.height();
  for (int y = 0; y < page.height; ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < page.width; ++x) page.pixels.push_back(line[x]);
  }
  return page;
}

// A box blur of the given radius, across then down.
GrayPage Blur(const GrayPage& in, int radius) {
  GrayPage across = in, out = in;
  const int n = 2 * radius + 1;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      double s = 0;
      for (int k = -radius; k <= radius; ++k) s += in.At(std::clamp(x + k, 0, in.width - 1), y);
      across.pixels[std::size_t(y) * in.width + x] = s / n;
    }
  }
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      double s = 0;
      for (int k = -radius; k <= radius; ++k)
        s += across.At(x, std::clamp(y + k, 0, in.height - 1));
      out.pixels[std::size_t(y) * in.width + x] = s / n;
    }
  }
  return out;
}

// The page moved down by the given pixels, white coming in at the top.
GrayPage Shifted(const GrayPage& in, int down) {
  GrayPage out = in;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x)
      out.pixels[std::size_t(y) * in.width + x] = in.At(x, y - down);
  }
  return out;
}

// The correlation of two pages over the area both cover.
double PageCorrelation(const GrayPage& a, const GrayPage& b) {
  const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
  std::vector<double> pa, pb;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      pa.push_back(a.At(x, y));
      pb.push_back(b.At(x, y));
    }
  }
  return test::Correlation(pa, pb);
}

// Why a case set in the font cannot be compared on this machine: the font
// is not installed, and the browser and the document would each put a face
// of their own in its place. Empty when it is installed.
std::string MissingFont(const std::string& family) {
  return ChooseFont(family).substituted ? "font \"" + family + "\" is not installed" : "";
}

// The characters of the script sample that no installed font has, as
// U+XXXX (line breaks, spaces and the joiner draw nothing); asked of
// fc-list once.
const std::vector<std::string>& CharactersWithoutFont() {
  static const std::vector<std::string> missing = [] {
    std::vector<std::string> found;
    const std::u16string& text = test::Scripts().utf16;
    for (std::size_t i = 0; i < text.size();) {
      char32_t cp = text[i++];
      if (cp >= 0xD800 && cp < 0xDC00) cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i++] - 0xDC00);
      if (cp == '\r' || cp == '\n' || cp == ' ' || cp == 0x3000 || cp == 0x200D) continue;
      char hex[16];
      std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(cp));
      if (test::Capture(std::string("fc-list ':charset=") + hex + "' family").text.empty()) {
        found.push_back(std::string("U+") + hex);
      }
    }
    return found;
  }();
  return missing;
}

std::string Listed(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
  return list;
}

// Why the cases of the script sample cannot be drawn here: no fc-list to
// ask, the row's font missing, or characters that no installed font has
// (fonts-wqy-microhei and fonts-noto-color-emoji give them). Empty when
// they can.
std::string ScriptsCannotBeDrawn() {
  if (!test::HaveCommand("fc-list")) return "no fc-list";
  if (std::string why = MissingFont("DejaVu Sans"); !why.empty()) return why;
  if (!CharactersWithoutFont().empty()) {
    return "no installed font has " + Listed(CharactersWithoutFont());
  }
  return "";
}

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveCommand("chromium")) GTEST_SKIP() << "no chromium";
  }
  // The HTML document of the run in the font and its screenshot at the own
  // page's size.
  GrayPage HtmlShot(const MosaicSettings& settings, const std::string& font,
                    const PagePixels& own) {
    DocumentDescription document = Document(DocumentFormat::Html, dir / "out.htm");
    document.FontName = font;
    RunInto(settings, document);
    EXPECT_TRUE(Screenshot(dir, document.Path, own.width, own.height, dir / "html.png"));
    return Load(dir / "html.png");
  }
  // The own page of the quilt picture.
  static PagePixels OwnPage(const MosaicSettings& settings, const std::string& font) {
    return OwnPageSize(ParseSettings(settings), test::QuiltDrawing::kWidth,
                       test::QuiltDrawing::kHeight, ChooseFont(font).metrics);
  }
  // The PNG document at path against Chromium's shot of the HTML one: pixel
  // for pixel, after a blur of 2 pixels, and blurred with the PNG moved down
  // by shift pixels. Nothing compared when the sizes differ.
  struct Match {
    double sharp = 0, blurred = 0, shifted = 1;
  };
  static Match ComparePng(const std::string& path, const GrayPage& html, int shift) {
    const GrayPage png = Load(path);
    EXPECT_EQ(png.width, html.width);
    EXPECT_EQ(png.height, html.height);
    if (png.width != html.width || png.height != html.height) return {};
    const GrayPage html_blurred = Blur(html, 2);
    return {PageCorrelation(png, html), PageCorrelation(Blur(png, 2), html_blurred),
            PageCorrelation(Blur(Shifted(png, shift), 2), html_blurred)};
  }
  // A run with weights into an HTML document, whose divs carry the
  // lightest and the heaviest weight, shot by Chromium at the page's size,
  // and the same run into the PNG document, compared with it.
  Match WeightedPngAgainstHtml(const MosaicSettings& settings, const DocumentDescription& document,
                               const InkMeter& ink, const PagePixels& own,
                               const std::string& html_name, int shift, GrayPage* shot = nullptr) {
    DocumentDescription html_document = Document(DocumentFormat::Html, dir / html_name);
    html_document.FontName = document.FontName;
    test::QuiltPicture picture;
    RunInto(settings, html_document, picture, test::kMosaicText, {}, &ink);
    const std::string html_text = test::ReadFile(html_document.Path);
    EXPECT_NE(html_text.find("font-weight:200;"), std::string::npos);
    EXPECT_NE(html_text.find("font-weight:700;"), std::string::npos);
    if (!Screenshot(dir, html_document.Path, own.width, own.height, dir / "html.png")) {
      ADD_FAILURE() << "Chromium took no shot of " << html_document.Path;
      return {};
    }
    const GrayPage html = Load(dir / "html.png");
    if (shot) *shot = html;
    RunInto(settings, document, picture, test::kMosaicText, {}, &ink);
    return ComparePng(document.Path, html, shift);
  }
  TempDir dir;
};

TEST_F(Browser, SvgLooksLikeTheHtmlDocument) {
  MosaicSettings settings;
  settings.Texts.RandomExtra = "3";
  const DocumentDescription document = Document(DocumentFormat::Svg, dir / "out.svg");
  const PagePixels own = OwnPage(settings, document.FontName);
  const GrayPage html = HtmlShot(settings, document.FontName, own);
  RunInto(settings, document);
  ASSERT_TRUE(Screenshot(dir, document.Path, own.width, own.height, dir / "svg.png"));
  const GrayPage svg = Load(dir / "svg.png");
  ASSERT_EQ(svg.width, html.width);
  ASSERT_EQ(svg.height, html.height);
  const double sharp = PageCorrelation(svg, html);
  const double blurred = PageCorrelation(Blur(svg, 2), Blur(html, 2));
  std::printf("SVG against HTML in Chromium: pixels %.3f, blurred by 2 pixels %.3f\n", sharp,
              blurred);
  // The same renderer draws the same glyphs at the same places; only the
  // text's rasterisation may differ, as SVG text is laid out unhinted.
  EXPECT_GT(blurred, 0.95);
}

TEST_F(Browser, PngAt96DpiLooksLikeTheHtmlDocument) {
  MosaicSettings settings;
  settings.Texts.RandomExtra = "3";
  DocumentDescription document = Document(DocumentFormat::Png, dir / "out.png");
  document.FontName = "DejaVu Sans";
  if (const std::string why = MissingFont(document.FontName); !why.empty()) GTEST_SKIP() << why;
  const PagePixels own = OwnPage(settings, document.FontName);
  const GrayPage html = HtmlShot(settings, document.FontName, own);
  RunInto(settings, document);
  const auto [sharp, blurred, off_by_one] = ComparePng(document.Path, html, 1);
  std::printf(
      "PNG against HTML in Chromium: pixels %.4f, blurred by 2 pixels %.4f; "
      "the PNG one pixel lower: blurred %.4f\n",
      sharp, blurred, off_by_one);
  // Measured at 0.997 unblurred and 0.9996 blurred: the same glyphs on the
  // same pixels, differing in antialiasing only. Every glyph one pixel off
  // brings the blurred figure down to 0.980, so 0.99 tells a misplaced
  // baseline from rasterisation.
  EXPECT_GT(blurred, 0.99);
  EXPECT_GT(sharp, 0.95);
}

// With weights, Chromium draws each cell in the face the PNG draws it in:
// the PNG looks like the HTML document as closely as without them, and a
// PNG of the same cells in the document's own weight looks less like it.
TEST_F(Browser, PngWithWeightsLooksLikeTheHtmlDocument) {
  struct Case {
    const char* name;
    bool fit;
  };
  for (const Case& c : {Case{"weights by darkness", false}, Case{"weights, inks fitted", true}}) {
    SCOPED_TRACE(c.name);
    MosaicSettings settings;
    settings.WeightLow = 200;
    settings.WeightHigh = 700;
    settings.FitInk = c.fit;
    if (c.fit) settings.Tone.Mode = ToneMode::Auto;
    DocumentDescription document = Document(DocumentFormat::Png, dir / "out.png");
    document.FontName = "DejaVu Sans";
    if (const std::string why = MissingFont(document.FontName); !why.empty()) GTEST_SKIP() << why;
    const MosaicSettings parsed = ParseSettings(settings);
    const InkMeter ink(parsed, document, SampleGlyphs(parsed, StringTextLines(test::kMosaicText)));
    if (ink.Weights(200, 700).size() < 2) GTEST_SKIP() << "DejaVu Sans has one face of 200 to 700";
    const PagePixels own = OwnPage(settings, document.FontName);
    GrayPage html;
    const Match weighted =
        WeightedPngAgainstHtml(settings, document, ink, own, "out.htm", 1, &html);
    std::printf("%s: PNG against HTML in Chromium: pixels %.4f, blurred by 2 pixels %.4f\n", c.name,
                weighted.sharp, weighted.blurred);
    EXPECT_GT(weighted.blurred, 0.99);
    if (!c.fit) {
      // The same cells drawn in the document's own weight.
      MosaicSettings own_weight;
      test::QuiltPicture picture;
      RunInto(own_weight, document, picture, test::kMosaicText, {}, &ink);
      const Match plain = ComparePng(document.Path, html, 1);
      std::printf("the same cells without weights: pixels %.4f, blurred %.4f\n", plain.sharp,
                  plain.blurred);
      EXPECT_LT(plain.sharp, weighted.sharp - 0.05);
    }
  }
}

// A flowing run: Chromium places the HTML document's cells where the PNG
// draws its lines, the positions being those of the font's metrics.
// With "auto", the spaces widened where the picture is light too.
TEST_F(Browser, FlowPngLooksLikeTheFlowHtmlDocument) {
  struct Case {
    const char* name;
    bool colour;
    ToneMode tone;
  };
  const Case cases[] = {{"black", false, ToneMode::None},
                        {"colour", true, ToneMode::None},
                        {"auto, widened spaces", false, ToneMode::Auto}};
  if (const std::string why = MissingFont("DejaVu Sans"); !why.empty()) GTEST_SKIP() << why;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MosaicSettings settings;
    settings.Layout = LayoutMode::Flow;
    settings.Colour = c.colour;
    settings.Tone.Mode = c.tone;
    DocumentDescription document = Document(DocumentFormat::Png, dir / "flow.png");
    document.FontName = "DejaVu Sans";
    // The flowing page: the picture's pixels at the grid size, one grid
    // size of margin.
    const PagePixels own{6 * test::QuiltDrawing::kWidth + 12, 6 * test::QuiltDrawing::kHeight + 12};
    const GrayPage html = HtmlShot(settings, document.FontName, own);
    RunInto(settings, document);
    const auto [sharp, blurred, off] = ComparePng(document.Path, html, 2);
    std::printf(
        "Flow PNG against flow HTML in Chromium: pixels %.4f, blurred by 2 pixels %.4f; "
        "the PNG two pixels lower: blurred %.4f\n",
        sharp, blurred, off);
    EXPECT_GT(blurred, 0.95);
    // The figure tells a misplaced line from rasterisation.
    EXPECT_GT(blurred, off + 0.05);
  }
}

// A flowing run with weights: the HTML document's cells carry them, each
// line is shaped at them, and Chromium draws the lines where and as the PNG
// draws them.
TEST_F(Browser, FlowPngWithWeightsLooksLikeTheFlowHtmlDocument) {
  if (const std::string why = MissingFont("DejaVu Sans"); !why.empty()) GTEST_SKIP() << why;
  for (const bool fit : {false, true}) {
    SCOPED_TRACE(fit ? "weights, inks fitted" : "weights by darkness");
    MosaicSettings settings;
    settings.Layout = LayoutMode::Flow;
    settings.Tone.Mode = ToneMode::Auto;
    settings.WeightLow = 200;
    settings.WeightHigh = 700;
    settings.FitInk = fit;
    DocumentDescription document = Document(DocumentFormat::Png, dir / "flow.png");
    document.FontName = "DejaVu Sans";
    const MosaicSettings parsed = ParseSettings(settings);
    const InkMeter ink(parsed, document, SampleGlyphs(parsed, StringTextLines(test::kMosaicText)));
    if (ink.Weights(200, 700).size() < 2) GTEST_SKIP() << "DejaVu Sans has one face of 200 to 700";
    const PagePixels own{6 * test::QuiltDrawing::kWidth + 12, 6 * test::QuiltDrawing::kHeight + 12};
    const auto [sharp, blurred, off] =
        WeightedPngAgainstHtml(settings, document, ink, own, "flow.htm", 2);
    std::printf(
        "Flow PNG with weights against the HTML in Chromium: pixels %.4f, blurred by 2 pixels "
        "%.4f; the PNG two pixels lower: blurred %.4f\n",
        sharp, blurred, off);
    EXPECT_GT(blurred, 0.95);
    EXPECT_GT(blurred, off + 0.05);
  }
}

test::RgbPage LoadRgb(const std::string& path) {
  QImage image(QString::fromStdString(path));
  test::RgbPage page;
  if (image.isNull()) return page;
  image = image.convertToFormat(QImage::Format_RGB888);
  page.width = image.width();
  page.height = image.height();
  for (int y = 0; y < page.height; ++y) {
    const uchar* line = image.constScanLine(y);
    page.rgb.insert(page.rgb.end(), line, line + 3 * page.width);
  }
  return page;
}

TEST_F(Browser, HtmlAndSvgShowTheColoursOfThePictureBlockByBlock) {
  if (const std::string why = MissingFont(test::kBlockFont); !why.empty()) GTEST_SKIP() << why;
  test::ColourRowsPicture picture = test::BlockPicture();
  const MosaicSettings settings = test::BlockSettings();
  const PagePixels own =
      OwnPageSize(ParseSettings(settings), 40, 30, ChooseFont(test::kBlockFont).metrics);
  auto shown = [&](const std::string& name, DocumentFormat format) {
    const DocumentDescription document = test::BlockDocument(format, dir / name);
    RunInto(settings, document, picture, test::kBlockText);
    EXPECT_TRUE(Screenshot(dir, document.Path, own.width, own.height, dir / (name + ".png")));
    return test::MatchBlockColours(LoadRgb(dir / (name + ".png")), 6);
  };
  const test::ColourMatch html = shown("out.htm", DocumentFormat::Html);
  const test::ColourMatch svg = shown("out.svg", DocumentFormat::Svg);
  std::printf(
      "Chromium: colour of the most inked pixels of each block against the block's colour (RGB "
      "distance, mean / worst): HTML %.1f / %.1f, SVG %.1f / %.1f\n",
      html.mean, html.worst, svg.mean, svg.worst);
  EXPECT_LT(html.mean, 10);
  EXPECT_LT(html.worst, 25);
  EXPECT_LT(svg.mean, 10);
  EXPECT_LT(svg.worst, 25);
}

// The clusters of the script sample, spaces left out, each in a cell of its
// own on one row, and last a code point that no font has: its rendering is
// what a missing character looks like.
struct ClusterRow {
  MosaicSettings settings;
  DocumentDescription document;
  std::string text;
  std::vector<std::string> clusters;
  test::RowsPicture picture{{}};
  PagePixels own;
  static constexpr int kGrid = 64;

  ClusterRow() {
    settings.Unicode = true;
    settings.SkipSpaces = true;
    document.FontName = "DejaVu Sans";
    settings.Texts.MaxSize = "40";
    settings.Texts.GridSize = std::to_string(kGrid);
    text = test::Scripts().utf8 + "\U0010FFFD";
    for (const std::string& c : test::Scripts().clusters) {
      if (c != " ") clusters.push_back(c);
    }
    clusters.push_back("\U0010FFFD");
    picture = test::RowsPicture({std::vector<std::uint8_t>(clusters.size(), 0)});
    own = OwnPageSize(ParseSettings(settings), static_cast<std::int32_t>(clusters.size()), 1,
                      ChooseFont(document.FontName).metrics);
  }
  void Write(const std::string& path, DocumentFormat format) {
    document.Path = path;
    document.Format = format;
    RunInto(settings, document, picture, text);
  }
  // The darkness of each cell's square on a rendered page.
  std::vector<std::vector<double>> Cells(const GrayPage& page) const {
    std::vector<std::vector<double>> cells;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      std::vector<double> square;
      const int x0 = kGrid * (2 + static_cast<int>(i)) - kGrid / 2, y0 = kGrid * 2 - kGrid / 2;
      for (int y = y0; y < y0 + kGrid; ++y) {
        for (int x = x0; x < x0 + kGrid; ++x) square.push_back(255 - page.At(x, y));
      }
      cells.push_back(square);
    }
    return cells;
  }
};

double Ink(const std::vector<double>& square) {
  double s = 0;
  for (double v : square) s += v;
  return s / 255;
}

double Difference(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += std::abs(a[i] - b[i]);
  return s / 255;
}

TEST(Unicode, EveryCharacterOfTheSampleHasAnInstalledFont) {
  if (!test::HaveCommand("fc-list")) GTEST_SKIP() << "no fc-list";
  EXPECT_EQ(Listed(CharactersWithoutFont()), "") << "no installed font has these";
  EXPECT_EQ(test::Capture("fc-list ':charset=10FFFD' family").text, "");
}

// PDF (through pdftoppm) and PNG draw every cluster with some installed
// font, and nothing for the missing character: an unknown glyph is never
// drawn as a box.
TEST(Unicode, PdfAndPngDrawEveryCluster) {
  if (!test::HaveCommand("pdftoppm")) GTEST_SKIP() << "no poppler-utils";
  if (const std::string why = ScriptsCannotBeDrawn(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  ClusterRow row;
  row.Write(dir / "row.png", DocumentFormat::Png);
  row.Write(dir / "row.pdf", DocumentFormat::Pdf);
  ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + (dir / "row.pdf") + "' '" +
                         (dir / "pdf") + "'")
                            .c_str()),
            0);
  for (const char* file : {"row.png", "pdf.png"}) {
    const auto cells = row.Cells(Load(dir / file));
    ASSERT_EQ(cells.size(), row.clusters.size());
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
      EXPECT_GT(Ink(cells[i]), 20) << file << ": " << row.clusters[i];
    }
    EXPECT_LT(Ink(cells.back()), 1) << file << ": the missing character";
  }
}

// Chromium shows every cluster of the HTML and the SVG document, none as
// the box it shows for the missing character.
TEST_F(Browser, UnicodeDocumentsShowNoEmptyBoxes) {
  if (const std::string why = ScriptsCannotBeDrawn(); !why.empty()) GTEST_SKIP() << why;
  ClusterRow row;
  row.Write(dir / "row.htm", DocumentFormat::Html);
  row.Write(dir / "row.svg", DocumentFormat::Svg);
  for (const char* file : {"row.htm", "row.svg"}) {
    ASSERT_TRUE(Screenshot(dir, dir / file, row.own.width, row.own.height, dir / "shot.png"));
    const auto cells = row.Cells(Load(dir / "shot.png"));
    const std::vector<double>& box = cells.back();
    EXPECT_GT(Ink(box), 20) << file << ": the missing character is drawn as a box";
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
      EXPECT_GT(Ink(cells[i]), 20) << file << ": " << row.clusters[i];
      EXPECT_GT(Difference(cells[i], box), 0.25 * Ink(box)) << file << ": " << row.clusters[i];
    }
  }
}

}  // namespace
}  // namespace gq
