// SPDX-License-Identifier: MIT
#include "pictures/BitmapReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pictures/Picture.h"
#include "pictures/Resample.h"
#include "platform/Exceptions.h"
#include "support/BitmapFixtures.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::BmpFile;
using test::Bytes;
using test::DibFields;
using test::Indexed8Fields;
using test::Put16;
using test::Put32;

// Builds a Height x Width matrix with one gray byte per pixel by asking the bitmap for each row in
// turn, y = 0 first, so whole pictures compare with one EXPECT_EQ.
std::vector<std::vector<std::uint8_t>> GrayRows(const Bitmap& bmp) {
  std::vector<std::vector<std::uint8_t>> rows(bmp.Height(), std::vector<std::uint8_t>(bmp.Width()));
  for (int y = 0; y < bmp.Height(); ++y) bmp.GrayRow(y, rows[y].data());
  return rows;
}

// Wraps the bytes in a MemorySource and parses them as a complete bitmap file; any refusal
// propagates to the caller as an exception.
Bitmap Read(const std::vector<std::uint8_t>& bytes) {
  MemorySource src(bytes);
  return ReadBitmap(src);
}

// Two rows of three gray values, given top row first, which is the order GrayRows returns them in.
const std::vector<std::vector<std::uint8_t>> kRows = {{0, 128, 255}, {64, 200, 32}};

// A positive stored height means rows are stored bottom row first, a negative one top row first;
// both must give the rows in the same top-first order, and the default gray palette must make the
// picture report itself as gray.
TEST(BitmapReader, BottomUpAndTopDownGiveTheSameRows) {
  EXPECT_EQ(GrayRows(Read(BmpFile(Indexed8Fields(kRows, false)))), kRows);
  EXPECT_EQ(GrayRows(Read(BmpFile(Indexed8Fields(kRows, true)))), kRows);
  EXPECT_TRUE(Read(BmpFile(Indexed8Fields(kRows, false))).IsGray());
}

// The gray value must come from the palette entry, not from the index: with an inverted ramp,
// index i maps to 255 - i, so 0, 128 and 255 read as 255, 127 and 0.
TEST(BitmapReader, GrayValueIsThePaletteBrightness) {
  std::vector<Rgb> inverted;
  for (int i = 0; i < 256; ++i) {
    auto v = static_cast<std::uint8_t>(255 - i);
    inverted.push_back({v, v, v});
  }
  auto rows = GrayRows(Read(BmpFile(Indexed8Fields(kRows, false, inverted))));
  EXPECT_EQ(rows[0], (std::vector<std::uint8_t>{255, 127, 0}));
  // A short coloured palette: index 1 is pure red, indices beyond are black.
  auto small =
      GrayRows(Read(BmpFile(Indexed8Fields({{0, 1, 2}}, false, {{255, 255, 255}, {255, 0, 0}}))));
  // White gives 255 and index 2, which has no entry, gives 0; pure red gives 76 rather than 255,
  // so the channels are weighed rather than the largest one taken.
  EXPECT_EQ(small[0], (std::vector<std::uint8_t>{255, 76, 0}));
}

// An empty source is accepted and gives a 0 x 0 bitmap instead of a refusal.
TEST(BitmapReader, EmptyFileIsAnEmptyPicture) {
  Bitmap bmp = Read({});
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_EQ(bmp.Height(), 0);
}

