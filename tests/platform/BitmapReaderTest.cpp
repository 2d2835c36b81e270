// SPDX-License-Identifier: MIT
#include "platform/BitmapReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/Picture.h"

namespace gq {
namespace {

// Writes the low 16 bits of v little-endian, low byte first, so 0x4D42 becomes 0x42 then 0x4D; any
// higher bits are dropped.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
// Writes v as four bytes, low byte first, matching the little-endian header fields; at + 4 must
// not pass the end of b.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// An uncompressed 8-bit bitmap; rows given top first.
std::vector<std::uint8_t> Bmp8(const std::vector<std::vector<std::uint8_t>>& rows, bool top_down,
                               const std::vector<Rgb>& palette) {
  // The rows must not be empty, and each must be as wide as the first, since the width and the
  // copies below rely on that.
  const std::uint32_t w = static_cast<std::uint32_t>(rows[0].size());
  const std::uint32_t h = static_cast<std::uint32_t>(rows.size());
  // Each stored row is padded to a multiple of four bytes: for w = 3, (3 + 3) / 4 * 4 = 4, leaving
  // one pad byte per row.
  const std::uint32_t stride = (w + 3) / 4 * 4;
  // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
  // palette entry; with 256 grays that is 54 + 1024 = 1078.
  const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
  // The vector starts zero-filled, so header fields not set below and all pad bytes read as zero.
  std::vector<std::uint8_t> b(offset + stride * h);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, w);
  // A negative height marks top-down storage; for h = 2 the stored value is 0xFFFFFFFE.
  Put32(b, 22, top_down ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(h)) : h);
  Put16(b, 26, 1);
  Put16(b, 28, 8);
  // The colours-used field is the palette's length; the bad-file test overwrites it with 257.
  Put32(b, 46, static_cast<std::uint32_t>(palette.size()));
  // Palette entries are stored blue, green, red, and the fourth byte of each stays zero.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    b[54 + 4 * i] = palette[i].b;
    b[55 + 4 * i] = palette[i].g;
    b[56 + 4 * i] = palette[i].r;
  }
  // s counts stored rows; bottom-up storage puts the picture's last row first, hence rows[h - 1 -
  // s].
  for (std::uint32_t s = 0; s < h; ++s) {
    const auto& row = rows[top_down ? s : h - 1 - s];
    std::copy(row.begin(), row.end(), b.begin() + offset + s * stride);
  }
  return b;
}

// Index i maps to (i, i, i), so with this palette each pixel reads back as its own index.
std::vector<Rgb> Grays() {
  std::vector<Rgb> p;
  for (int i = 0; i < 256; ++i) p.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
  return p;
}

// Reads the bitmap back through GrayRow, one Width()-sized buffer per row, for comparison with the
// rows it was built from.
std::vector<std::vector<std::uint8_t>> GrayRows(const Bitmap& bmp) {
  std::vector<std::vector<std::uint8_t>> rows(bmp.Height(), std::vector<std::uint8_t>(bmp.Width()));
  for (int y = 0; y < bmp.Height(); ++y) bmp.GrayRow(y, rows[y].data());
  return rows;
}

Bitmap Read(const std::vector<std::uint8_t>& bytes) {
  MemorySource src(bytes);
  return ReadBitmap(src);
}

// Three wide and two high: a stride of 4, so one pad byte per stored row.
const std::vector<std::vector<std::uint8_t>> kRows = {{0, 128, 255}, {64, 200, 32}};

TEST(BitmapReader, BottomUpAndTopDownGiveTheSameRows) {
  EXPECT_EQ(GrayRows(Read(Bmp8(kRows, false, Grays()))), kRows);
  EXPECT_EQ(GrayRows(Read(Bmp8(kRows, true, Grays()))), kRows);
  EXPECT_TRUE(Read(Bmp8(kRows, false, Grays())).IsGray());
}

// The gray value comes from the palette entry, not the index: with the inverted palette, index 0
// gives 255, 128 gives 127 and 255 gives 0.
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
  // Red alone gives 76 of 255, and index 2, past the end of the two-entry palette, reads as 0.
  EXPECT_EQ(small[0], (std::vector<std::uint8_t>{255, 76, 0}));
}

