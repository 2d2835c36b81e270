// SPDX-License-Identifier: MIT
// Runs of a picture into any document, the cells of an HTML
// document read back, and the figures the rendering checks compare.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "QuiltPicture.h"
#include "TestSupport.h"
#include "documents/DocumentSink.h"
#include "engine/GenerateMosaic.h"

namespace gq::test {

// The text of most runs here: a paragraph of plain ASCII in lines of about
// fifty characters, each line ending in a space.
inline const std::string kMosaicText =
    "Generate a text mosaic from a bitmap picture and \r\n"
    "a text of your choice. Unlike ASCII-Art programs, \r\n"
    "this software uses the font size to represent \r\n"
    "different luminance levels. This way, you can use \r\n"
    "any text as source: combine the declaration of \r\n"
    "independence and a photo of a bald eagle. The \r\n"
    "Glyphquilt Generator saves the result as HTML file \r\n"
    "that you can open with any up to date browser.";

// One run with a fresh feed and random generator, straight into the sink
// that the description makes for its own path.
inline void RunInto(const MosaicSettings& settings, const DocumentDescription& document,
                    GrayPicture& picture, const std::string& text = kMosaicText,
                    WarningHandler warning = {}) {
  StringTextLines lines(text);
  TextFeeds feeds;
  RandomGenerator random;
  std::unique_ptr<CellSink> sink = MakeDocumentSink(document, document.Path, std::move(warning));
  GenerateMosaic(settings, {picture, lines}, {feeds, random}, *sink);
}

// The same run of the quilt picture.
inline void RunInto(const MosaicSettings& settings, const DocumentDescription& document,
                    const std::string& text = kMosaicText) {
  QuiltPicture picture;
  RunInto(settings, document, picture, text);
}

// A document of the format at the path, with the description's defaults.
inline DocumentDescription Document(DocumentFormat format, const std::string& path) {
  DocumentDescription document;
  document.Format = format;
  document.Path = path;
  return document;
}

struct HtmlCell {
  int size;
  long long left, top;
  std::string glyph;  // Windows-1252
};

inline std::vector<HtmlCell> HtmlCells(const std::string& document) {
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

struct Output {
  int status = -1;
  std::string text;
};

// Runs a shell command, standard output captured.
inline Output Capture(const std::string& command) {
  Output out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.text.append(buffer, n);
  const int rc = ::pclose(pipe);
  out.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

inline bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null").c_str()) == 0;
}

// A gray page: 0 black, 255 white.
struct GrayPage {
  int width = 0, height = 0;
  std::vector<double> pixels;
  double At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[std::size_t(y) * width + x] : 255.0;
  }
};

// Darkness summed over blocks of the page that cover the picture's blocks
// of block x block pixels, each pixel's cell centred on its anchor two
// pitches in, as BrowserTest measures the HTML document.
inline std::vector<double> PageBlocks(const GrayPage& page, int columns, int rows, int grid,
                                      int block) {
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

inline std::vector<double> PictureBlocks(GrayPicture& picture, int block) {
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

// A page in colour: R, G, B per pixel.
struct RgbPage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The picture of the colour checks: blocks of kColourBlock x kColourBlock
// pixels, each of one colour, none of them white, far apart from each other.
inline constexpr int kColourBlock = 10;
inline const std::vector<std::vector<std::uint32_t>>& BlockColours() {
  static const std::vector<std::vector<std::uint32_t>> colours = {
      {0xFF0000, 0x00A000, 0x0000FF, 0xFF8000},
      {0x800080, 0x008080, 0x804000, 0xE000E0},
      {0xB0B000, 0x000080, 0xFFB0C0, 0x606060},
  };
  return colours;
}

// The colours of the block picture, row by row.
inline std::vector<std::vector<std::uint32_t>> BlockPixels() {
  std::vector<std::vector<std::uint32_t>> rows;
  for (const auto& blocks : BlockColours()) {
    std::vector<std::uint32_t> row;
    for (std::uint32_t c : blocks) row.insert(row.end(), kColourBlock, c);
    rows.insert(rows.end(), kColourBlock, row);
  }
  return rows;
}

// The block picture with the gray values the picture reader gives its
// colours.
inline ColourRowsPicture BlockPicture() {
  const std::vector<std::vector<std::uint32_t>> colours = BlockPixels();
  std::vector<std::vector<std::uint8_t>> gray;
  for (const auto& row : colours) {
    std::vector<std::uint8_t>& values = gray.emplace_back();
    for (std::uint32_t c : row) {
      const unsigned r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
      values.push_back(static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000));
    }
  }
  return ColourRowsPicture(gray, colours);
}

// A run of the block picture with colours: large heavy glyphs in DejaVu
// Sans (kBlockFont) that overlap, so that many pixels are wholly covered by
// ink.
inline MosaicSettings BlockSettings() {
  MosaicSettings settings;
  settings.Colour = true;
  settings.Texts.MinSize = "14";
  settings.Texts.MaxSize = "18";
  return settings;
}
inline const std::string kBlockFont = "DejaVu Sans";
inline DocumentDescription BlockDocument(DocumentFormat format, const std::string& path) {
  DocumentDescription document = Document(format, path);
  document.FontName = kBlockFont;
  return document;
}
inline const std::string kBlockText = "WMHB";

// How far the colours a page shows for the blocks lie from the blocks'
// colours (Euclidean distance in R, G, B), over every block and at worst.
struct ColourMatch {
  double mean = 0, worst = 0;
};

// Per block, the page's colour is that of the most inked pixels (the tenth
// farthest from white) of the block's inner part, away from the glyphs of
// the neighbouring blocks; antialiased edges mix the ink with white.
inline ColourMatch MatchBlockColours(const RgbPage& page, int grid) {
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
        const double expected = (want >> (16 - 8 * c)) & 0xFF;
        d2 += (got[c] - expected) * (got[c] - expected);
      }
      const double d = std::sqrt(d2);
      match.mean += d;
      match.worst = std::max(match.worst, d);
      ++blocks;
    }
  }
  match.mean /= blocks;
  return match;
}

}  // namespace gq::test
