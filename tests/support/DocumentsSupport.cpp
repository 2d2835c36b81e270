// SPDX-License-Identifier: MIT
#include "support/DocumentsSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <utility>

#include "documents/DocumentMeasure.h"

namespace gq::test {

// Builds a line source from text, a fresh TextFeeds and RandomGenerator, the document's own sink
// and a DocumentMeasure, then runs GenerateMosaic over them. Every one of these is a local, so
// each of them outlives the call that borrows it.
void RunInto(const MosaicSettings& settings, const DocumentDescription& document,
             GrayPicture& picture, const std::string& text, WarningHandler warning,
             const InkResponse* ink) {
  StringTextLines lines(text);
  TextFeeds feeds;
  RandomGenerator random;
  // The sink takes ownership of the warning handler, so the warning parameter is empty after this
  // line. The unique_ptr keeps the sink alive until the function returns, which is after
  // GenerateMosaic.
  std::unique_ptr<CellSink> sink = MakeDocumentSink(document, document.Path, std::move(warning));
  // The measure is passed by address in the group below, so it has to stay alive through
  // GenerateMosaic; a local does.
  DocumentMeasure measure(document, settings);
  GenerateMosaic(settings, {picture, lines}, {feeds, random, NoProgressSink(), ink, &measure},
                 *sink);
}

void RunInto(const MosaicSettings& settings, const DocumentDescription& document,
             const std::string& text) {
  // Every QuiltPicture points at the same rows, which are drawn once per program, so constructing
  // one here costs almost nothing.
  QuiltPicture picture;
  RunInto(settings, document, picture, text);
}

DocumentDescription Document(DocumentFormat format, const std::string& path) {
  DocumentDescription document;
  document.Format = format;
  document.Path = path;
  return document;
}

// Splits the document on CRLF and keeps only lines that match the exact style the HTML sink
// writes; any other line is skipped. Font size is parsed as int, left and top as long long, and
// group 4 is the glyph text as written. Because .* is greedy, the glyph runs up to the last </div>
// on the line.
std::vector<HtmlCell> HtmlCells(const std::string& document) {
  static const std::regex cell(
      R"(<div style="font-size:(-?\d+)px;position:absolute;left: (-?\d+)px; top: (-?\d+)px;">(.*)</div>)");
  std::vector<HtmlCell> cells;
  for (const std::string& line : DocumentLines(document)) {
    std::smatch m;
    if (std::regex_match(line, m, cell)) {
      cells.push_back({std::stoi(m[1]), std::stoll(m[2]), std::stoll(m[3]), m[4]});
    }
  }
  return cells;
}

// For each whole block of block x block picture pixels, sums darkness (255 less gray) over the
// matching square on the page. Picture pixel x maps to page x grid*(2+x), and the square is
// grid*block wide. Example: grid 10, block 4, bx 0 covers page x 20 to 59. Partial blocks at the
// right or bottom edge are dropped. Page pixels off the page read 255, so they add nothing.
std::vector<double> PageBlocks(const GrayPage& page, int columns, int rows, int grid, int block) {
  std::vector<double> dark;
  for (int by = 0; by + block <= rows; by += block) {
    for (int bx = 0; bx + block <= columns; bx += block) {
      double s = 0;
      const int x0 = grid * (2 + bx), y0 = grid * (2 + by);
      for (int y = y0; y < y0 + grid * block; ++y) {
        for (int x = x0; x < x0 + grid * block; ++x) s += 255 - page.At(x, y);
      }
      dark.push_back(s);
    }
  }
  return dark;
}

// Blocks come out row by row in the same order and with the same whole-block rule as PageBlocks,
// so the two vectors line up element for element for Correlation.
std::vector<double> PictureBlocks(GrayPicture& picture, int block) {
  std::vector<double> dark;
  const int w = picture.Width(), h = picture.Height();
  for (int by = 0; by + block <= h; by += block) {
    for (int bx = 0; bx + block <= w; bx += block) {
      double p = 0;
      for (int y = by; y < by + block; ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (int x = bx; x < bx + block; ++x) p += 255 - row[x];
      }
      dark.push_back(p);
    }
  }
  return dark;
}

// Three rows of four colours. These build the block picture, and MatchBlockColours compares the
// page against them.
const std::vector<std::vector<std::uint32_t>>& BlockColours() {
  static const std::vector<std::vector<std::uint32_t>> colours = {
      {0xFF0000, 0x00A000, 0x0000FF, 0xFF8000},
      {0x800080, 0x008080, 0x804000, 0xE000E0},
      {0xB0B000, 0x000080, 0xFFB0C0, 0x606060},
  };
  return colours;
}

// Each colour is repeated kColourBlock times across a row, and each row is repeated kColourBlock
// times down. Three rows of four blocks therefore give 40 x 30 pixels.
std::vector<std::vector<std::uint32_t>> BlockPixels() {
  std::vector<std::vector<std::uint32_t>> rows;
  for (const auto& blocks : BlockColours()) {
    std::vector<std::uint32_t> row;
    for (std::uint32_t c : blocks) row.insert(row.end(), kColourBlock, c);
    rows.insert(rows.end(), kColourBlock, row);
  }
  return rows;
}

ColourRowsPicture BlockPicture() {
  const std::vector<std::vector<std::uint32_t>> colours = BlockPixels();
  std::vector<std::vector<std::uint8_t>> gray;
  for (const auto& row : colours) {
    std::vector<std::uint8_t>& values = gray.emplace_back();
    for (std::uint32_t c : row) {
      // The gray value weights R, G and B by 299, 587 and 114 per thousand, and +500 rounds half
      // up. Example: red 0xFF0000 gives (299*255+500)/1000 = 76.
      const unsigned r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
      values.push_back(static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000));
    }
  }
  return ColourRowsPicture(gray, colours);
}

