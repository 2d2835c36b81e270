// SPDX-License-Identifier: MIT
// The flowing layout in every format: the same clusters at the same places,
// the words of the text in order in the PDF, and scripts that join or have
// no spaces drawn whole.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <sstream>

#include "documents/DocumentMeasure.h"
#include "documents/DocumentSink.h"
#include "engine/GenerateMosaic.h"
#include "support/DocumentsSupport.h"

namespace gq {
namespace {

using test::Capture;
using test::Document;
using test::GrayPage;
using test::HaveCommand;
using test::ReadFile;
using test::TempDir;

struct Placed {
  std::string glyph;
  double x, advance, baseline;
  std::int32_t size;
};

// Passes a run on to the document, noting where every cluster went.
class Noting final : public CellSink {
 public:
  explicit Noting(CellSink& inner) : inner_(inner) {}
  void Begin(const MosaicSettings& s) override { inner_.Begin(s); }
  void Page(const RunPage& page) override {
    width = page.width;
    height = page.height;
    inner_.Page(page);
  }
  void PutRun(const CellRun& run) override {
    if (run.baseline) {
      for (const Cell& c : run.cells) {
        placed.push_back({std::string(c.glyph), c.left, c.advance, *run.baseline, c.font_size});
      }
    }
    inner_.PutRun(run);
  }
  void End() override { inner_.End(); }
  void Abandon() noexcept override { inner_.Abandon(); }

  std::int64_t width = 0, height = 0;
  std::vector<Placed> placed;

 private:
  CellSink& inner_;
};

MosaicSettings Flow(bool unicode = false) {
  MosaicSettings s;
  s.Layout = LayoutMode::Flow;
  s.Unicode = unicode;
  return s;
}

// A flowing run into the document, noted.
struct Noted {
  std::int64_t width = 0, height = 0;
  std::vector<Placed> placed;
};
Noted RunNoted(const MosaicSettings& s, const DocumentDescription& document, GrayPicture& picture,
               const std::string& text) {
  StringTextLines lines(text);
  TextFeeds feeds;
  RandomGenerator random;
  std::unique_ptr<CellSink> sink = MakeDocumentSink(document, document.Path);
  Noting noting(*sink);
  DocumentMeasure measure(document, s);
  GenerateMosaic(s, {picture, lines}, {feeds, random, NoProgressSink(), nullptr, &measure}, noting);
  return {noting.width, noting.height, noting.placed};
}

// A PNG read back as gray values.
GrayPage LoadPng(const std::string& path) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  GrayPage page;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(image);
    page.width = cairo_image_surface_get_width(image);
    page.height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < page.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
      for (int x = 0; x < page.width; ++x) {
        const std::uint32_t p = row[x];
        page.pixels.push_back(
            (299.0 * (p >> 16 & 0xFF) + 587.0 * (p >> 8 & 0xFF) + 114.0 * (p & 0xFF)) / 1000.0);
      }
    }
  }
  cairo_surface_destroy(image);
  return page;
}

GrayPage LoadPgm(const std::string& path) {
  const test::Pnm pnm = test::ReadPnm(path);
  GrayPage page;
  page.width = pnm.width;
  page.height = pnm.height;
  for (const char c : pnm.data) page.pixels.push_back(static_cast<unsigned char>(c));
  return page;
}

// The PDF's page at 96 pixels per inch: the own page's pixels.
GrayPage RenderPdf(const TempDir& dir, const std::string& pdf) {
  const std::string command =
      "pdftoppm -r 96 -gray -singlefile '" + pdf + "' '" + (dir / "pdfpage") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return LoadPgm(dir / "pdfpage.pgm");
}

// The ink (0 to 1 per pixel, summed) in a box of the page.
double InkIn(const GrayPage& page, double x0, double y0, double x1, double y1) {
  double ink = 0;
  for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y) {
    for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
      ink += 1 - page.At(x, y) / 255;
    }
  }
  return ink;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The PDF gives the text's words back in order, from the start again when
