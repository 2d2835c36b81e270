// SPDX-License-Identifier: MIT
#include "pictures/JpegReader.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/MetafileReader.h"
#include "pictures/Picture.h"
#include "platform/Exceptions.h"
#include "support/ProcessStats.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

const std::string kDir = std::string(GQ_TEST_DATA) + "/jpeg/";

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> Fixture(const std::string& name) {
  std::string bytes = test::ReadFile(kDir + name);
  if (bytes.empty() && name.find("empty") == std::string::npos) {
    ADD_FAILURE() << "missing or empty fixture " << name;
  }
  return Bytes(bytes);
}

// A binary PGM or PPM file as djpeg writes it; a PGM's values are spread to
// R = G = B when rgb is asked for.
struct Pnm {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

Pnm ReadPnm(const std::string& name, bool rgb) {
  const test::Pnm file = test::ReadPnm(kDir + name);
  Pnm pnm{file.width, file.height, {}};
  if (file.channels == 1 && rgb) {
    for (unsigned char v : file.data) pnm.pixels.insert(pnm.pixels.end(), {v, v, v});
  } else {
    pnm.pixels.assign(file.data.begin(), file.data.end());
  }
  return pnm;
}

std::vector<std::uint8_t> PixelsOf(const Bitmap& bmp) {
  std::vector<std::uint8_t> out;
  for (std::int32_t y = 0; y < bmp.Height(); ++y) {
    const std::uint8_t* row = bmp.ScanLine(y);
    out.insert(out.end(), row, row + bmp.Stride());
  }
  return out;
}

void ExpectSame(const Bitmap& bmp, const Pnm& ref, const std::string& what) {
  ASSERT_EQ(bmp.Width(), ref.width) << what;
  ASSERT_EQ(bmp.Height(), ref.height) << what;
  EXPECT_TRUE(PixelsOf(bmp) == ref.pixels) << what << " differs from djpeg's decoding";
}

Bitmap Gray(const std::vector<std::uint8_t>& bytes, const JpegLimits& limits = {}) {
  MemorySource source(bytes);
  return ReadJpegGray(source, limits);
}

Bitmap Color(const std::vector<std::uint8_t>& bytes, const JpegLimits& limits = {}) {
  MemorySource source(bytes);
  return ReadJpegRgb(source, limits);
}

// The message both decodings raise, or "" when both read the file.
std::string Refusal(const std::vector<std::uint8_t>& bytes, const JpegLimits& limits = {}) {
  std::string messages[2];
  for (int i = 0; i < 2; ++i) {
    try {
      i == 0 ? Gray(bytes, limits) : Color(bytes, limits);
    } catch (const EInvalidGraphic& e) {
      messages[i] = e.Message();
    }
  }
  EXPECT_EQ(messages[0], messages[1]);
  return messages[0];
}

// Decodable files: ours made by cjpeg, and the library's own test pictures.
const char* const kDecodable[] = {
    "testorig",         "testimgari",    "testimgint",
    "own-baseline",     "own-444",       "own-gray",
    "own-progressive",  "own-arith",     "own-arith-progressive",
    "own-restart",      "own-truncated", "own-truncated-progressive",
    "own-corrupt-data",
};

TEST(JpegReader, DecodesExactlyAsDjpeg) {
  for (const char* name : kDecodable) {
    SCOPED_TRACE(name);
    auto bytes = Fixture(std::string(name) + ".jpg");
    Bitmap gray = Gray(bytes);
    EXPECT_TRUE(gray.IsGray());
    ExpectSame(gray, ReadPnm(std::string(name) + ".gray.pgm", false), "grayscale");
    Bitmap color = Color(bytes);
    EXPECT_EQ(color.PixelFormat(), Bitmap::Format::Rgb24);
    ExpectSame(color, ReadPnm(std::string(name) + ".color.pnm", true), "colour");
  }
}

TEST(JpegReader, RefusesWhatLibjpegCannotDecodeWithItsReason) {
  for (const char* name : {"bad-not-jpeg", "bad-empty", "bad-no-image", "bad-zero-width",
                           "bad-precision", "bad-huffman"}) {
    SCOPED_TRACE(name);
    std::string reason = test::ReadFile(kDir + name + ".err");
    ASSERT_FALSE(reason.empty());
    if (reason.back() == '\n') reason.pop_back();
    EXPECT_EQ(Refusal(Fixture(std::string(name) + ".jpg")), "JPEG-Fehler: " + reason);
  }
  EXPECT_EQ(Refusal(Fixture("bad-not-jpeg.jpg")),
            "JPEG-Fehler: Not a JPEG file: starts with 0x42 0x4d");
}

// The offset of the first segment with this marker (the byte after 0xFF).
std::size_t Segment(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker) {
  std::size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    if (jpeg[i + 1] == marker) return i;
    i += 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  }
  ADD_FAILURE() << "no marker " << int(marker);
  return 0;
}

