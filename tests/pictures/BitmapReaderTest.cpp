// SPDX-License-Identifier: MIT
#include "pictures/BitmapReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "BitmapFixtures.h"
#include "TestSupport.h"
#include "pictures/Picture.h"
#include "platform/Exceptions.h"

namespace gq {
namespace {

using test::Bytes;
using test::DibFields;
using test::Put16;
using test::Put32;

// An uncompressed 8-bit bitmap; rows given top first.
std::vector<std::uint8_t> Bmp8(const std::vector<std::vector<std::uint8_t>>& rows, bool top_down,
                               const std::vector<Rgb>& palette) {
  const std::uint32_t w = static_cast<std::uint32_t>(rows[0].size());
  const std::uint32_t h = static_cast<std::uint32_t>(rows.size());
  const std::uint32_t stride = (w + 3) / 4 * 4;
  const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
  std::vector<std::uint8_t> b(offset + stride * h);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, w);
  Put32(b, 22, top_down ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(h)) : h);
  Put16(b, 26, 1);
  Put16(b, 28, 8);
  Put32(b, 46, static_cast<std::uint32_t>(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    b[54 + 4 * i] = palette[i].b;
    b[55 + 4 * i] = palette[i].g;
    b[56 + 4 * i] = palette[i].r;
  }
  for (std::uint32_t s = 0; s < h; ++s) {
    const auto& row = rows[top_down ? s : h - 1 - s];
    std::copy(row.begin(), row.end(), b.begin() + offset + s * stride);
  }
  return b;
}

std::vector<Rgb> Grays() {
  std::vector<Rgb> p;
  for (int i = 0; i < 256; ++i) p.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
  return p;
}

std::vector<std::vector<std::uint8_t>> GrayRows(const Bitmap& bmp) {
  std::vector<std::vector<std::uint8_t>> rows(bmp.Height(), std::vector<std::uint8_t>(bmp.Width()));
  for (int y = 0; y < bmp.Height(); ++y) bmp.GrayRow(y, rows[y].data());
  return rows;
}

Bitmap Read(const std::vector<std::uint8_t>& bytes) {
  MemorySource src(bytes);
  return ReadBitmap(src);
}

const std::vector<std::vector<std::uint8_t>> kRows = {{0, 128, 255}, {64, 200, 32}};

TEST(BitmapReader, BottomUpAndTopDownGiveTheSameRows) {
  EXPECT_EQ(GrayRows(Read(Bmp8(kRows, false, Grays()))), kRows);
  EXPECT_EQ(GrayRows(Read(Bmp8(kRows, true, Grays()))), kRows);
  EXPECT_TRUE(Read(Bmp8(kRows, false, Grays())).IsGray());
}

TEST(BitmapReader, GrayValueIsThePaletteBrightness) {
  std::vector<Rgb> inverted;
  for (int i = 0; i < 256; ++i) {
    auto v = static_cast<std::uint8_t>(255 - i);
    inverted.push_back({v, v, v});
  }
  auto rows = GrayRows(Read(Bmp8(kRows, false, inverted)));
  EXPECT_EQ(rows[0], (std::vector<std::uint8_t>{255, 127, 0}));
  // A short coloured palette: index 1 is pure red, indices beyond are black.
  auto small = GrayRows(Read(Bmp8({{0, 1, 2}}, false, {{255, 255, 255}, {255, 0, 0}})));
  EXPECT_EQ(small[0], (std::vector<std::uint8_t>{255, 76, 0}));
}

TEST(BitmapReader, EmptyFileIsAnEmptyPicture) {
  Bitmap bmp = Read({});
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_EQ(bmp.Height(), 0);
}

TEST(BitmapReader, PixelDataCutShortReadsAsBlack) {
  auto bytes = Bmp8({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, false, Grays());
  bytes.resize(bytes.size() - 6);  // the last stored row and a half: the top of the picture
  auto rows = GrayRows(Read(bytes));
  EXPECT_EQ(rows[0], (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(rows[1], (std::vector<std::uint8_t>{40, 50, 0}));
  EXPECT_EQ(rows[2], (std::vector<std::uint8_t>{70, 80, 90}));
}

std::string ErrorOf(const std::vector<std::uint8_t>& bytes) {
  try {
    Read(bytes);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(BitmapReader, BadFilesAreRefusedWithTheirMessage) {
  const auto good = Bmp8(kRows, false, Grays());
  auto patched = [&](std::size_t at, std::uint32_t v, bool wide = true) {
    auto b = good;
    if (wide) {
      Put32(b, at, v);
    } else {
      Put16(b, at, v);
    }
    return b;
  };
  auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good.begin(), good.begin() + n);
  };
  EXPECT_EQ(ErrorOf(patched(0, 0x4D42 ^ 0x0101, false)), "Bitmap ist ungültig");
  EXPECT_EQ(ErrorOf(cut(10)), "Stream-Lesefehler");
  EXPECT_EQ(ErrorOf(cut(40)), "Stream-Lesefehler");
  EXPECT_EQ(ErrorOf(cut(54 + 100)), "Stream-Lesefehler");  // colour table cut short
  EXPECT_EQ(ErrorOf(patched(18, 0)), "Bitmap ist ungültig");
  EXPECT_EQ(ErrorOf(patched(18, 0x80000000u)), "Bitmap ist ungültig");
  EXPECT_EQ(ErrorOf(patched(22, 0)), "Bitmap ist ungültig");
  EXPECT_EQ(ErrorOf(patched(26, 2, false)), "Bitmap ist ungültig");  // planes
  EXPECT_EQ(ErrorOf(patched(46, 257)), "Bitmap ist ungültig");       // colours used
  // More than 2^28 pixels, refused before anything is allocated.
  auto huge = patched(18, 1 << 15);
  Put32(huge, 22, (1 << 13) + 1);
  EXPECT_EQ(ErrorOf(huge), "Bitmap ist ungültig");
  auto widest = patched(18, 0x7FFFFFFF);
  Put32(widest, 22, 0x7FFFFFFF);
  EXPECT_EQ(ErrorOf(widest), "Bitmap ist ungültig");
}

TEST(Picture, KindIsChosenByExtension) {
  test::TempDir dir;
  const auto good = Bmp8(kRows, true, Grays());
  test::WriteFile(dir / "a.BMP", std::string(good.begin(), good.end()));
  Picture pic;
  pic.LoadFromFile(dir / "a.BMP");
  EXPECT_EQ(pic.GetGraphic().AsBitmap()->Width(), 3);
  try {
    pic.LoadFromFile(dir / "a.xyz");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unbekannte Bilddateierweiterung (.xyz)");
  }
  try {
    pic.LoadFromFile(dir / "missing.bmp");
    FAIL();
  } catch (const EFOpenError& e) {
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

const std::vector<Rgb> kPal = {{10, 20, 30}, {200, 100, 50}, {0, 0, 255}, {255, 255, 255}};
constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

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

struct DepthCase {
  const char* name;
  DibFields fields;
  Bitmap::Format format;
  RgbRows expected;  // top row first
};

TEST(BitmapReader, EveryDepthAndHeaderGivesTheColoursShown) {
  const Rows indices = {{1, 0, 1}, {3, 2, 0}};
  const RgbRows by_palette = {{kPal[1], kPal[0], kPal[1]}, {kPal[3], kPal[2], kPal[0]}};
  const RgbRows two_colours = {{kPal[1], kPal[0], kPal[1]}, {kPal[1], kPal[0], kPal[0]}};
  const Rows rgb = {{0xFF0000, 0x00FF00, 0x102030}, {0x0000FF, 0xFFFFFF, 0x000000}};
  const RgbRows rgb_shown = {{{255, 0, 0}, {0, 255, 0}, {16, 32, 48}},
                             {{0, 0, 255}, kWhite, kBlack}};
  const std::vector<std::uint32_t> rgb32_masks = {0xFF0000, 0xFF00, 0xFF};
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap bmp = Read(test::BmpFile(c.fields));
    EXPECT_EQ(bmp.PixelFormat(), c.format);
    EXPECT_EQ(RgbRowsOf(bmp), c.expected);
  }
}

TEST(BitmapReader, PaletteShorterLongerOrCutByThePixelOffset) {
  // Two entries for 4 bits: indices beyond them read as black.
  auto short_pal = Fields(40, 4, {{0, 1, 9, 15}}, false, 0, {}, {kPal[1], kPal[2]});
  EXPECT_EQ(RgbRowsOf(Read(test::BmpFile(short_pal))),
            (RgbRows{{kPal[1], kPal[2], kBlack, kBlack}}));

  // Four entries for 1 bit: the pixels start after all four.
  auto long_pal = Fields(40, 1, {{1, 0}}, false, 0, {}, kPal);
  const Bitmap bmp = Read(test::BmpFile(long_pal));
  EXPECT_EQ(RgbRowsOf(bmp), (RgbRows{{kPal[1], kPal[0]}}));
  EXPECT_EQ(bmp.Colors()[3], kPal[3]);

  // 256 entries implied, but the pixel data begins after two of them.
  auto cut = Fields(40, 8, {{0, 1, 2, 3}}, false, 0, {}, {kPal[0], kPal[1]});
  cut.colors_used = 0;
  EXPECT_EQ(RgbRowsOf(Read(test::BmpFile(cut))), (RgbRows{{kPal[0], kPal[1], kBlack, kBlack}}));

  // A deeper picture uses no palette, however long its count.
  auto deep = Fields(40, 24, {{0x102030}});
  deep.colors_used = 300;
  EXPECT_EQ(RgbRowsOf(Read(test::BmpFile(deep))), (RgbRows{{{16, 32, 48}}}));

  // Pixel data further on than the colour table ends.
  EXPECT_EQ(RgbRowsOf(Read(test::BmpFile(short_pal, 200))),
            (RgbRows{{kPal[1], kPal[2], kBlack, kBlack}}));
}

TEST(BitmapReader, DeepPixelDataCutShortReadsAsBlack) {
  auto bytes = test::BmpFile(Fields(40, 24, {{0xFFFFFF}, {0xFFFFFF}, {0xFFFFFF}}));
  bytes.resize(bytes.size() - 4 - 2);  // the top row and the red of the middle one
  EXPECT_EQ(RgbRowsOf(Read(bytes)), (RgbRows{{kBlack}, {{0, 255, 255}}, {kWhite}}));
}

struct RleCase {
  const char* name;
  std::uint32_t compression;
  Bytes stream;
  std::vector<std::vector<std::uint8_t>> expected;  // indices, top row first
};

TEST(BitmapReader, RleRunsDeltasAndClipping) {
  std::vector<Rgb> palette;
  for (int i = 0; i < 16; ++i) palette.push_back({std::uint8_t(10 + i), 0, 0});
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
    s.bits = c.compression == 1 ? 8 : 4;
    s.compression = c.compression;
    s.palette = palette;
    s.pixels = c.stream;
    const Bitmap bmp = Read(test::BmpFile(s));
    ASSERT_EQ(bmp.PixelFormat(), Bitmap::Format::Indexed8);
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < bmp.Height(); ++y) {
      rows.emplace_back(bmp.ScanLine(y), bmp.ScanLine(y) + bmp.Width());
    }
    EXPECT_EQ(rows, c.expected);
  }
}

TEST(BitmapReader, VariantsWeDoNotReadAreRefused) {
  const Rows two = {{1, 0}, {0, 1}};
  auto with = [&](DibFields s, auto change) {
    change(s);
    return test::BmpFile(s);
  };
  const DibFields base = Fields(40, 8, two, false, 0, {}, kPal);
  const DibFields deep = Fields(40, 32, two);
  const DibFields huge_os2 = [] {
    DibFields s;
    s.header_size = 12;
    s.width = s.height = 65535;  // beyond the pixel cap
    s.bits = 1;
    return s;
  }();
  auto cut_at = [](Bytes b, std::size_t n) {
    b.resize(n);
    return b;
  };
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"header of 20 bytes", with(base, [](DibFields& s) { s.header_size = 20; }),
       "Bitmap ist ungültig"},
      {"header of 128 bytes", with(base, [](DibFields& s) { s.header_size = 128; }),
       "Bitmap ist ungültig"},
      {"0 bits", with(base, [](DibFields& s) { s.bits = 0; }), "Bitmap ist ungültig"},
      {"3 bits", with(base, [](DibFields& s) { s.bits = 3; }), "Bitmap ist ungültig"},
      {"64 bits", with(deep, [](DibFields& s) { s.bits = 64; }), "Bitmap ist ungültig"},
      {"JPEG inside", with(deep, [](DibFields& s) { s.compression = 4; }), "Bitmap ist ungültig"},
      {"PNG inside", with(deep, [](DibFields& s) { s.compression = 5; }), "Bitmap ist ungültig"},
      {"compression 7", with(base, [](DibFields& s) { s.compression = 7; }), "Bitmap ist ungültig"},
      {"bit fields at 8 bits", with(base, [](DibFields& s) { s.compression = 3; }),
       "Bitmap ist ungültig"},
      {"bit fields at 24 bits",
       with(Fields(40, 24, two),
            [](DibFields& s) {
              s.compression = 3, s.masks = {1, 2, 4};
            }),
       "Bitmap ist ungültig"},
      {"OS/2 Huffman", with(Fields(64, 1, two, false, 3, {}, kPal), [](DibFields&) {}),
       "Bitmap ist ungültig"},
      {"OS/2 RLE24", with(Fields(64, 24, two, false, 4), [](DibFields&) {}), "Bitmap ist ungültig"},
      {"RLE8 at 4 bits", with(Fields(40, 4, two, false, 1, {}, kPal), [](DibFields&) {}),
       "Bitmap ist ungültig"},
      {"RLE4 at 8 bits", with(base, [](DibFields& s) { s.compression = 2; }),
       "Bitmap ist ungültig"},
      {"RLE top-down", with(base, [](DibFields& s) { s.compression = 1, s.height = -2; }),
       "Bitmap ist ungültig"},
      {"pixels inside the headers", test::BmpFile(base, 50), "Bitmap ist ungültig"},
      {"OS/2 1.x beyond the pixel cap", test::BmpFile(huge_os2), "Bitmap ist ungültig"},
      {"cut inside the info header", cut_at(test::BmpFile(Fields(124, 24, two)), 14 + 100),
       "Stream-Lesefehler"},
      {"cut inside the masks", cut_at(test::BmpFile(Fields(40, 32, two, false, 3, {1, 2, 4})), 60),
       "Stream-Lesefehler"},
      {"cut inside a 3-byte colour table",
       cut_at(test::BmpFile(Fields(12, 8, two, false, 0, {}, kPal)), 30), "Stream-Lesefehler"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.file), c.message);
  }
}

}  // namespace
}  // namespace gq
