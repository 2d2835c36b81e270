// SPDX-License-Identifier: MIT
// The document of the built-in picture, rendered by a real browser, shows
// the picture: its darkness on a coarse grid follows the picture's, and the
// page holds one element per cell line written.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>

#include "documents/FontChoice.h"
#include "documents/HtmlDocument.h"
#include "engine/GenerateMosaic.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

constexpr int kGrid = 6;    // the initial grid pitch
constexpr int kBlock = 15;  // picture pixels per side of a grid block

std::string Chromium(const test::TempDir& dir, const std::string& what,
                     const std::string& page = "output.htm") {
  return "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
         "--disable-background-networking --disable-component-update --disable-sync "
         "--hide-scrollbars --user-data-dir='" +
         (dir / "profile") + "' " + what + " 'file://" + (dir / page) + "' 2>/dev/null";
}

// The document of the built-in picture and text, written to dir/output.htm.
std::string WriteBuiltInDocument(const test::TempDir& dir, PictureSource& picture) {
  StringTextLines text(InitialText());
  TextFeeds feeds;
  RandomGenerator random;
  NoProgress progress;
  const DocumentDescription document;
  HtmlDocument html(dir / document.Path, document);
  GenerateMosaic(MosaicSettings{}, {picture, text}, {feeds, random, progress}, html);
  return test::ReadFile(dir / document.Path);
}

TEST(Browser, RenderedDocumentShowsThePicture) {
  if (!gq::test::HaveCommand("chromium")) GTEST_SKIP() << "no chromium";
  test::TempDir dir;
  PictureSource picture;
  const std::size_t cell_lines = test::DocumentLines(WriteBuiltInDocument(dir, picture)).size() - 3;

  // Every cell line became one element of the page.
  ASSERT_EQ(std::system((Chromium(dir, "--dump-dom") + " > '" + (dir / "dom.html") + "'").c_str()),
            0);
  const std::string dom = test::ReadFile(dir / "dom.html");
  std::size_t elements = 0;
  for (std::size_t at = dom.find("<div"); at != std::string::npos; at = dom.find("<div", at + 1)) {
    ++elements;
  }
  EXPECT_EQ(elements, cell_lines);

  const int w = picture.Width(), h = picture.Height();
  const int page_w = kGrid * (w + 4), page_h = kGrid * (h + 4);
  const std::string size = "--window-size=" + std::to_string(page_w) + "," + std::to_string(page_h);
  ASSERT_EQ(std::system(Chromium(dir, size + " --screenshot='" + (dir / "shot.png") + "'").c_str()),
            0);
  QImage shot(QString::fromStdString(dir / "shot.png"));
  ASSERT_FALSE(shot.isNull());
  shot = shot.convertToFormat(QImage::Format_Grayscale8);

  std::vector<double> picture_dark, page_dark;
  for (int by = 0; by + kBlock <= h; by += kBlock) {
    for (int bx = 0; bx + kBlock <= w; bx += kBlock) {
      double p = 0, s = 0;
      for (int y = by; y < by + kBlock; ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (int x = bx; x < bx + kBlock; ++x) p += 255 - row[x];
      }
      // Each pixel's cell is centred on its anchor, two pitches in.
      const int x0 = kGrid * (2 + bx), y0 = kGrid * (2 + by);
      for (int y = y0; y < y0 + kGrid * kBlock && y < shot.height(); ++y) {
        const uchar* line = shot.constScanLine(y);
        for (int x = x0; x < x0 + kGrid * kBlock && x < shot.width(); ++x) s += 255 - line[x];
      }
      picture_dark.push_back(p);
      page_dark.push_back(s);
    }
  }
  const double r = test::Correlation(picture_dark, page_dark);
  std::printf("blocks %zu, correlation %.3f\n", picture_dark.size(), r);
  EXPECT_GT(r, 0.8);
}

// Without the chosen font and without Verdana, the document falls back to
// the browser's sans-serif face: drawn exactly as with font-family:sans-serif,
// not as with serif (which is where a family the browser does not know, such
// as "Sans Serif", leads).
TEST(Browser, WithoutTheFontNorVerdanaTheDocumentIsSetInSansSerif) {
  if (!gq::test::HaveCommand("chromium")) GTEST_SKIP() << "no chromium";
  if (std::system("fc-list Verdana | grep -q .") == 0) GTEST_SKIP() << "Verdana is installed";
  // The comparison needs a serif face that is not the sans-serif one.
  const std::string sans_face = ChooseFont("sans-serif").family;
  const std::string serif_face = ChooseFont("serif").family;
  if (sans_face == serif_face) {
    GTEST_SKIP() << "sans-serif and serif are both \"" << sans_face << "\" here";
  }
  test::TempDir dir;
  PictureSource picture;
  const std::string document = WriteBuiltInDocument(dir, picture);
  // The body's style, the one place that names the fonts.
  const std::string body = "<body style=\"";
  const std::size_t body_at = document.find(body);
  ASSERT_NE(body_at, std::string::npos);
  const std::size_t at = body_at + body.size();
  const std::size_t style_size = document.find('"', at) - at;
  for (const char* generic : {"sans-serif", "serif"}) {
    std::string forced = document;
    forced.replace(at, style_size, std::string("font-family:") + generic);
    test::WriteFile(dir / (std::string(generic) + ".htm"), forced);
  }

  const std::string size = "--window-size=" + std::to_string(kGrid * (picture.Width() + 4)) + "," +
                           std::to_string(kGrid * (picture.Height() + 4));
  auto shot = [&](const std::string& page) {
    const std::string png = dir / (page + ".png");
    EXPECT_EQ(std::system(Chromium(dir, size + " --screenshot='" + png + "'", page).c_str()), 0);
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
  };
  const QImage as_written = shot("output.htm");
  const QImage sans = shot("sans-serif.htm");
  const QImage serif = shot("serif.htm");
  ASSERT_FALSE(as_written.isNull());
  ASSERT_EQ(as_written.size(), sans.size());
  ASSERT_EQ(as_written.size(), serif.size());
  // The two faces must tell apart on this page for the comparison to mean
  // anything.
  ASSERT_NE(sans, serif);
  EXPECT_EQ(as_written, sans);
}

}  // namespace
}  // namespace gq
