// SPDX-License-Identifier: MIT
#include "pictures/IconReader.h"

#include <gtest/gtest.h>

#include "pictures/Picture.h"
#include "pictures/PngReader.h"
#include "platform/Exceptions.h"
#include "support/BitmapFixtures.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::Bytes;
using test::DibFields;
using test::Put16;
using test::Put32;
using Rows = std::vector<std::vector<std::uint32_t>>;
using RgbRows = std::vector<std::vector<Rgb>>;

constexpr Rgb kWhite{255, 255, 255};
const std::vector<Rgb> kPal = {{10, 20, 30}, {200, 100, 50}, {0, 0, 255}, {0, 0, 0}};

// One image of an icon: its DIB with the colour rows and the AND mask (1 is
// transparent), and the size the directory gives.
struct IconImage {
  std::uint8_t dir_width = 0, dir_height = 0;  // 0 stands for 256
  std::uint16_t dir_bits = 0;
  Bytes data;
};

IconImage Image(std::uint32_t bits, const Rows& colours, const Rows& mask,
                std::vector<Rgb> palette = {}) {
  DibFields s;
  s.width = static_cast<std::int32_t>(colours[0].size());
  s.height = 2 * static_cast<std::int32_t>(colours.size());
  s.bits = bits;
  s.palette = std::move(palette);
  s.pixels = test::PackRows(bits, colours);
  const Bytes and_mask = test::PackRows(1, mask);
  s.pixels.insert(s.pixels.end(), and_mask.begin(), and_mask.end());
  return {static_cast<std::uint8_t>(s.width), static_cast<std::uint8_t>(colours.size()),
          static_cast<std::uint16_t>(bits), test::Dib(s)};
}

Bytes IconFile(const std::vector<IconImage>& images) {
  Bytes b(6 + 16 * images.size());
  Put16(b, 2, 1);
  Put16(b, 4, static_cast<std::uint32_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::size_t e = 6 + 16 * i;
    b[e] = images[i].dir_width;
    b[e + 1] = images[i].dir_height;
    Put16(b, e + 4, 1);
    Put16(b, e + 6, images[i].dir_bits);
    Put32(b, e + 8, static_cast<std::uint32_t>(images[i].data.size()));
    Put32(b, e + 12, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), images[i].data.begin(), images[i].data.end());
  }
  return b;
}

Bitmap Read(const Bytes& bytes) {
  MemorySource src(bytes);
  return ReadIcon(src);
}