TEST(JpegReader, PixelCapIsCheckedRightAfterTheHeader) {
  auto bytes = Fixture("own-baseline.jpg");  // 67 x 45
  struct Case {
    std::uint16_t width, height;
    std::uint64_t cap;
    std::string refusal;
  } cases[] = {
      {67, 45, kMaxPixels, ""},
      {67, 45, 67 * 45, ""},
      {67, 45, 67 * 45 - 1, "JPEG-Fehler: Das Bild ist zu groß (67 × 45 Pixel)"},
      // Fits libjpeg's own limit but not ours; would need gigabytes.
      {65500, 65500, kMaxPixels, "JPEG-Fehler: Das Bild ist zu groß (65500 × 65500 Pixel)"},
      {16384, 16385, kMaxPixels, "JPEG-Fehler: Das Bild ist zu groß (16384 × 16385 Pixel)"},
  };
  const std::size_t sof = Segment(bytes, 0xC0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    auto patched = bytes;
    patched[sof + 5] = c.height >> 8;
    patched[sof + 6] = c.height & 0xFF;
    patched[sof + 7] = c.width >> 8;
    patched[sof + 8] = c.width & 0xFF;
    EXPECT_EQ(Refusal(patched, {c.cap, 1000}), c.refusal);
  }
}

TEST(JpegReader, LimitsTheCoefficientMemoryOfFilesOfSeveralScans) {
  // 1024 x 1024 in 4:2:0 needs 3 MiB of coefficients when it has several
  // scans; a baseline file of the same size needs none.
  struct Case {
    const char* file;
    std::uint8_t sof;
    std::string refusal;
  } cases[] = {
      {"own-progressive.jpg", 0xC2,
       "JPEG-Fehler: Das Bild braucht zu viel Speicher (1024 × 1024 Pixel in mehreren Scans)"},
      {"own-baseline.jpg", 0xC0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto bytes = Fixture(c.file);
    const std::size_t sof = Segment(bytes, c.sof);
    for (int k = 5; k <= 8; ++k) bytes[sof + k] = k % 2 ? 0x04 : 0x00;  // 1024 = 0x0400
    JpegLimits limits;
    limits.max_coefficient_bytes = 1 << 20;
    EXPECT_EQ(Refusal(bytes, limits), c.refusal);
  }
}

// A progressive file whose last scan is repeated: libjpeg only warns about
// such a progression and would decode every copy.
std::vector<std::uint8_t> WithRepeatedLastScan(int copies, int* scans) {
  auto bytes = Fixture("own-progressive.jpg");
  std::size_t last_sos = 0;
  *scans = 0;
  for (std::size_t i = Segment(bytes, 0xDA); i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
      last_sos = i;
      ++*scans;
    }
  }
  const std::size_t eoi = bytes.size() - 2;
  EXPECT_EQ(bytes[eoi], 0xFF);
  EXPECT_EQ(bytes[eoi + 1], 0xD9);
  std::vector<std::uint8_t> scan(bytes.begin() + last_sos, bytes.begin() + eoi);
  std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + eoi);
  for (int i = 0; i < copies; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  *scans += copies;
  return out;
}

TEST(JpegReader, LimitsTheNumberOfProgressiveScans) {
  int scans = 0;
  auto plain = WithRepeatedLastScan(0, &scans);
  ASSERT_GT(scans, 2);
  EXPECT_EQ(Refusal(plain, {kMaxPixels, scans}), "");
  EXPECT_EQ(Refusal(plain, {kMaxPixels, scans - 1}),
            "JPEG-Fehler: Die Datei hat mehr als " + std::to_string(scans - 1) + " Scans");

  auto many = WithRepeatedLastScan(1500, &scans);
  EXPECT_EQ(Refusal(many), "JPEG-Fehler: Die Datei hat mehr als 1000 Scans");
  // The same file within a higher limit decodes: it is the count that stops it.
  EXPECT_EQ(Refusal(many, {kMaxPixels, scans}), "");
}