// Each 3-pixel row is stored as 4 bytes, bottom row first; dropping 6 bytes removes the whole top
// row and the middle row's last pixel (60) with its padding byte, so those pixels read as 0 while
// the bottom row survives intact.
TEST(BitmapReader, PixelDataCutShortReadsAsBlack) {
  auto bytes = BmpFile(Indexed8Fields({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}));
  bytes.resize(bytes.size() - 6);  // the last stored row and a half: the top of the picture
  auto rows = GrayRows(Read(bytes));
  EXPECT_EQ(rows[0], (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(rows[1], (std::vector<std::uint8_t>{40, 50, 0}));
  EXPECT_EQ(rows[2], (std::vector<std::uint8_t>{70, 80, 90}));
}

// The extension decides the reader and is matched without regard to case, since "a.BMP" loads.
TEST(Picture, KindIsChosenByExtension) {
  test::TempDir dir;
  test::WriteFile(dir / "a.BMP", BmpFile(Indexed8Fields(kRows, true)));
  Picture pic;
  pic.LoadFromFile(dir / "a.BMP");
  // The top-down fixture holds kRows, so the loaded bitmap is 3 pixels wide.
  EXPECT_EQ(pic.GetGraphic().AsBitmap()->Width(), 3);
  try {
    // a.xyz was never written, yet the refusal names the extension, so the extension is checked
    // before any attempt to open the file.
    pic.LoadFromFile(dir / "a.xyz");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unbekannte Bilddateierweiterung (.xyz)");
  }
  try {
    pic.LoadFromFile(dir / "missing.bmp");
    FAIL();
  } catch (const EFOpenError& e) {
    // A missing file with a known extension raises EFOpenError, whose message embeds the full
    // path.
    EXPECT_EQ(e.Message(), "Datei " + (dir / "missing.bmp") +
                               " kann nicht geöffnet werden. Das System kann die angegebene "
                               "Datei nicht finden");
  }
  // The held picture survives the failures.
  EXPECT_EQ(pic.GetGraphic().AsBitmap()->Height(), 2);
}

// --- Every depth, header and compression, on pictures built in code ---

using Rows = std::vector<std::vector<std::uint32_t>>;
using RgbRows = std::vector<std::vector<Rgb>>;

// Reads each row as packed 3-byte pixels into one reused scratch buffer and splits it into Rgb
// triples, so colour pictures compare as whole matrices, top row first.
RgbRows RgbRowsOf(const Bitmap& bmp) {
  RgbRows rows(bmp.Height());
  std::vector<std::uint8_t> row(3 * bmp.Width());
  for (int y = 0; y < bmp.Height(); ++y) {
    bmp.RgbRow(y, row.data());
    for (int x = 0; x < bmp.Width(); ++x)
      rows[y].push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
  }
  return rows;
}

// Four distinct colours, so every 2-bit index maps to a different one; entry 3 is white.
const std::vector<Rgb> kPal = {{10, 20, 30}, {200, 100, 50}, {0, 0, 255}, {255, 255, 255}};
constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// Builds the DIB fields from raw pixel values given top row first (palette indices, or packed
// colours for deep pictures); the width is taken from the first row, so rows must be nonempty and
// of equal length, and the height is negated for top-down storage.
DibFields Fields(std::uint32_t header_size, std::uint32_t bits, const Rows& rows,
                 bool top_down = false, std::uint32_t compression = 0,
                 std::vector<std::uint32_t> masks = {}, std::vector<Rgb> palette = {}) {
  DibFields s;
  s.header_size = header_size;
  s.width = static_cast<std::int32_t>(rows[0].size());
  s.height = static_cast<std::int32_t>(rows.size()) * (top_down ? -1 : 1);
  s.bits = bits;
  s.compression = compression;
  s.masks = std::move(masks);
  s.palette = std::move(palette);
  s.pixels = test::PackRows(bits, rows, top_down);
  return s;
}

// One reading case: a name for the failure trace, the fields to store, the storage format expected
// after reading, and the colours expected.
struct DepthCase {
  const char* name;
  DibFields fields;
  Bitmap::Format format;
  RgbRows expected;  // top row first
};

// Depths up to 8 bits are expected as Indexed8 and deeper ones as Rgb24, whatever header size or
// compression stored them.
TEST(BitmapReader, EveryDepthAndHeaderGivesTheColoursShown) {
  const Rows indices = {{1, 0, 1}, {3, 2, 0}};
  const RgbRows by_palette = {{kPal[1], kPal[0], kPal[1]}, {kPal[3], kPal[2], kPal[0]}};
  const RgbRows two_colours = {{kPal[1], kPal[0], kPal[1]}, {kPal[1], kPal[0], kPal[0]}};
  // Colours are packed as 0xRRGGBB, so 0x102030 reads as (16, 32, 48).
  const Rows rgb = {{0xFF0000, 0x00FF00, 0x102030}, {0x0000FF, 0xFFFFFF, 0x000000}};
  const RgbRows rgb_shown = {{{255, 0, 0}, {0, 255, 0}, {16, 32, 48}},
                             {{0, 0, 255}, kWhite, kBlack}};
  const std::vector<std::uint32_t> rgb32_masks = {0xFF0000, 0xFF00, 0xFF};
  // Header sizes 12, 16, 40, 52, 56, 64, 108 and 124 are all accepted; compression 3 reads the
  // given masks and 6 adds an alpha mask that is dropped. For 5-6-5, green 0x0020 is 1 of 63 and
  // scales to 4, and red 0x8000 is 16 of 31 and scales to 132. For 4-bit channels, each value is
  // multiplied by 17, so 1, 2 and 3 give 17, 34 and 51.
  const DepthCase cases[] = {
      {"1 bit", Fields(40, 1, {{1, 0, 1}, {1, 0, 0}}, false, 0, {}, {kPal[0], kPal[1]}),
       Bitmap::Format::Indexed8, two_colours},
      {"2 bits", Fields(40, 2, indices, false, 0, {}, kPal), Bitmap::Format::Indexed8, by_palette},
      {"4 bits top-down", Fields(40, 4, indices, true, 0, {}, kPal), Bitmap::Format::Indexed8,
       by_palette},
      {"8 bits", Fields(40, 8, indices, false, 0, {}, kPal), Bitmap::Format::Indexed8, by_palette},
      {"OS/2 1.x, 3-byte palette entries", Fields(12, 8, indices, false, 0, {}, kPal),
       Bitmap::Format::Indexed8, by_palette},
      {"OS/2 1.x, 1 bit", Fields(12, 1, {{1, 0, 1}, {1, 0, 0}}, false, 0, {}, {kPal[0], kPal[1]}),
       Bitmap::Format::Indexed8, two_colours},
      {"OS/2 2.x, 16 bytes", Fields(16, 4, indices, false, 0, {}, kPal), Bitmap::Format::Indexed8,
       by_palette},
      {"OS/2 2.x, 64 bytes", Fields(64, 8, indices, false, 0, {}, kPal), Bitmap::Format::Indexed8,
       by_palette},
      {"version 4 header", Fields(108, 8, indices, false, 0, {}, kPal), Bitmap::Format::Indexed8,
       by_palette},
      {"24 bits", Fields(40, 24, rgb), Bitmap::Format::Rgb24, rgb_shown},
      {"24 bits top-down, version 5 header", Fields(124, 24, rgb, true), Bitmap::Format::Rgb24,
       rgb_shown},
      {"32 bits, alpha ignored",
       Fields(40, 32, {{0xFFFF0000, 0x0000FF00, 0x80102030}, {0x000000FF, 0x12FFFFFF, 0xFF000000}}),
       Bitmap::Format::Rgb24, rgb_shown},
      {"32 bits, bit fields after the header", Fields(40, 32, rgb, false, 3, rgb32_masks),
       Bitmap::Format::Rgb24, rgb_shown},
      {"32 bits, bit fields in a 52-byte header, top-down",
       Fields(52, 32, rgb, true, 3, rgb32_masks), Bitmap::Format::Rgb24, rgb_shown},
      // Channels wider than 8 bits scale down: 512 of 1023 is 128.
      {"32 bits, 10-10-10 in a version 4 header",
       Fields(108, 32, {{(1023u << 20) | (512u << 10) | 1u}}, false, 3,
              {0x3FF00000, 0x000FFC00, 0x000003FF}),
       Bitmap::Format::Rgb24,
       {{{255, 128, 0}}}},
      {"32 bits, alpha bit fields after the header",
       Fields(40, 32, {{0x11223344}}, false, 6, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}),
       Bitmap::Format::Rgb24,
       {{{0x11, 0x22, 0x33}}}},
      // 5 bits: c x 255 / 31 rounded, so 1 is 8 and 16 is 132.
      {"16 bits, 5-5-5",
       Fields(40, 16, {{0x7FFF, 0x7C00, 0x0001, 0x4210}}),
       Bitmap::Format::Rgb24,
       {{kWhite, {255, 0, 0}, {0, 0, 8}, {132, 132, 132}}}},
      {"16 bits, 5-6-5 bit fields",
       Fields(40, 16, {{0x0020, 0xFFFF, 0x8000}}, false, 3, {0xF800, 0x07E0, 0x001F}),
       Bitmap::Format::Rgb24,
       {{{0, 4, 0}, kWhite, {132, 0, 0}}}},
      {"16 bits, 4-4-4-4 in a 56-byte header, alpha ignored",
       Fields(56, 16, {{0xF123, 0x0FFF}}, false, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}),
       Bitmap::Format::Rgb24,
       {{{17, 34, 51}, kWhite}}},
      {"16 bits, a zero mask gives 0",
       Fields(40, 16, {{0x1234}}, false, 3, {0xFF00, 0x00FF, 0}),
       Bitmap::Format::Rgb24,
       {{{0x12, 0x34, 0}}}},
  };
  // SCOPED_TRACE tags every failure with the case name, since all cases share these expectations.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // BmpFile wraps the DIB fields in a file header whose pixel offset follows the headers and
    // colour table.
    const Bitmap bmp = Read(BmpFile(c.fields));
    EXPECT_EQ(bmp.PixelFormat(), c.format);
    EXPECT_EQ(RgbRowsOf(bmp), c.expected);
  }
}