// the text is used up, on a sheet as on the own page, and with the spaces
// of "auto" widened where the picture is light.
TEST(FlowDocuments, PdfGivesTheWordsInOrder) {
  if (!HaveCommand("pdftotext")) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  const std::vector<std::string> expected = Words(test::kMosaicText);
  struct Case {
    const char* name;
    bool sheet;
    ToneMode tone;
  };
  const Case cases[] = {{"own page", false, ToneMode::None},
                        {"A4", true, ToneMode::None},
                        {"widened spaces", false, ToneMode::Auto}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentDescription document = Document(DocumentFormat::Pdf, dir / "flow.pdf");
    document.FontName = "DejaVu Sans";
    if (c.sheet) document.Page = ParsePageSize("A4");
    MosaicSettings settings = Flow();
    settings.Tone.Mode = c.tone;
    test::RunInto(settings, document);
    const std::vector<std::string> words =
        Words(Capture("pdftotext -raw -enc UTF-8 '" + document.Path + "' -").text);
    ASSERT_GT(words.size(), 2 * expected.size());
    // A word broken at the end of a line would come back as two; none is
    // wider than a line here.
    for (std::size_t i = 0; i < words.size(); ++i) {
      ASSERT_EQ(words[i], expected[i % expected.size()]) << "word " << i;
    }
  }
}