// The scans times the pixels are counted before the first pass: a file of
// a hundred passes over a 16000 x 16000 picture (minutes of decoding, with
// 1.1 GB of coefficients and bitmap) is refused at its header.
TEST(JpegReader, BoundsTheWorkOfAllScansBeforeDecoding) {
  int scans = 0;
  const auto plain = WithRepeatedLastScan(0, &scans);
  const std::size_t sof = Segment(plain, 0xC2);
  const std::uint64_t pixels =
      std::uint64_t(plain[sof + 5] << 8 | plain[sof + 6]) * (plain[sof + 7] << 8 | plain[sof + 8]);
  JpegLimits limits;
  limits.max_scan_pixels = pixels * scans;
  EXPECT_EQ(Refusal(plain, limits), "");
  limits.max_scan_pixels = pixels * scans - 1;
  EXPECT_EQ(Refusal(plain, limits),
            "JPEG-Fehler: Die Datei hat mehr als " + std::to_string(scans - 1) + " Scans");

  auto hostile = WithRepeatedLastScan(100, &scans);
  for (int k = 5; k <= 8; ++k) hostile[sof + k] = k % 2 ? 0x3E : 0x80;  // 16000 = 0x3E80
  EXPECT_LT(hostile.size(), 1u << 20);
  test::ResetPeak();
  const long before = test::PeakKiB();
  EXPECT_EQ(Refusal(hostile), "JPEG-Fehler: Die Datei hat mehr als " +
                                  std::to_string(budget::kScanPixels / (16000ull * 16000)) +
                                  " Scans");
  EXPECT_LT(test::PeakKiB() - before, 64 * 1024);
}

// A 16 x 16 four-colour JPEG written in CMYK or YCCK with Adobe's inverted
// channels (255 = no ink), as Photoshop writes them.
struct Ink {
  std::uint8_t c, m, y, k;
  Rgb shown;
};
const Ink kInks[4] = {
    {0, 0, 0, 0, {255, 255, 255}},    // no ink
    {255, 0, 0, 0, {0, 255, 255}},    // full cyan
    {0, 0, 0, 255, {0, 0, 0}},        // full black
    {0, 128, 255, 64, {191, 95, 0}},  // orange, darkened by a quarter
};