MosaicSettings BlockSettings() {
  MosaicSettings settings;
  settings.Colour = true;
  settings.Texts.MinSize = "14";
  settings.Texts.MaxSize = "18";
  return settings;
}

DocumentDescription BlockDocument(DocumentFormat format, const std::string& path) {
  DocumentDescription document = Document(format, path);
  document.FontName = kBlockFont;
  return document;
}

// For each block, takes a square inset by two grid pitches on every side of where the block's
// pixels land, clipped to the page. It keeps the most-inked tenth of the pixels (ink = 765 less
// R+G+B) and averages their colour. Example: grid 8, bx 1 gives x0 = 8*(2+10)+16 = 112 and side
// 80-32 = 48.
ColourMatch MatchBlockColours(const RgbPage& page, int grid) {
  ColourMatch match;
  int blocks = 0;
  const auto& colours = BlockColours();
  for (std::size_t by = 0; by < colours.size(); ++by) {
    for (std::size_t bx = 0; bx < colours[by].size(); ++bx) {
      const int margin = 2 * grid;
      const int x0 = grid * (2 + int(bx) * kColourBlock) + margin;
      const int y0 = grid * (2 + int(by) * kColourBlock) + margin;
      const int side = grid * kColourBlock - 2 * margin;
      std::vector<std::pair<int, std::size_t>> inked;  // ink, pixel offset
      for (int y = y0; y < y0 + side && y < page.height; ++y) {
        for (int x = x0; x < x0 + side && x < page.width; ++x) {
          const std::size_t at = 3 * (std::size_t(y) * page.width + x);
          const int ink = 3 * 255 - page.rgb[at] - page.rgb[at + 1] - page.rgb[at + 2];
          if (ink > 0) inked.push_back({ink, at});
        }
      }
      // Sorts by ink, most first; ties fall to the higher pixel offset. (n+9)/10 keeps the top
      // tenth rounded up, so a block with any ink keeps at least one pixel.
      std::sort(inked.begin(), inked.end(), std::greater<>());
      inked.resize((inked.size() + 9) / 10);
      double got[3] = {255, 255, 255};  // a block without ink shows white
      if (!inked.empty()) {
        for (int c = 0; c < 3; ++c) {
          double sum = 0;
          for (const auto& [ink, at] : inked) sum += page.rgb[at + c];
          got[c] = sum / inked.size();
        }
      }
      const std::uint32_t want = colours[by][bx];
      double d2 = 0;
      for (int c = 0; c < 3; ++c) {
        // Channel c is taken from bits 16-8c: red for c 0, green for c 1, blue for c 2.
        const double expected = (want >> (16 - 8 * c)) & 0xFF;
        d2 += (got[c] - expected) * (got[c] - expected);
      }
      const double d = std::sqrt(d2);
      match.mean += d;
      match.worst = std::max(match.worst, d);
      ++blocks;
    }
  }
  // The count is the twelve blocks of the table, so the division is never by zero.
  match.mean /= blocks;
  return match;
}

}  // namespace gq::test
