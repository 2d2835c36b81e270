// SPDX-License-Identifier: MIT
// Runs of a picture into any document, the cells of an HTML
// document read back, and the figures the rendering checks compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "documents/DocumentSink.h"
#include "engine/GenerateMosaic.h"
#include "support/QuiltPicture.h"
#include "support/TestSupport.h"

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
// that the description makes for its own path; the ink of the sizes, of
// the characters and of the weights from ink where given.
void RunInto(const MosaicSettings& settings, const DocumentDescription& document,
             GrayPicture& picture, const std::string& text = kMosaicText,
             WarningHandler warning = {}, const InkResponse* ink = nullptr);

// The same run of the quilt picture.
void RunInto(const MosaicSettings& settings, const DocumentDescription& document,
             const std::string& text = kMosaicText);

// A document of the format at the path, with the description's defaults.
DocumentDescription Document(DocumentFormat format, const std::string& path);

struct HtmlCell {
  int size;
  long long left, top;
  std::string glyph;  // Windows-1252
};

std::vector<HtmlCell> HtmlCells(const std::string& document);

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
std::vector<double> PageBlocks(const GrayPage& page, int columns, int rows, int grid, int block);

std::vector<double> PictureBlocks(GrayPicture& picture, int block);

// A page in colour: R, G, B per pixel.
struct RgbPage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The picture of the colour checks: blocks of kColourBlock x kColourBlock
// pixels, each of one colour, none of them white, far apart from each other.
inline constexpr int kColourBlock = 10;
const std::vector<std::vector<std::uint32_t>>& BlockColours();

// The colours of the block picture, row by row.
std::vector<std::vector<std::uint32_t>> BlockPixels();

// The block picture with the gray values the picture reader gives its
// colours.
ColourRowsPicture BlockPicture();

// A run of the block picture with colours: large heavy glyphs in DejaVu
// Sans (kBlockFont) that overlap, so that many pixels are wholly covered by
// ink.
MosaicSettings BlockSettings();
inline const std::string kBlockFont = "DejaVu Sans";
DocumentDescription BlockDocument(DocumentFormat format, const std::string& path);
inline const std::string kBlockText = "WMHB";

// How far the colours a page shows for the blocks lie from the blocks'
// colours (Euclidean distance in R, G, B), over every block and at worst.
struct ColourMatch {
  double mean = 0, worst = 0;
};

// Per block, the page's colour is that of the most inked pixels (the tenth
// farthest from white) of the block's inner part, away from the glyphs of
// the neighbouring blocks; antialiased edges mix the ink with white.
ColourMatch MatchBlockColours(const RgbPage& page, int grid);

}  // namespace gq::test