// Covers the colour count and the pixel offset disagreeing with the depth; in the last check, a
// pixel offset of 200 lies beyond the end of the table, and the gap between them is skipped.
TEST(BitmapReader, PaletteShorterLongerOrCutByThePixelOffset) {
  // Two entries for 4 bits: indices beyond them read as black.
  auto short_pal = Fields(40, 4, {{0, 1, 9, 15}}, false, 0, {}, {kPal[1], kPal[2]});
  // Only entries 0 and 1 exist, so indices 9 and 15 read as black rather than as out-of-range
  // data.
  EXPECT_EQ(RgbRowsOf(Read(BmpFile(short_pal))), (RgbRows{{kPal[1], kPal[2], kBlack, kBlack}}));

  // Four entries for 1 bit: the pixels start after all four.
  auto long_pal = Fields(40, 1, {{1, 0}}, false, 0, {}, kPal);
  // Four entries at 1 bit: the extra entries are kept and the pixels are still found after them,
  // so Colors()[3] is the fourth entry.
  const Bitmap bmp = Read(BmpFile(long_pal));
  EXPECT_EQ(RgbRowsOf(bmp), (RgbRows{{kPal[1], kPal[0]}}));
  EXPECT_EQ(bmp.Colors()[3], kPal[3]);

  // 256 entries implied, but the pixel data begins after two of them.
  auto cut = Fields(40, 8, {{0, 1, 2, 3}}, false, 0, {}, {kPal[0], kPal[1]});
  // A count of 0 implies 256 entries at 8 bits, but the pixel offset ends the table after two, so
  // indices 2 and 3 read as black.
  cut.colors_used = 0;
  EXPECT_EQ(RgbRowsOf(Read(BmpFile(cut))), (RgbRows{{kPal[0], kPal[1], kBlack, kBlack}}));

  // A deeper picture uses no palette, however long its count.
  auto deep = Fields(40, 24, {{0x102030}});
  // 300 would be refused as a colour count at 8 bits (see the refused "257 colours" case); at 24
  // bits no palette is read, so the count is ignored.
  deep.colors_used = 300;
  EXPECT_EQ(RgbRowsOf(Read(BmpFile(deep))), (RgbRows{{{16, 32, 48}}}));

  // Pixel data further on than the colour table ends.
  EXPECT_EQ(RgbRowsOf(Read(BmpFile(short_pal, 200))),
            (RgbRows{{kPal[1], kPal[2], kBlack, kBlack}}));
}