// Empty input is expected to give a 0 by 0 picture rather than an exception.
TEST(BitmapReader, EmptyFileIsAnEmptyPicture) {
  Bitmap bmp = Read({});
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_EQ(bmp.Height(), 0);
}

TEST(BitmapReader, PixelDataCutShortReadsAsBlack) {
  auto bytes = Bmp8({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, false, Grays());
  // The pixel data is 3 rows of 4 bytes. Removing 6 drops stored row 2 (the picture's row 0) and
  // the last two bytes of stored row 1, which are its 60 and its pad byte.
  bytes.resize(bytes.size() - 6);  // the last stored row and a half: the top of the picture
  auto rows = GrayRows(Read(bytes));
  EXPECT_EQ(rows[0], (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(rows[1], (std::vector<std::uint8_t>{40, 50, 0}));
  EXPECT_EQ(rows[2], (std::vector<std::uint8_t>{70, 80, 90}));
}

// Returns the message of the Exception that Read throws, or an empty string when it throws none.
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
  // Copies the good file and overwrites one field, 32 bits wide by default or 16 bits when wide is
  // false.
  auto patched = [&](std::size_t at, std::uint32_t v, bool wide = true) {
    auto b = good;
    if (wide) {
      Put32(b, at, v);
    } else {
      Put16(b, at, v);
    }
    return b;
  };
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
  // XOR with 0x0101 flips the lowest bit of both 'B' and 'M', so the signature no longer matches.
  EXPECT_EQ(ErrorOf(patched(0, 0x4D42 ^ 0x0101, false)), "Bitmap ist ungültig");
  // 10 bytes end inside the 14-byte file header, and 40 bytes end inside the 40-byte info header.
  EXPECT_EQ(ErrorOf(cut(10)), "Stream-Lesefehler");
  EXPECT_EQ(ErrorOf(cut(40)), "Stream-Lesefehler");
  // The 1024-byte colour table runs to byte 1078, so 154 bytes stop inside it.
  EXPECT_EQ(ErrorOf(cut(54 + 100)), "Stream-Lesefehler");  // colour table cut short
  EXPECT_EQ(ErrorOf(patched(18, 0)), "Bitmap ist ungültig");
  // Read as a signed width, 0x80000000 is negative.
  EXPECT_EQ(ErrorOf(patched(18, 0x80000000u)), "Bitmap ist ungültig");
  EXPECT_EQ(ErrorOf(patched(22, 0)), "Bitmap ist ungültig");
  EXPECT_EQ(ErrorOf(patched(26, 2, false)), "Bitmap ist ungültig");  // planes
  // An 8-bit index can address only 256 colours.
  EXPECT_EQ(ErrorOf(patched(46, 257)), "Bitmap ist ungültig");        // colours used
  // More than 2^28 pixels, refused before anything is allocated.
  auto huge = patched(18, 1 << 15);
  // 2^15 by 2^13 + 1 is 2^28 + 2^15 pixels, just over the limit.
  Put32(huge, 22, (1 << 13) + 1);
  EXPECT_EQ(ErrorOf(huge), "Bitmap ist ungültig");
  // Both sides at 0x7FFFFFFF give a product that overflows any 32-bit count.
  auto widest = patched(18, 0x7FFFFFFF);
  Put32(widest, 22, 0x7FFFFFFF);
  EXPECT_EQ(ErrorOf(widest), "Bitmap ist ungültig");
}

TEST(Picture, KindIsChosenByExtension) {
  test::TempDir dir;
  const auto good = Bmp8(kRows, true, Grays());
  test::WriteFile(dir / "a.BMP", std::string(good.begin(), good.end()));
  Picture pic;
  // The extension is matched without regard to case: ".BMP" loads as a bitmap.
  pic.LoadFromFile(dir / "a.BMP");
  EXPECT_EQ(pic.GetGraphic().AsBitmap()->Width(), 3);
  try {
    // Only the extension matters here: a.xyz was never written, and the refusal comes before any
    // open.
    pic.LoadFromFile(dir / "a.xyz");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unbekannte Bilddateierweiterung (.xyz)");
  }
  try {
    // The extension is known, but the open fails, so the error is an EFOpenError naming the path.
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

}  // namespace
}  // namespace gq
