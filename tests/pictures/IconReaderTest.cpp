// SPDX-License-Identifier: MIT
#include "pictures/IconReader.h"

#include <gtest/gtest.h>

#include "pictures/Picture.h"
#include "pictures/PngReader.h"
#include "pictures/Reduced.h"
#include "pictures/Resample.h"
#include "platform/Exceptions.h"
#include "support/BitmapFixtures.h"
#include "support/CostlyPictures.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::Bytes;
using test::DibFields;
using test::Put16;
using test::Put32;
using Rows = std::vector<std::vector<std::uint32_t>>;
using RgbRows = std::vector<std::vector<Rgb>>;

// The colour the reader is expected to show for pixels the AND mask or an alpha of 0 makes
// transparent.
constexpr Rgb kWhite{255, 255, 255};
// Four clearly different colours, so each palette index used by the 1-, 4- and 8-bit images below
// can be told apart in the rows read back.
const std::vector<Rgb> kPal = {{10, 20, 30}, {200, 100, 50}, {0, 0, 255}, {0, 0, 0}};

// One image of an icon: its DIB with the colour rows and the AND mask (1 is
// transparent), and the size the directory gives.
struct IconImage {
  std::uint8_t dir_width = 0, dir_height = 0;  // 0 stands for 256
  // Written into the directory entry's bit-count field; the DIB carries its own depth.
  std::uint16_t dir_bits = 0;
  // The DIB, header and pixels, placed after the directory by IconFile.
  Bytes data;
};

// Builds the DIB with a stored height of twice the colour rows, because an icon's DIB counts the
// colour rows and the 1-bit AND mask rows together; a 2 x 2 picture is stored as 2 wide and 4
// high. colours must have at least one row.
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
  // The directory's sizes are cut to a byte, so a width of 256 is written as 0, the directory's
  // value for 256.
  return {static_cast<std::uint8_t>(s.width), static_cast<std::uint8_t>(colours.size()),
          static_cast<std::uint16_t>(bits), test::Dib(s)};
}

// Lays out a 6-byte header and one 16-byte entry per image, then the images in order. With one
// image, its DIB starts at 6 + 16 = 22, the offset BrokenIconsAreRefused patches from.
Bytes IconFile(const std::vector<IconImage>& images) {
  Bytes b(6 + 16 * images.size());
  // Bytes 0 and 1 stay 0 (reserved); 1 at offset 2 is the icon type, and the count follows at 4.
  Put16(b, 2, 1);
  Put16(b, 4, static_cast<std::uint32_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::size_t e = 6 + 16 * i;
    b[e] = images[i].dir_width;
    b[e + 1] = images[i].dir_height;
    Put16(b, e + 4, 1);
    Put16(b, e + 6, images[i].dir_bits);
    Put32(b, e + 8, static_cast<std::uint32_t>(images[i].data.size()));
    // Taken before the insert, so it is the offset where this image's bytes begin.
    Put32(b, e + 12, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), images[i].data.begin(), images[i].data.end());
  }
  return b;
}

Bitmap Read(const Bytes& bytes) {
  MemorySource src(bytes);
  return ReadIcon(src);
}