// One 24-bit pixel per row takes 3 bytes padded to 4. Dropping 6 bytes removes the whole top row
// and the middle row's padding and red byte, leaving blue and green at 255 and red at 0.
TEST(BitmapReader, DeepPixelDataCutShortReadsAsBlack) {
  auto bytes = BmpFile(Fields(40, 24, {{0xFFFFFF}, {0xFFFFFF}, {0xFFFFFF}}));
  bytes.resize(bytes.size() - 4 - 2);  // the top row and the red of the middle one
  EXPECT_EQ(RgbRowsOf(Read(bytes)), (RgbRows{{kBlack}, {{0, 255, 255}}, {kWhite}}));
}

// One RLE case: the compression code, the raw pixel stream, and the indices expected after
// decoding.
struct RleCase {
  const char* name;
  std::uint32_t compression;
  Bytes stream;
  std::vector<std::vector<std::uint8_t>> expected;  // indices, top row first
};

TEST(BitmapReader, RleRunsDeltasAndClipping) {
  std::vector<Rgb> palette;
  for (int i = 0; i < 16; ++i) palette.push_back({std::uint8_t(10 + i), 0, 0});
  // Streams start at the bottom row of a 4 x 3 picture. In the first case, runs 2 x 5 and 2 x 6
  // fill the bottom row, 0 0 ends it, 4 x 7 fills the middle, 1 x 1 starts the top, and 0 1 ends
  // the bitmap. Pixels never written stay at index 0, and clipping drops pixels past the row's end
  // instead of wrapping them. A delta (0 2 dx dy) moves right dx and up dy rows.
  const RleCase cases[] = {
      {"runs and row ends",
       1,
       {2, 5, 2, 6, 0, 0, 4, 7, 0, 0, 1, 1, 0, 1},
       {{1, 0, 0, 0}, {7, 7, 7, 7}, {5, 5, 6, 6}}},
      {"a run past the row end is clipped, not wrapped",
       1,
       {6, 3, 0, 0, 1, 4, 0, 1},
       {{0, 0, 0, 0}, {4, 0, 0, 0}, {3, 3, 3, 3}}},
      {"literal pixels padded to a word",
       1,
       {0, 3, 1, 2, 3, 0, 1, 9, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 3, 9}}},
      {"literal pixels past the row end",
       1,
       {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 1, 6, 0, 1},
       {{0, 0, 0, 0}, {6, 0, 0, 0}, {1, 2, 3, 4}}},
      {"a delta", 1, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, {{0, 0, 0, 0}, {0, 0, 0, 2}, {1, 0, 0, 0}}},
      {"a delta past the row end",
       1,
       {0, 2, 9, 0, 1, 5, 0, 0, 1, 6, 0, 1},
       {{0, 0, 0, 0}, {6, 0, 0, 0}, {0, 0, 0, 0}}},
      {"a delta past the top",
       1,
       {1, 1, 0, 2, 0, 9, 1, 5, 0, 0, 1, 5, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}},
      {"rows past the top",
       1,
       {0, 0, 0, 0, 0, 0, 0, 0, 4, 8, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"no end-of-bitmap code", 1, {2, 5, 3}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {5, 5, 0, 0}}},
      {"cut inside literal pixels", 1, {0, 4, 1, 2}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 0, 0}}},
      {"cut inside a delta", 1, {1, 3, 0, 2, 1}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {3, 0, 0, 0}}},
      {"RLE4 runs alternate the two nibbles",
       2,
       {3, 0x12, 0, 0, 4, 0x34, 0, 1},
       {{0, 0, 0, 0}, {3, 4, 3, 4}, {1, 2, 1, 0}}},
      {"RLE4 literal pixels",
       2,
       {0, 3, 0x56, 0x70, 1, 0x90, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {5, 6, 7, 9}}},
      {"RLE4 literal pixels padded and clipped",
       2,
       {0, 5, 0x12, 0x34, 0x56, 0, 0, 0, 1, 0xA0, 0, 1},
       {{0, 0, 0, 0}, {10, 0, 0, 0}, {1, 2, 3, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DibFields s;
    s.width = 4;
    s.height = 3;
    // RLE8 (compression 1) is stored at 8 bits and RLE4 (compression 2) at 4 bits; any other
    // pairing is refused.
    s.bits = c.compression == 1 ? 8 : 4;
    s.compression = c.compression;
    s.palette = palette;
    s.pixels = c.stream;
    const Bitmap bmp = Read(BmpFile(s));
    // RLE4 also decodes to one index byte per pixel.
    ASSERT_EQ(bmp.PixelFormat(), Bitmap::Format::Indexed8);
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < bmp.Height(); ++y) {
      // ScanLine gives the raw index bytes, so the check is on the decoded indices, not on palette
      // colours.
      rows.emplace_back(bmp.ScanLine(y), bmp.ScanLine(y) + bmp.Width());
    }
    EXPECT_EQ(rows, c.expected);
  }
}