std::vector<std::uint8_t> CmykJpeg(J_COLOR_SPACE space) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 16;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, space);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(16 * 4);
  while (cinfo.next_scanline < 16) {
    for (int x = 0; x < 16; ++x) {
      const Ink& ink = kInks[(cinfo.next_scanline / 8) * 2 + x / 8];
      std::uint8_t stored[4] = {ink.c, ink.m, ink.y, ink.k};
      for (int i = 0; i < 4; ++i) row[4 * x + i] = 255 - stored[i];
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

TEST(JpegReader, CmykAndYcckAreShownAsViewersShowThem) {
  for (J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
    SCOPED_TRACE(space == JCS_CMYK ? "CMYK" : "YCCK");
    auto bytes = CmykJpeg(space);
    Bitmap color = Color(bytes);
    Bitmap gray = Gray(bytes);
    ASSERT_EQ(color.Width(), 16);
    ASSERT_EQ(gray.Height(), 16);
    EXPECT_TRUE(gray.IsGray());
    for (int q = 0; q < 4; ++q) {
      // The middle of each quadrant, away from the blocks' edges.
      const int x = (q % 2) * 8 + 4, y = (q / 2) * 8 + 4;
      const Rgb& want = kInks[q].shown;
      const std::uint8_t* rgb = color.ScanLine(y) + 3 * x;
      EXPECT_NEAR(rgb[0], want.r, 3) << "quadrant " << q;
      EXPECT_NEAR(rgb[1], want.g, 3) << "quadrant " << q;
      EXPECT_NEAR(rgb[2], want.b, 3) << "quadrant " << q;
      EXPECT_NEAR(gray.ScanLine(y)[x], GrayOf(want.r, want.g, want.b), 3) << "quadrant " << q;
    }
  }
}

// A picture is decoded once: in gray when loaded, the gray kept for every
// run; in colour only when first shown, then kept too. A run's gray values
// are libjpeg's grayscale decoding, as before, not those of the colours.
TEST(JpegReader, TheGraphicDecodesEachFormOnceAndOnlyWhenNeeded) {
  for (const char* name : {"testorig", "own-gray", "own-progressive", "own-corrupt-data"}) {
    SCOPED_TRACE(name);
    auto bytes = Fixture(std::string(name) + ".jpg");
    MemorySource source(bytes);
    const std::uint64_t before = JpegDecodings();
    auto graphic = ReadJpegGraphic(source);
    EXPECT_EQ(JpegDecodings() - before, 1u) << "loaded";
    const auto gray = graphic->AsBitmap();
    EXPECT_EQ(graphic->AsBitmap(), gray);
    EXPECT_EQ(JpegDecodings() - before, 1u) << "taken as a bitmap twice";
    ExpectSame(*gray, ReadPnm(std::string(name) + ".gray.pgm", false), "as bitmap");
    const auto shown = graphic->Display();
    EXPECT_EQ(graphic->Display(), shown);
    EXPECT_EQ(graphic->AsBitmap(), gray);
    EXPECT_EQ(JpegDecodings() - before, 2u) << "shown twice";
    ExpectSame(*shown, ReadPnm(std::string(name) + ".color.pnm", true), "display");
  }
}

// The decodings at libjpeg's reduced scales are those djpeg writes with
// -grayscale -scale 1/N, a truncated file's too; at 1 the usual one.
TEST(JpegReader, ReducedDecodingsAreDjpegsAtTheirScales) {
  for (const char* name :
       {"testorig", "own-444", "own-gray", "own-progressive", "own-truncated-progressive"}) {
    const auto bytes = Fixture(std::string(name) + ".jpg");
    for (int n : {1, 2, 4, 8}) {
      SCOPED_TRACE(std::string(name) + " at 1/" + std::to_string(n));
      MemorySource source(bytes);
      const Bitmap bmp = ReadJpegGrayScaled(source, n);
      EXPECT_TRUE(bmp.IsGray());
      const std::string ref = n == 1 ? ".gray.pgm" : ".gray-" + std::to_string(n) + ".pgm";
      ExpectSame(bmp, ReadPnm(name + ref, false), "reduced");
    }
  }
}

// The smallest of libjpeg's scales whose picture is three times the run's
// size or more on both sides, the pixels that pad the last blocks not
// counted.
TEST(JpegReader, TheScaleIsTheSmallestNotBelowTheRunsSize) {
  struct Case {
    PixelSize picture, run;
    int denominator;
  } cases[] = {
      {{5184, 3456}, {200, 133}, 8},   {{4800, 3600}, {200, 150}, 8},
      {{4799, 3600}, {200, 150}, 4},   {{2400, 1800}, {200, 150}, 4},
      {{2400, 1800}, {200, 151}, 2},   {{1600, 1200}, {200, 150}, 2},
      {{1600, 1200}, {266, 200}, 2},   {{1600, 1200}, {267, 200}, 1},
      {{1600, 1200}, {1600, 1200}, 1}, {{1600, 1200}, {3200, 2400}, 1},
      {{227, 149}, {37, 24}, 2},       {{227, 149}, {38, 25}, 1},
      {{24, 1 << 16}, {1, 2730}, 8},   {{23, 1 << 16}, {1, 2730}, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JpegScaleFor(c.picture, c.run), c.denominator)
        << c.picture.width << " x " << c.picture.height << " for " << c.run.width << " x "
        << c.run.height;
  }
}

// Loaded for a run that shrinks it, a picture is decoded once, in gray at
// the run's scale, and keeps its own size. A decoding made is used again
// for any run it is large enough for; a larger one is made when asked.
TEST(JpegReader, AGraphicLoadedForAShrinkingRunIsDecodedAtItsScale) {
  const auto bytes = Fixture("testorig.jpg");
  MemorySource source(bytes);
  const std::uint64_t before = JpegDecodings();
  auto decodings = [&] { return JpegDecodings() - before; };
  auto graphic = ReadJpegGraphic(source, "jpg", {18, std::nullopt});
  EXPECT_EQ(decodings(), 1u) << "loaded";
  EXPECT_EQ(graphic->Size(), (PixelSize{227, 149}));
  const RunBitmap quarter = graphic->AsBitmapFor({18, 12});
  EXPECT_EQ(quarter.reduction, 4);
  ExpectSame(*quarter.bitmap, ReadPnm("testorig.gray-4.pgm", false), "at a quarter");
  EXPECT_EQ(graphic->AsBitmapFor({18, 12}).bitmap, quarter.bitmap);
  EXPECT_EQ(graphic->AsBitmapFor({9, 6}).bitmap, quarter.bitmap) << "a smaller run";
  EXPECT_EQ(graphic->AsBitmapFor({9, 6}).reduction, 4);
  EXPECT_EQ(decodings(), 1u) << "the runs of that size or smaller";

  const RunBitmap half = graphic->AsBitmapFor({37, 24});
  EXPECT_EQ(half.reduction, 2);
  ExpectSame(*half.bitmap, ReadPnm("testorig.gray-2.pgm", false), "at a half");
  EXPECT_EQ(decodings(), 2u) << "a larger run";
  const auto whole = graphic->AsBitmap();
  ExpectSame(*whole, ReadPnm("testorig.gray.pgm", false), "whole");
  EXPECT_EQ(decodings(), 3u) << "the whole picture";
  EXPECT_EQ(graphic->AsBitmapFor({18, 12}).bitmap, quarter.bitmap);
  EXPECT_EQ(graphic->AsBitmapFor({76, 50}).bitmap, whole);
  EXPECT_EQ(graphic->AsBitmapFor({76, 50}).reduction, 1);
  ExpectSame(*graphic->Display(), ReadPnm("testorig.color.pnm", true), "display");
  EXPECT_EQ(decodings(), 4u) << "shown";

  // Without a wish, or one that does not shrink it, the picture is decoded
  // whole, as before.
  for (const ScaleWish& wish : {ScaleWish{}, ScaleWish{76, std::nullopt}}) {
    MemorySource again(bytes);
    const std::uint64_t start = JpegDecodings();
    auto plain = ReadJpegGraphic(again, "jpg", wish);
    EXPECT_EQ(plain->AsBitmap(), plain->AsBitmapFor({18, 12}).bitmap);
    EXPECT_EQ(JpegDecodings() - start, 1u);
    ExpectSame(*plain->AsBitmap(), ReadPnm("testorig.gray.pgm", false), "unscaled");
  }
}

// libjpeg brings a component to full size only by a whole factor. A gray
// decoding of a YCbCr file leaves the chroma alone and reads a file whose
// chroma factor is fractional; the colour decoding refuses it, and so does
// loading it, as when it was decoded in colour to be shown.
TEST(JpegReader, AFileOnlyTheGrayDecodingReadsIsRefusedWhenLoaded) {
  auto bytes = Fixture("own-baseline.jpg");
  const std::size_t sof = Segment(bytes, 0xC0);
  ASSERT_EQ(bytes[sof + 9], 3);  // components
  // Luma 3 x 1, chroma 2 x 1: 3 is no multiple of 2.
  bytes[sof + 11] = 0x31;
  bytes[sof + 14] = 0x21;
  bytes[sof + 17] = 0x21;
  const std::string refusal = "JPEG-Fehler: Fractional sampling not implemented yet";
  try {
    Color(bytes);
    ADD_FAILURE() << "decoded in colour";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), refusal);
  }
  EXPECT_NO_THROW(Gray(bytes));
  try {
    MemorySource source(bytes);
    ReadJpegGraphic(source);
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), refusal);
  }
  // The usual factors load as before.
  const auto sound = Fixture("own-baseline.jpg");
  MemorySource sound_source(sound);
  EXPECT_NO_THROW(ReadJpegGraphic(sound_source));
}