// The message of any Exception the read raises, or "" when the icon reads; the bitmap itself is
// dropped.
std::string ErrorOf(const Bytes& bytes) {
  try {
    Read(bytes);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// Splits each row that RgbRow gives, three bytes a pixel, into Rgb values, row 0 first.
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

// Masks of all 0, so every pixel is opaque.
const Rows kOpaque2 = {{0, 0}, {0, 0}};
const Rows kOpaque3 = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

TEST(IconReader, ReadsTheLargestImageTheDeeperOfTwoThatSize) {
  const IconImage small = Image(4, {{1, 2}, {2, 1}}, kOpaque2, kPal);
  const IconImage large8 = Image(8, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, kOpaque3, kPal);
  const IconImage large24 =
      Image(24, {{0x010203, 0x040506, 0x070809}, {0, 0, 0}, {0xFFFFFF, 0, 0x102030}}, kOpaque3);
  // The two 3 x 3 entries beat the 2 x 2 ones, and of those the 24-bit one is read: row 0 holds
  // its colours, not palette entry 1.
  const Bitmap bmp = Read(IconFile({small, large8, large24, small}));
  ASSERT_EQ(bmp.Width(), 3);
  ASSERT_EQ(bmp.Height(), 3);
  EXPECT_EQ(RgbRowsOf(bmp)[0], (std::vector<Rgb>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  EXPECT_EQ(RgbRowsOf(bmp)[2], (std::vector<Rgb>{kWhite, {0, 0, 0}, {16, 32, 48}}));
  // The directory's 0 means 256 pixels: that entry wins over a 3 x 3 one.
  IconImage claims_256 = small;
  // Only the directory says 256; the DIB read is still 2 x 2, so the width comes from the DIB.
  claims_256.dir_width = claims_256.dir_height = 0;
  EXPECT_EQ(Read(IconFile({large24, claims_256})).Width(), 2);
}

TEST(IconReader, TheAndMaskShowsTransparentPixelsWhite) {
  const Rows colours = {{1, 2}, {0, 1}};
  const Bitmap opaque = Read(IconFile({Image(4, colours, kOpaque2, kPal)}));
  EXPECT_EQ(opaque.PixelFormat(), Bitmap::Format::Indexed8);  // keeps its palette form
  EXPECT_EQ(RgbRowsOf(opaque), (RgbRows{{kPal[1], kPal[2]}, {kPal[0], kPal[1]}}));

  // Mask bits set at (1, 0) and (0, 1) turn those pixels white, and the result leaves the palette
  // form.
  const Bitmap masked = Read(IconFile({Image(4, colours, {{0, 1}, {1, 0}}, kPal)}));
  EXPECT_EQ(masked.PixelFormat(), Bitmap::Format::Rgb24);
  EXPECT_EQ(RgbRowsOf(masked), (RgbRows{{kPal[1], kWhite}, {kWhite, kPal[1]}}));
}

TEST(IconReader, AlphaOfDeepImagesBlendsOverWhite) {
  // Black at alpha 255, 128 and 0; the AND mask is ignored where alpha is given.
  const Bitmap alpha =
      Read(IconFile({Image(32, {{0xFF000000, 0x80000000, 0x00000000}}, {{1, 0, 0}})}));
  // 128 over white gives 255 * (255 - 128) / 255 = 127; alpha 255 keeps black although its mask
  // bit is 1.
  EXPECT_EQ(RgbRowsOf(alpha), (RgbRows{{{0, 0, 0}, {127, 127, 127}, kWhite}}));
  // No alpha at all: the AND mask decides.
  const Bitmap mask = Read(IconFile({Image(32, {{0x102030, 0x102030}}, {{1, 0}})}));
  EXPECT_EQ(RgbRowsOf(mask), (RgbRows{{kWhite, {16, 32, 48}}}));
}

TEST(IconReader, AnImageCutShortReadsPartly) {
  // The stated size runs past the file: the AND mask is missing and reads opaque.
  Bytes file = IconFile({Image(24, {{0x112233}, {0x445566}}, {{1}, {1}})});
  // One-bit mask rows of a 1-wide picture are padded to 4 bytes, so dropping 8 bytes removes
  // exactly the two mask rows that would have made both pixels white.
  file.resize(file.size() - 8);
  EXPECT_EQ(RgbRowsOf(Read(file)), (RgbRows{{{0x11, 0x22, 0x33}}, {{0x44, 0x55, 0x66}}}));
}

TEST(IconReader, BrokenIconsAreRefused) {
  const Bytes good = IconFile({Image(4, {{1, 2}, {2, 1}}, kOpaque2, kPal)});
  // Copies the good file and writes v at offset at, 32 bits wide when wide is set, else 16.
  auto patched = [&](std::size_t at, std::uint32_t v, bool wide) {
    Bytes b = good;
    wide ? Put32(b, at, v) : Put16(b, at, v);
    return b;
  };
  // The offset of the only image's DIB; in its header 8 is the height, 14 the bit count and 16 the
  // compression.
  const std::size_t dib = 6 + 16;
  IconImage png;
  // A PNG signature and a first chunk length with nothing after them.
  png.data = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  IconImage rle = Image(8, {{1, 1}}, {{0, 0}}, kPal);
  // Sets the DIB's compression field to 1, RLE with 8 bits.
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

// Rows of w x h pixels whose values run through `values` in a pattern that
// changes along both sides.
Rows Pattern(std::int32_t w, std::int32_t h, const std::vector<std::uint32_t>& values) {
  // Value index is (7x + 3y + x / 5) modulo the count; at x = 5, y = 1 with four values that is 39
  // % 4 = 3.
  Rows rows(static_cast<std::size_t>(h));
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x)
      rows[y].push_back(values[(x * 7 + y * 3 + x / 5) % values.size()]);
  }
  return rows;
}

TEST(IconReader, ReadStraightToTheRunsSizeAsWholeAndResampled) {
  std::vector<Rgb> grays;
  for (int i = 0; i < 256; ++i)
    grays.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
  // none leaves every pixel opaque; holes makes every third value of the pattern transparent.
  const Rows none = Pattern(37, 23, {0}), holes = Pattern(37, 23, {0, 0, 1});
  // Alphas of 255, 128, 0, 254 and 1, so full, blended and transparent pixels all occur.
  const std::vector<std::uint32_t> alphas = {0xFF102030, 0x80FF0000, 0x00000000, 0xFE00FF00,
                                             0x01FFFFFF};
  // Drops the given number of bytes from the file's end.
  const auto cut = [](Bytes file, std::size_t bytes) {
    file.resize(file.size() - bytes);
    return file;
  };
  // The mask rows of this 37-wide picture take 8 bytes each and its 24-bit rows 112, which the cut
  // sizes below count in.
  const Bytes deep = IconFile({Image(24, Pattern(37, 23, {0x102030, 0xFFEEDD, 0}), holes)});
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"4 bits, opaque", IconFile({Image(4, Pattern(37, 23, {0, 1, 2, 3}), none, kPal)})},
      {"4 bits, masked", IconFile({Image(4, Pattern(37, 23, {0, 1, 2, 3}), holes, kPal)})},
      {"8 bits of gray, opaque", IconFile({Image(8, Pattern(37, 23, {0, 90, 255}), none, grays)})},
      {"8 bits of gray, masked", IconFile({Image(8, Pattern(37, 23, {0, 90, 255}), holes, grays)})},
      {"32 bits, alpha", IconFile({Image(32, Pattern(37, 23, alphas), holes)})},
      {"32 bits, alpha all 255",
       IconFile({Image(32, Pattern(37, 23, {0xFF102030, 0xFFFFFFFF}), holes)})},
      {"32 bits, no alpha: the mask",
       IconFile({Image(32, Pattern(37, 23, {0x102030, 0xFF}), holes)})},
      {"32 bits, alpha, cut inside a pixel",
       cut(IconFile({Image(32, Pattern(37, 23, alphas), holes)}), 23 * 8 + 37 * 4 * 5 + 2)},
      {"24 bits, the mask cut", cut(deep, 8 * 7 + 3)},
      {"24 bits, the pixels cut", cut(deep, 23 * 8 + 112 * 4 + 5)},
      // Rows wider than the part the reducer takes at a time.
      {"1 bit, masked, wide",
       IconFile({Image(1, Pattern(70001, 3, {0, 1, 1}), Pattern(70001, 3, {0, 0, 0, 1}), kPal)})},
      {"32 bits, wide, cut", test::CutIcon(100000, 2, 4062)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource whole_source(c.file);
    const std::unique_ptr<Graphic> whole = ReadIconGraphic(whole_source);
    const std::shared_ptr<const Bitmap> gray = whole->AsBitmap(), shown = whole->Display();
    const PixelSize size{gray->Width(), gray->Height()};
    // Each wish is fitted to the picture's size; only those that shrink it are checked, both in
    // gray and in colour.
    for (const ScaleWish base : {ScaleWish{1, {}}, ScaleWish{5, {}}, ScaleWish{{}, 7},
                                 ScaleWish{{}, 2}, ScaleWish{36, 22}}) {
      for (bool colour : {false, true}) {
        ScaleWish wish = base;
        wish.colour = colour;
        const PixelSize to = FitSize(size, wish);
        // Read whole, as there is nothing to reduce; or grown.
        if (to == size || to.width > size.width || to.height > size.height) continue;
        SCOPED_TRACE(testing::Message() << to.width << " x " << to.height << " colour " << colour);
        MemorySource source(c.file);
        const std::unique_ptr<Graphic> read = ReadIconGraphic(source, wish);
        const std::shared_ptr<const ReducedPicture> r = read->Reduced(to);
        ASSERT_NE(r, nullptr);
        // The graphic read for a wish still reports the picture's whole size and the same
        // warnings.
        EXPECT_EQ(read->Size(), size);
        EXPECT_EQ(read->Warnings(), whole->Warnings());
        std::vector<std::uint8_t> row(static_cast<std::size_t>(size.width) * 3);
        // The reduced gray must equal, byte for byte, what Resample makes of the whole reading's
        // gray rows, one channel a pixel.
        EXPECT_TRUE(r->gray == Resample(size, to, 1, [&](std::int32_t y) {
                      gray->GrayRow(y, row.data());
                      return row.data();
                    }));
        // Colours are kept exactly when the picture shown is not gray, and only when colour is
        // wished are they filled in.
        EXPECT_EQ(r->has_colours, !shown->IsGray());
        if (colour && !shown->IsGray()) {
          EXPECT_TRUE(r->rgb == Resample(size, to, 3, [&](std::int32_t y) {
                        shown->RgbRow(y, row.data());
                        return row.data();
                      }));
        } else {
          EXPECT_TRUE(r->rgb.empty());
        }
      }
    }
  }
}

TEST(IconReader, TheLargestEntryIsReadPngOrBitmap) {
  // A PNG entry of 32 x 32 beside a bitmap one of 2 x 1, in either order.
  const std::string png_file =
      test::ReadFile(std::string(GQ_TEST_DATA) + "/pngsuite/png/basn2c08.png");
  // The directory claims 32 x 32 at 32 bits; the entry's bytes are the whole PNG file.
  IconImage png{32, 32, 32, Bytes(png_file.begin(), png_file.end())};
  const IconImage small = Image(24, {{0x102030, 0x405060}}, {{0, 0}});
  MemorySource png_source(png.data);
  const Bitmap expected = ReadPng(png_source);
  // The PNG entry wins whichever order the entries are in, and reads as ReadPng reads the same
  // bytes.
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
  // The stub cannot be decoded, so the larger of the two bitmap entries, the 3 x 1 one, is read
  // instead of the 2 x 1.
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
  // Looked up as ICO in capitals, while the graphic loaded below reports its kind as ico.
  const GraphicKind* kind = GraphicKinds::Instance().Find("ICO");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->description, "Symbole");
  test::TempDir dir;
  const Bytes icon = IconFile({Image(24, {{0x000000, 0xFFFFFF}}, {{0, 0}})});
  test::WriteFile(dir / "a.ico", std::string(icon.begin(), icon.end()));
  Picture pic;
  // Loaded through Picture from a file on disk, so the kind comes from the registry and not from a
  // direct ReadIcon call.
  pic.LoadFromFile(dir / "a.ico");
  EXPECT_EQ(pic.GetGraphic().Kind(), "ico");
  const auto bmp = pic.GetGraphic().AsBitmap();
  std::uint8_t gray[2];
  bmp->GrayRow(0, gray);
  // Black and white opaque pixels read as the two ends of the gray range.
  EXPECT_EQ(gray[0], 0);
  EXPECT_EQ(gray[1], 255);
}

}  // namespace
}  // namespace gq