// The HTML and the SVG document put every cluster where the drawn ones do:
// the x of each cell line and each <text> is the run's.
TEST(FlowDocuments, HtmlAndSvgHoldThePositionsOfTheRun) {
  TempDir dir;
  test::QuiltPicture picture;
  DocumentDescription html = Document(DocumentFormat::Html, dir / "flow.htm");
  DocumentDescription svg = Document(DocumentFormat::Svg, dir / "flow.svg");
  for (DocumentDescription* d : {&html, &svg}) d->FontName = "DejaVu Sans";
  MosaicSettings s = Flow();
  s.Colour = true;
  const Noted a = RunNoted(s, html, picture, test::kMosaicText);
  const Noted b = RunNoted(s, svg, picture, test::kMosaicText);
  ASSERT_GT(a.placed.size(), 1000u);
  ASSERT_EQ(a.placed.size(), b.placed.size());

  static const std::regex cell(
      R"re(<div style="font-size:(\d+)px;color:#[0-9a-f]{6};position:absolute;left: ([-0-9.]+)px; top: ([-0-9.]+)px;">(.*)</div>)re");
  static const std::regex text(
      R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" font-size="(\d+)" fill="#[0-9a-f]{6}">(.*)</text>)re");
  std::vector<std::smatch> cells, texts;
  const std::string html_doc = ReadFile(html.Path), svg_doc = ReadFile(svg.Path);
  for (std::sregex_iterator i(html_doc.begin(), html_doc.end(), cell), end; i != end; ++i) {
    cells.push_back(*i);
  }
  for (std::sregex_iterator i(svg_doc.begin(), svg_doc.end(), text), end; i != end; ++i) {
    texts.push_back(*i);
  }
  ASSERT_EQ(cells.size(), a.placed.size());
  ASSERT_EQ(texts.size(), a.placed.size());
  for (std::size_t i = 0; i < a.placed.size(); ++i) {
    const Placed& p = a.placed[i];
    ASSERT_EQ(b.placed[i].x, p.x) << i;
    EXPECT_EQ(std::stoi(cells[i][1]), p.size);
    EXPECT_NEAR(std::stod(cells[i][2]), p.x, 0.001) << i;
    EXPECT_EQ(cells[i][4], p.glyph);
    EXPECT_NEAR(std::stod(texts[i][1]), p.x, 0.001) << i;
    EXPECT_NEAR(std::stod(texts[i][2]), p.baseline, 0.001) << i;
    EXPECT_EQ(texts[i][4], p.glyph);
  }
}

// Greek, Arabic and Chinese: the PDF and the PNG draw every cluster where
// the run shaped it, the Arabic letters of a word joined into one stroke,
// and the PDF gives the text back.
TEST(FlowDocuments, ScriptsAreDrawnWhole) {
  if (!HaveCommand("pdftoppm") || !HaveCommand("pdftotext")) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  struct Script {
    const char* name;
    std::string text;
    bool joins;
  };
  const Script scripts[] = {
      {"Greek",
       "\u03b1\u03c1\u03c7\u03ae \u03bb\u03cc\u03b3\u03bf\u03c2 \u03ba\u03b1\u03b9 "
       "\u03c6\u03c9\u03c2",
       false},
      {"Arabic", "\u0628\u064a\u062a \u0643\u062a\u0628 \u0645\u0646\u0632\u0644", true},
      {"Chinese", "\u4e2d\u6587\u7684\u6587\u5b57\u6ca1\u6709\u7a7a\u683c\u4e5f\u53ef\u4ee5",
       false},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    // A dark picture: every cluster at the largest size.
    test::RowsPicture picture(std::vector<std::vector<std::uint8_t>>(
        12, std::vector<std::uint8_t>(60, static_cast<std::uint8_t>(0))));
    MosaicSettings s = Flow(true);
    s.Texts.MaxSize = "30";
    for (const DocumentFormat format : {DocumentFormat::Png, DocumentFormat::Pdf}) {
      DocumentDescription document =
          Document(format, dir / (format == DocumentFormat::Png ? "s.png" : "s.pdf"));
      document.FontName = "DejaVu Sans";
      const Noted noted = RunNoted(s, document, picture, script.text);
      ASSERT_FALSE(noted.placed.empty());
      const GrayPage page =
          format == DocumentFormat::Png ? LoadPng(document.Path) : RenderPdf(dir, document.Path);
      ASSERT_EQ(page.width, noted.width);
      for (const Placed& p : noted.placed) {
        if (p.glyph == " ") continue;
        EXPECT_GT(InkIn(page, p.x, p.baseline - 0.8 * p.size, p.x + p.advance,
                        p.baseline + 0.25 * p.size),
                  0.02 * p.size * p.size)
            << FormatName(format) << ": " << p.glyph << " at " << p.x;
      }
      if (format == DocumentFormat::Pdf) {
        // pdftotext -raw puts each letter of a word set from right to left on
        // a line of its own; in reading order, it gives the words.
        std::string text = Capture("pdftotext -enc UTF-8 '" + document.Path + "' -").text;
        for (const char* mark : {"\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAA"}) {
          for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, 3);
        }
        // Every word of the text, and for a text without spaces, its start.
        for (const std::string& word : Words(script.text)) {
          EXPECT_NE(text.find(word.substr(0, 12)), std::string::npos) << word << " in " << text;
        }
      }
      if (script.joins) {
        // Along the baseline, every column of the first word has ink: its
        // letters meet.
        double left = 1e9, right = -1e9;
        for (const Placed& p : noted.placed) {
          if (p.glyph == " ") break;
          left = std::min(left, p.x);
          right = std::max(right, p.x + p.advance);
        }
        const double baseline = noted.placed.front().baseline;
        const double size = noted.placed.front().size;
        int empty = 0;
        for (int x = static_cast<int>(left + 0.15 * size);
             x < static_cast<int>(right - 0.15 * size); ++x) {
          if (InkIn(page, x, baseline - 0.35 * size, x + 1, baseline + 0.1 * size) < 0.3) ++empty;
        }
        EXPECT_EQ(empty, 0) << FormatName(format) << ": columns without ink in a joined word";
        // Shaped as a word, the letters take their joining forms, narrower
        // than the forms they have alone.
        std::string apart;
        std::size_t letters = 0;
        for (const Placed& p : noted.placed) {
          if (p.glyph == " ") break;
          apart += p.glyph + " ";
          ++letters;
        }
        const Noted alone = RunNoted(s, document, picture, apart);
        double width = 0;
        for (std::size_t i = 0; i < 2 * letters; i += 2) width += alone.placed[i].advance;
        EXPECT_LT(right - left, 0.8 * width);
      }
      if (!script.joins && script.text.find(' ') == std::string::npos) {
        // Without spaces, a line may end after any character: every line
        // but the last is full.
        const double right = 6.0 + 60 * 6;
        for (std::size_t i = 0; i + 1 < noted.placed.size(); ++i) {
          const Placed& p = noted.placed[i];
          if (noted.placed[i + 1].baseline != p.baseline &&
              noted.placed[i + 1].baseline != noted.placed.back().baseline) {
            EXPECT_GT(p.x + p.advance, right - 1.5 * p.size) << "line ends at " << p.x;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace gq