TEST(JpegReader, KindsAreRegisteredUnderTheirDescriptions) {
  struct Case {
    const char* ext;
    const char* description;
  } cases[] = {{"jpg", "JPEG-Grafikdatei"}, {"JPEG", "JPEG-Grafikdatei"}};
  for (const Case& c : cases) {
    const GraphicKind* kind = GraphicKinds::Instance().Find(c.ext);
    ASSERT_NE(kind, nullptr) << c.ext;
    EXPECT_EQ(kind->description, c.description);
  }
  EXPECT_NE(GraphicKinds::Instance().Find("wmf"), nullptr);
  EXPECT_NE(GraphicKinds::Instance().Find("emf"), nullptr);
}

TEST(JpegReader, LoadsThroughThePictureByItsExtensionInAnyCase) {
  test::TempDir dir;
  const std::string file = test::ReadFile(kDir + "testorig.jpg");
  const Pnm gray_ref = ReadPnm("testorig.gray.pgm", false);
  const Pnm color_ref = ReadPnm("testorig.color.pnm", true);
  for (const char* name : {"photo.JPG", "photo.jpeg", "photo.Jpg"}) {
    SCOPED_TRACE(name);
    test::WriteFile(dir / name, file);
    Picture picture;
    picture.LoadFromFile(dir / name);
    const Graphic& g = picture.GetGraphic();
    EXPECT_EQ(g.Kind(), std::string(name).find("jpeg") != std::string::npos ? "jpeg" : "jpg");
    ExpectSame(*g.Display(), color_ref, "display");
    ExpectSame(*g.AsBitmap(), gray_ref, "as bitmap");
  }
}

}  // namespace
}  // namespace gq