// RLE rows far wider than the part of a row a reduced reading holds at a
// time, written at random (runs, literal pixels, deltas within the row and
// across rows, rows ended early, runs clipped at the row's end, a stream
// cut short), read straight to a run's size: the same bytes as the picture
// read whole and resampled, in gray and in colour, on the gray ramp and on
// a palette of colours.
TEST(BitmapReader, WideRleRowsReducedAsTheWholePictureResampled) {
  // A fixed seed makes the random stream, and so any failure, the same on every run.
  std::mt19937 random(25);
  auto below = [&](unsigned n) { return static_cast<std::uint8_t>(random() % n); };
  std::vector<Rgb> colours;
  for (int i = 0; i < 256; ++i) colours.push_back({std::uint8_t(i), below(256), below(256)});
  // 150000 columns gives rows far longer than a reduced reading holds at once, and height 4 keeps
  // the whole-picture reading small.
  const std::int32_t width = 150000, height = 4;
  for (bool cut : {false, true}) {
    Bytes stream;
    // x tracks the column the decoder will be at and rows counts the rows closed so far; the
    // stream grows until all four rows are closed.
    std::int64_t x = 0, rows = 0;
    while (rows < height) {
      switch (below(10)) {
        case 0:  // end of row, now and then
          // The comma expression writes the end-of-row code, counts the row, and resets x, but
          // only on the 1-in-8 branch.
          if (below(8) == 0) stream.insert(stream.end(), {0, 0}), ++rows, x = 0;
          break;
        case 1:
        case 2: {  // a delta, now and then a row up
          // dx may be up to 255 and dy is 1 about once in 30 deltas; a delta keeps the column, so
          // x is not reset when dy moves up a row.
          const std::uint8_t dx = below(256), dy = below(30) == 0 ? 1 : 0;
          stream.insert(stream.end(), {0, 2, dx, dy});
          x += dx, rows += dy;
          break;
        }
        case 3: {  // literal pixels, padded to a word
          // At least 3 pixels, since after a 0 byte the counts 0, 1 and 2 are the row-end,
          // bitmap-end and delta escapes; an odd count gets one extra byte to keep word alignment.
          const std::uint8_t n = std::max<std::uint8_t>(3, below(256));
          stream.insert(stream.end(), {0, n});
          for (int i = 0; i < n + n % 2; ++i) stream.push_back(below(256));
          x += n;
          break;
        }
        default:
          // The run count is at least 1, because a 0 count would start an escape.
          stream.insert(stream.end(), {std::max<std::uint8_t>(1, below(256)), below(256)});
          // The run length is the count byte just pushed, two from the end.
          x += stream[stream.size() - 2];
      }
      // Forces a row end once x is well past the width, so runs are clipped at the row's end
      // without x growing without bound.
      if (x > width + 1000) stream.insert(stream.end(), {0, 0}), ++rows, x = 0;
    }
    if (cut) {
      // Cut to two thirds with no end-of-bitmap code, so decoding must stop at the end of the data
      // partway through the picture.
      stream.resize(stream.size() * 2 / 3);
    } else {
      stream.insert(stream.end(), {0, 1});
    }
    for (bool gray_ramp : {true, false}) {
      SCOPED_TRACE(testing::Message() << "cut " << cut << ", gray ramp " << gray_ramp);
      DibFields s;
      s.width = width;
      s.height = height;
      s.compression = 1;
      // The coloured palette has red equal to the index and random green and blue, so it is not
      // gray.
      s.palette = gray_ramp ? test::GrayRamp() : colours;
      s.pixels = stream;
      const Bytes file = BmpFile(s);
      const Bitmap whole = Read(file);
      const PixelSize size{width, height};
      // Three target widths are tried, each with no height given; the resulting run size comes
      // from FitSize.
      for (const PixelSize to : {PixelSize{200, 1}, PixelSize{7, 3}, PixelSize{1, 1}}) {
        MemorySource source(file);
        // ReadBitmapGraphic is given the target size up front, so it may decode straight to the
        // reduced size instead of holding the whole picture.
        const std::unique_ptr<Graphic> read =
            ReadBitmapGraphic(source, {to.width, std::nullopt, true});
        // FitSize is given the same request as the reader, so the reference resample is at the
        // very size the graphic was asked for.
        const PixelSize run = FitSize(size, {to.width, std::nullopt, true});
        const std::shared_ptr<const ReducedPicture> reduced = read->Reduced(run);
        ASSERT_NE(reduced, nullptr);
        // The scratch row has room for 3 bytes per pixel so it serves both the gray and the colour
        // reference.
        std::vector<std::uint8_t> row(std::size_t{3} * width);
        // The reduced gray plane must match, byte for byte, the whole picture's gray rows
        // resampled with one channel; the callback refills the scratch row for whichever source
        // row y Resample asks for.
        EXPECT_TRUE(reduced->gray == Resample(size, run, 1, [&](std::int32_t y) {
                      whole.GrayRow(y, row.data());
                      return row.data();
                    }));
        // A gray palette yields only a gray plane; a coloured one also yields an RGB plane.
        EXPECT_EQ(reduced->rgb.empty(), gray_ramp);
        if (!gray_ramp) {
          EXPECT_TRUE(reduced->rgb == Resample(size, run, 3, [&](std::int32_t y) {
                        whole.RgbRow(y, row.data());
                        return row.data();
                      }));
        }
      }
    }
  }
}