std::string ErrorOf(const Bytes& bytes) {
  try {
    Read(bytes);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

RgbRows RgbRowsOf(const Bitmap& bmp) {
  RgbRows rows(bmp.Height());
  std::vector<std::uint8_t> row(3 * bmp.Width());
  for (int y = 0; y < bmp.Height(); ++y) {
    bmp.RgbRow(y, row.data());
    for (int x = 0; x < bmp.Width(); ++x) {
      rows[y].push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
  }
  return rows;
}

const Rows kOpaque2 = {{0, 0}, {0, 0}};
const Rows kOpaque3 = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

TEST(IconReader, ReadsTheLargestImageTheDeeperOfTwoThatSize) {
  const IconImage small = Image(4, {{1, 2}, {2, 1}}, kOpaque2, kPal);
  const IconImage large8 = Image(8, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, kOpaque3, kPal);
  const IconImage large24 =
      Image(24, {{0x010203, 0x040506, 0x070809}, {0, 0, 0}, {0xFFFFFF, 0, 0x102030}}, kOpaque3);
  const Bitmap bmp = Read(IconFile({small, large8, large24, small}));
  ASSERT_EQ(bmp.Width(), 3);
  ASSERT_EQ(bmp.Height(), 3);
  EXPECT_EQ(RgbRowsOf(bmp)[0], (std::vector<Rgb>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  EXPECT_EQ(RgbRowsOf(bmp)[2], (std::vector<Rgb>{kWhite, {0, 0, 0}, {16, 32, 48}}));
  // The directory's 0 means 256 pixels: that entry wins over a 3 x 3 one.
  IconImage claims_256 = small;
  claims_256.dir_width = claims_256.dir_height = 0;
  EXPECT_EQ(Read(IconFile({large24, claims_256})).Width(), 2);
}

TEST(IconReader, TheAndMaskShowsTransparentPixelsWhite) {
  const Rows colours = {{1, 2}, {0, 1}};
  const Bitmap opaque = Read(IconFile({Image(4, colours, kOpaque2, kPal)}));
  EXPECT_EQ(opaque.PixelFormat(), Bitmap::Format::Indexed8);  // keeps its palette form
  EXPECT_EQ(RgbRowsOf(opaque), (RgbRows{{kPal[1], kPal[2]}, {kPal[0], kPal[1]}}));

  const Bitmap masked = Read(IconFile({Image(4, colours, {{0, 1}, {1, 0}}, kPal)}));
  EXPECT_EQ(masked.PixelFormat(), Bitmap::Format::Rgb24);
  EXPECT_EQ(RgbRowsOf(masked), (RgbRows{{kPal[1], kWhite}, {kWhite, kPal[1]}}));
}

TEST(IconReader, AlphaOfDeepImagesBlendsOverWhite) {
  // Black at alpha 255, 128 and 0; the AND mask is ignored where alpha is given.
  const Bitmap alpha =
      Read(IconFile({Image(32, {{0xFF000000, 0x80000000, 0x00000000}}, {{1, 0, 0}})}));
  EXPECT_EQ(RgbRowsOf(alpha), (RgbRows{{{0, 0, 0}, {127, 127, 127}, kWhite}}));
  // No alpha at all: the AND mask decides.
  const Bitmap mask = Read(IconFile({Image(32, {{0x102030, 0x102030}}, {{1, 0}})}));
  EXPECT_EQ(RgbRowsOf(mask), (RgbRows{{kWhite, {16, 32, 48}}}));
}

TEST(IconReader, AnImageCutShortReadsPartly) {
  // The stated size runs past the file: the AND mask is missing and reads opaque.
  Bytes file = IconFile({Image(24, {{0x112233}, {0x445566}}, {{1}, {1}})});
  file.resize(file.size() - 8);
  EXPECT_EQ(RgbRowsOf(Read(file)), (RgbRows{{{0x11, 0x22, 0x33}}, {{0x44, 0x55, 0x66}}}));
}

TEST(IconReader, BrokenIconsAreRefused) {
  const Bytes good = IconFile({Image(4, {{1, 2}, {2, 1}}, kOpaque2, kPal)});
  auto patched = [&](std::size_t at, std::uint32_t v, bool wide) {
    Bytes b = good;
    wide ? Put32(b, at, v) : Put16(b, at, v);
    return b;
  };
  const std::size_t dib = 6 + 16;
  IconImage png;
  png.data = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  IconImage rle = Image(8, {{1, 1}}, {{0, 0}}, kPal);
  Put32(rle.data, 16, 1);
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"empty file", {}, "Symbol ist ungültig"},
      {"directory cut short", Bytes(good.begin(), good.begin() + 12), "Symbol ist ungültig"},
      {"reserved field set", patched(0, 1, false), "Symbol ist ungültig"},
      {"a cursor", patched(2, 2, false), "Symbol ist ungültig"},
      {"no images", patched(4, 0, false), "Symbol ist ungültig"},
      {"image beyond the file", patched(6 + 12, 5000, true), "Symbol ist ungültig"},
      {"image of 0 bytes", patched(6 + 8, 0, true), "Symbol ist ungültig"},
      {"unknown depth", patched(dib + 14, 3, false), "Symbol ist ungültig"},
      {"odd stored height", patched(dib + 8, 3, true), "Symbol ist ungültig"},
      {"cut inside the colour table", Bytes(good.begin(), good.begin() + dib + 44),
       "Symbol ist ungültig"},
      {"RLE image", IconFile({rle}), "Symbol ist ungültig"},
      {"PNG image", IconFile({png}), "Symbol ist ungültig: PNG-Symbole werden nicht gelesen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.file), c.message);
  }
}

TEST(IconReader, TheLargestEntryIsReadPngOrBitmap) {
  // A PNG entry of 32 x 32 beside a bitmap one of 2 x 1, in either order.
  const std::string png_file =
      test::ReadFile(std::string(GQ_TEST_DATA) + "/pngsuite/png/basn2c08.png");
  IconImage png{32, 32, 32, Bytes(png_file.begin(), png_file.end())};
  const IconImage small = Image(24, {{0x102030, 0x405060}}, {{0, 0}});
  MemorySource png_source(png.data);
  const Bitmap expected = ReadPng(png_source);
  for (const Bytes& file : {IconFile({small, png}), IconFile({png, small})}) {
    const Bitmap read = Read(file);
    ASSERT_EQ(read.Width(), 32);
    EXPECT_EQ(RgbRowsOf(read), RgbRowsOf(expected));
  }
  // A PNG entry whose header says 512 x 512 is larger than any bitmap one,
  // whatever the directory's 0 (256) says; the largest bitmap is read where
  // it cannot be read itself.
  IconImage stub{0, 0, 32, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                            'I',  'H', 'D', 'R', 0,    0,    2,    0,    0, 0, 2, 0}};
  const IconImage larger = Image(24, {{0x112233, 0x445566, 0x778899}}, {{0, 0, 0}});
  const Bitmap fallback = Read(IconFile({small, stub, larger}));
  EXPECT_EQ(RgbRowsOf(fallback),
            (RgbRows{{{0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, {0x77, 0x88, 0x99}}}));
  // A PNG entry smaller than a bitmap one leaves the bitmap: 40 x 30
  // pixels against 32 x 32.
  const Bitmap bitmap =
      Read(IconFile({png, Image(24, Rows(30, std::vector<std::uint32_t>(40, 0x203040)),
                                Rows(30, std::vector<std::uint32_t>(40, 0)))}));
  EXPECT_EQ(bitmap.Width(), 40);
  EXPECT_EQ(bitmap.Height(), 30);
}

TEST(IconReader, IsThePictureKindIco) {
  const GraphicKind* kind = GraphicKinds::Instance().Find("ICO");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->description, "Symbole");
  test::TempDir dir;
  const Bytes icon = IconFile({Image(24, {{0x000000, 0xFFFFFF}}, {{0, 0}})});
  test::WriteFile(dir / "a.ico", std::string(icon.begin(), icon.end()));
  Picture pic;
  pic.LoadFromFile(dir / "a.ico");
  EXPECT_EQ(pic.GetGraphic().Kind(), "ico");
  const auto bmp = pic.GetGraphic().AsBitmap();
  std::uint8_t gray[2];
  bmp->GrayRow(0, gray);
  EXPECT_EQ(gray[0], 0);
  EXPECT_EQ(gray[1], 255);
}

}  // namespace
}  // namespace gq