// --- Refused files, each with the check that refused it ---

// What reading a file raised: the message the user sees and the reason.
struct Refusal {
  // The text of the exception raised, empty when nothing was raised.
  std::string message;
  // The check that refused the file, present only for the two bitmap exceptions.
  std::optional<BitmapFault> fault;
};

// Reads a bitmap file, or with `icon` the DIB of an icon image (no file
// header; the stored height counts the AND mask too).
Refusal RefusalOf(const Bytes& bytes, bool icon) {
  // The icon path reads only a DIB with place.icon set; the two bitmap exceptions are tried before
  // the general Exception so their fault is recorded.
  MemorySource src(bytes);
  try {
    if (icon) {
      DibPlace place;
      place.icon = true;
      ReadDib(src, place);
    } else {
      ReadBitmap(src);
    }
  } catch (const EInvalidBitmap& e) {
    return {e.Message(), e.Fault()};
  } catch (const EBitmapCut& e) {
    return {e.Message(), e.Fault()};
  } catch (const Exception& e) {
    return {e.Message(), std::nullopt};
  }
  // An accepted file returns an empty message and no fault, which fails both expectations of a
  // refusal case.
  return {};
}

TEST(BitmapReader, RefusedFilesCarryTheCheckThatRefusedThem) {
  // Malformed fields give the first message and data that ends too early gives the second,
  // whatever part was cut.
  const char* const invalid = "Bitmap ist ungültig";
  const char* const cut = "Stream-Lesefehler";
  // 3 x 2 pixels, 8 bits, the gray ramp: 1086 bytes, pixels at 1078.
  const Bytes gray = BmpFile(Indexed8Fields(kRows, false));
  // Writes a 32- or 16-bit value at a byte offset of the gray file: 0 is the signature, 18 and 22
  // are the width and height, 26 the plane count and 46 the colour count.
  auto patched = [&](std::size_t at, std::uint32_t v, bool wide = true) {
    Bytes b = gray;
    wide ? Put32(b, at, v) : Put16(b, at, v);
    return b;
  };
  // Sets the stored width and height while leaving the pixel data at 3 x 2, so any cap must act on
  // the header alone.
  auto sized = [&](std::int32_t width, std::int32_t height) {
    Bytes b = gray;
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    return b;
  };
  // Truncates a copy to n bytes. For example, 10 bytes falls inside the 14-byte file header, 40
  // inside the 40-byte info header that ends at 54, and 154 inside the 1024-byte table that
  // follows.
  auto cut_at = [](Bytes b, std::size_t n) {
    b.resize(n);
    return b;
  };
  const Rows two = {{1, 0}, {0, 1}};
  // Applies one change to a copy of the fields before building the file, so each case differs from
  // its base in one field.
  auto with = [&](DibFields s, auto change) {
    change(s);
    return BmpFile(s);
  };
  const DibFields base = Fields(40, 8, two, false, 0, {}, kPal);
  const DibFields deep = Fields(40, 32, two);
  // A 12-byte header stores 16-bit dimensions, so 65535 x 65535 is its largest picture. At about
  // 4.29 x 10^9 pixels it is over 2^28, and no pixel data is given.
  const DibFields huge_os2 = [] {
    DibFields s;
    s.header_size = 12;
    s.width = s.height = 65535;  // beyond the pixel cap
    s.bits = 1;
    return s;
  }();
  // An icon image: the stored height counts the colour rows and the AND mask.
  auto icon_dib = [&](std::int32_t stored_height) {
    DibFields s = base;
    s.height = stored_height;
    return test::Dib(s);
  };
  // In "one row beyond the pixel cap", 2^15 x (2^13 + 1) is 2^28 + 2^15 pixels. In "pixels inside
  // the headers", an offset of 50 lies before the 54 bytes of headers end.
  const struct {
    const char* name;
    Bytes file;
    const char* message;
    BitmapFault fault;
    bool icon = false;
  } cases[] = {
      {"not BM", patched(0, 0x4D42 ^ 0x0101, false), invalid, BitmapFault::Signature},
      {"cut inside the file header", cut_at(gray, 10), cut, BitmapFault::FileHeaderCut},
      {"cut inside the info header", cut_at(gray, 40), cut, BitmapFault::InfoHeaderCut},
      {"cut inside the 124-byte info header", cut_at(BmpFile(Fields(124, 24, two)), 14 + 100), cut,
       BitmapFault::InfoHeaderCut},
      {"cut inside the masks", cut_at(BmpFile(Fields(40, 32, two, false, 3, {1, 2, 4})), 60), cut,
       BitmapFault::MasksCut},
      {"cut inside the colour table", cut_at(gray, 54 + 100), cut, BitmapFault::ColourTableCut},
      {"cut inside a 3-byte colour table",
       cut_at(BmpFile(Fields(12, 8, two, false, 0, {}, kPal)), 30), cut,
       BitmapFault::ColourTableCut},
      {"header of 20 bytes", with(base, [](DibFields& s) { s.header_size = 20; }), invalid,
       BitmapFault::HeaderSize},
      {"header of 128 bytes", with(base, [](DibFields& s) { s.header_size = 128; }), invalid,
       BitmapFault::HeaderSize},
      {"2 planes", patched(26, 2, false), invalid, BitmapFault::Planes},
      {"0 bits", with(base, [](DibFields& s) { s.bits = 0; }), invalid, BitmapFault::Depth},
      {"3 bits", with(base, [](DibFields& s) { s.bits = 3; }), invalid, BitmapFault::Depth},
      {"64 bits", with(deep, [](DibFields& s) { s.bits = 64; }), invalid, BitmapFault::Depth},
      {"JPEG inside", with(deep, [](DibFields& s) { s.compression = 4; }), invalid,
       BitmapFault::Compression},
      {"PNG inside", with(deep, [](DibFields& s) { s.compression = 5; }), invalid,
       BitmapFault::Compression},
      {"compression 7", with(base, [](DibFields& s) { s.compression = 7; }), invalid,
       BitmapFault::Compression},
      {"OS/2 Huffman", BmpFile(Fields(64, 1, two, false, 3, {}, kPal)), invalid,
       BitmapFault::Compression},
      {"OS/2 RLE24", BmpFile(Fields(64, 24, two, false, 4)), invalid, BitmapFault::Compression},
      {"bit fields at 8 bits", with(base, [](DibFields& s) { s.compression = 3; }), invalid,
       BitmapFault::CompressionDepth},
      {"bit fields at 24 bits",
       with(Fields(40, 24, two),
            [](DibFields& s) {
              // The comma operator sets both fields; 24 bits with bit fields is refused even
              // though masks are present.
              s.compression = 3, s.masks = {1, 2, 4};
            }),
       invalid, BitmapFault::CompressionDepth},
      {"RLE8 at 4 bits", BmpFile(Fields(40, 4, two, false, 1, {}, kPal)), invalid,
       BitmapFault::CompressionDepth},
      {"RLE4 at 8 bits", with(base, [](DibFields& s) { s.compression = 2; }), invalid,
       BitmapFault::CompressionDepth},
      {"width 0", patched(18, 0), invalid, BitmapFault::Dimensions},
      {"width negative", patched(18, 0x80000000u), invalid, BitmapFault::Dimensions},
      {"height 0", patched(22, 0), invalid, BitmapFault::Dimensions},
      {"height -2^31", patched(22, 0x80000000u), invalid, BitmapFault::Dimensions},
      {"RLE top-down", with(base, [](DibFields& s) { s.compression = 1, s.height = -2; }), invalid,
       BitmapFault::RleTopDown},
      {"icon image of odd stored height", icon_dib(3), invalid, BitmapFault::IconHeight, true},
      {"icon image top-down", icon_dib(-4), invalid, BitmapFault::IconHeight, true},
      // More than 2^28 pixels, refused before anything is allocated.
      {"one row beyond the pixel cap", sized(1 << 15, (1 << 13) + 1), invalid,
       BitmapFault::PixelCap},
      {"widest and highest", sized(0x7FFFFFFF, 0x7FFFFFFF), invalid, BitmapFault::PixelCap},
      {"OS/2 1.x beyond the pixel cap", BmpFile(huge_os2), invalid, BitmapFault::PixelCap},
      {"257 colours", patched(46, 257), invalid, BitmapFault::ColourCount},
      {"pixels inside the headers", BmpFile(base, 50), invalid, BitmapFault::PixelsInsideHeaders},
  };
  // Each file must be refused with both the expected message and the exact fault, so a file
  // refused for another reason also fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Refusal r = RefusalOf(c.file, c.icon);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.fault, c.fault);
  }
}

}  // namespace
}  // namespace gq
