// SPDX-License-Identifier: MIT
// The readers of WebP, TIFF and GIF files against references decoded by
// other programs (tools/make-picture-fixtures.sh), damaged files of these
// kinds and of PNG refused with their messages, and the kinds in the
// registry.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pictures/GifReader.h"
#include "pictures/Picture.h"
#include "pictures/PngReader.h"
#include "pictures/TiffReader.h"
#include "pictures/WebpReader.h"
#include "support/CostlyPictures.h"
#include "support/PictureTestSupport.h"
#include "support/ProcessStats.h"

namespace gq {
namespace {

using test::TiffSharingOneStrip;
using test::WebpCanvas;

const std::string kData = std::string(GQ_TEST_DATA) + "/";
const std::string kFixtures = kData + "pictures/";

using Reader = std::function<Bitmap(ByteSource&, const DecodeLimits&)>;

Reader ReaderOf(const std::string& kind) {
  if (kind == "png") return ReadPng;
  if (kind == "webp") return ReadWebp;
  if (kind == "tiff" || kind == "tif") return ReadTiff;
  return ReadGif;
}

Bitmap Decode(const std::string& kind, const std::vector<std::uint8_t>& bytes,
              const DecodeLimits& limits = {}) {
  MemorySource source(bytes);
  return ReaderOf(kind)(source, limits);
}

std::vector<std::uint8_t> Fixture(const std::string& path) {
  std::vector<std::uint8_t> bytes = test::Bytes(test::ReadFile(kData + path));
  if (bytes.empty()) ADD_FAILURE() << "missing fixture " << path;
  return bytes;
}

// The fixtures' extension of a kind.
std::string Extension(const std::string& kind) { return kind == "tiff" ? "tif" : kind; }

enum class Form { Gray, Palette, Rgb };

struct Case {
  const char* kind;  // folder and extension
  const char* name;
  Form form;
};

const Case kCases[] = {
    // WebP: dwebp's decoding through the same libwebp, so lossy files too
    // match exactly.
    {"webp", "lossy-rgb", Form::Rgb},
    {"webp", "lossless-rgb", Form::Rgb},
    {"webp", "lossy-alpha", Form::Rgb},
    {"webp", "lossless-alpha", Form::Rgb},
    {"webp", "lossless-gray", Form::Rgb},
    {"webp", "lossless-palette", Form::Rgb},
    {"webp", "animated", Form::Rgb},  // the first frame: the alpha ramp
    // TIFF: ImageMagick's reading, 16-bit samples rounded as ours are.
    {"tiff", "gray8", Form::Gray},
    {"tiff", "gray4-packbits", Form::Gray},
    {"tiff", "bilevel-miniswhite-g4", Form::Gray},
    {"tiff", "gray16-lzw", Form::Gray},
    {"tiff", "gray-alpha8", Form::Gray},
    {"tiff", "palette8", Form::Palette},
    {"tiff", "palette4", Form::Palette},
    {"tiff", "rgb8-deflate", Form::Rgb},
    {"tiff", "rgb16", Form::Rgb},
    {"tiff", "rgb16-bigendian", Form::Rgb},
    {"tiff", "rgba8", Form::Rgb},
    {"tiff", "rgba16", Form::Rgb},
    // Premultiplied samples, blended as they are (ImageMagick divides them
    // by their alpha first).
    {"tiff", "rgba8-associated", Form::Rgb},
    // Tiles and separate planes go through libtiff's RGBA interface, which
    // premultiplies the alpha of rgba8-planes before we blend it.
    {"tiff", "rgb8-tiled", Form::Rgb},
    {"tiff", "rgba8-planes", Form::Rgb},
    {"tiff", "multipage", Form::Rgb},  // the first page: rgba8
    // GIF: ImageMagick's first frame flattened onto the transparent screen.
    {"gif", "palette", Form::Palette},
    {"gif", "gray", Form::Palette},
    {"gif", "transparent", Form::Palette},
    {"gif", "many-colours", Form::Palette},
    {"gif", "interlaced", Form::Palette},
    {"gif", "animated", Form::Palette},
    {"gif", "offset-frame", Form::Palette},
};

TEST(PictureKinds, FixturesReadAsTheirReferencesShowOverWhite) {
  for (const Case& c : kCases) {
    const std::string base = std::string("pictures/") + c.kind + "/" + c.name;
    SCOPED_TRACE(base);
    const std::vector<std::uint8_t> bytes = Fixture(base + "." + Extension(c.kind));
    Bitmap bmp;
    EXPECT_EQ(test::Refusal([&] { bmp = Decode(c.kind, bytes); }), "");
    const test::Rgba ref = test::ReadPam(kData + base + ".ref.pam");
    ASSERT_EQ(bmp.Width(), ref.width);
    ASSERT_EQ(bmp.Height(), ref.height);
    switch (c.form) {
      case Form::Gray:
        EXPECT_TRUE(bmp.IsGray());
        break;
      case Form::Palette:
        EXPECT_EQ(bmp.PixelFormat(), Bitmap::Format::Indexed8);
        break;
      case Form::Rgb:
        EXPECT_EQ(bmp.PixelFormat(), Bitmap::Format::Rgb24);
        break;
    }
    const test::Difference rgb = test::Compare(test::RgbOfBitmap(bmp), test::ShownRgb(ref), 0);
    EXPECT_EQ(rgb.count, 0u) << "colour values off by up to " << rgb.largest;
    const test::Difference gray = test::Compare(test::GrayOfBitmap(bmp), test::ShownGray(ref), 0);
    EXPECT_EQ(gray.count, 0u) << "gray values off by up to " << gray.largest;
  }
}

// CRC-32 of PNG chunks, to patch a header and keep it valid.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

void PutBe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void PutLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetLe(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> b) {
  b.resize(b.size() / 2);
  return b;
}

std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> b, std::size_t at) {
  b[at] ^= 0x10;
  return b;
}

// A PNG whose IHDR claims width x height, its CRC made right again.
std::vector<std::uint8_t> PngSized(std::vector<std::uint8_t> b, std::uint32_t w, std::uint32_t h) {
  PutBe32(b, 16, w);
  PutBe32(b, 20, h);
  PutBe32(b, 29, Crc32(b.data() + 12, 17));  // "IHDR" and its 13 bytes
  return b;
}

// A little-endian TIFF whose first directory claims width x height.
std::vector<std::uint8_t> TiffSized(std::vector<std::uint8_t> b, std::uint32_t w, std::uint32_t h) {
  EXPECT_EQ(b[0], 'I');
  const std::size_t ifd = GetLe(b, 4, 4);
  const std::uint32_t entries = GetLe(b, ifd, 2);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t e = ifd + 2 + 12 * i;
    const std::uint32_t tag = GetLe(b, e, 2);
    if (tag != 256 && tag != 257) continue;
    PutLe(b, e + 2, 4, 2);  // LONG
    PutLe(b, e + 4, 1, 4);
    PutLe(b, e + 8, tag == 256 ? w : h, 4);
  }
  return b;
}

// The offset of a GIF's first image descriptor.
std::size_t GifImage(const std::vector<std::uint8_t>& b) {
  std::size_t at = 13;
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  while (at < b.size() && b[at] == 0x21) {
    at += 2;
    while (at < b.size() && b[at] != 0) at += b[at] + 1;
    ++at;
  }
  EXPECT_EQ(b[at], 0x2C);
  return at;
}

std::vector<std::uint8_t> GifScreen(std::vector<std::uint8_t> b, std::uint32_t w, std::uint32_t h) {
  PutLe(b, 6, w, 2);
  PutLe(b, 8, h, 2);
  return b;
}

std::vector<std::uint8_t> GifFrame(std::vector<std::uint8_t> b, std::uint32_t w, std::uint32_t h) {
  const std::size_t image = GifImage(b);
  PutLe(b, image + 5, w, 2);
  PutLe(b, image + 7, h, 2);
  return b;
}

struct Damage {
  const char* what;
  const char* kind;
  std::vector<std::uint8_t> bytes;
  std::string message;
  DecodeLimits limits = {};
};

std::vector<Damage> DamagedFiles() {
  const auto png = Fixture("pngsuite/png/basn2c08.png");  // 32 x 32
  const auto webp = Fixture("pictures/webp/lossy-rgb.webp");
  const auto anim = Fixture("pictures/webp/animated.webp");
  const auto tiff = Fixture("pictures/tiff/rgb8-deflate.tif");
  const auto gif = Fixture("pictures/gif/palette.gif");
  const std::string too_large = "Das Bild ist zu groß";
  return {
      {"empty", "png", {}, "PNG-Fehler: Unerwartetes Dateiende"},
      {"truncated", "png", Truncated(png), "PNG-Fehler: Unerwartetes Dateiende"},
      {"corrupted header", "png", Flipped(png, 17), "PNG-Fehler: IHDR: CRC error"},
      {"not a PNG", "png", Fixture("pictures/gif/palette.gif"), "PNG-Fehler: Not a PNG file"},
      {"above the cap", "png", PngSized(png, 20000, 20000),
       "PNG-Fehler: " + too_large + " (20000 × 20000 Pixel)"},
      {"one pixel above a lower cap",
       "png",
       png,
       "PNG-Fehler: " + too_large + " (32 × 32 Pixel)",
       {32 * 32 - 1}},
      {"empty", "webp", {}, "WebP-Fehler: Die Datei ist unvollständig (NOT_ENOUGH_DATA)"},
      {"truncated", "webp", Truncated(webp),
       "WebP-Fehler: Die Datei ist unvollständig (NOT_ENOUGH_DATA)"},
      {"corrupted header", "webp", Flipped(webp, 3),
       "WebP-Fehler: Keine WebP-Datei, oder ihre Daten sind fehlerhaft (BITSTREAM_ERROR)"},
      {"above the cap", "webp", WebpCanvas(anim, 20000, 20000),
       "WebP-Fehler: " + too_large + " (20000 × 20000 Pixel)"},
      {"one pixel above a lower cap",
       "webp",
       webp,
       "WebP-Fehler: " + too_large + " (29 × 19 Pixel)",
       {29 * 19 - 1}},
      {"empty", "tiff", {}, "TIFF-Fehler: Cannot read TIFF header"},
      {"truncated", "tiff", Truncated(tiff), "TIFF-Fehler: Can not read TIFF directory"},
      {"corrupted header", "tiff", Flipped(tiff, 2),
       "TIFF-Fehler: Not a TIFF file, bad version number 58 (0x3a)"},
      {"above the cap", "tiff", TiffSized(tiff, 100000, 100000),
       "TIFF-Fehler: " + too_large + " (100000 × 100000 Pixel)"},
      {"one pixel above a lower cap",
       "tiff",
       tiff,
       "TIFF-Fehler: " + too_large + " (29 × 19 Pixel)",
       {29 * 19 - 1}},
      {"one inflated byte above a lower budget",
       "tiff",
       tiff,
       "TIFF-Fehler: Das Bild braucht zu viel Speicher (29 × 19 Pixel)",
       {kMaxPixels, budget::kDecodedBytes, 29 * 19 * 3 - 1}},
      {"a row one byte above a lower budget",
       "tiff",
       tiff,
       "TIFF-Fehler: Das Bild braucht zu viel Speicher (29 × 19 Pixel)",
       {kMaxPixels, 29 * 3 - 1}},
      {"empty", "gif", {}, "GIF-Fehler: Failed to read from given file"},
      {"truncated", "gif", Truncated(gif), "GIF-Fehler: Failed to read from given file"},
      {"corrupted header", "gif", Flipped(gif, 1), "GIF-Fehler: Data is not in GIF format"},
      {"screen above the cap", "gif", GifScreen(gif, 65535, 65535),
       "GIF-Fehler: " + too_large + " (65535 × 65535 Pixel)"},
      {"frame above the cap", "gif", GifFrame(gif, 65535, 65535),
       "GIF-Fehler: " + too_large + " (65535 × 65535 Pixel)"},
      {"one pixel above a lower cap",
       "gif",
       gif,
       "GIF-Fehler: " + too_large + " (29 × 19 Pixel)",
       {29 * 19 - 1}},
  };
}

TEST(PictureKinds, AGifScreenLargerThanAFrameWithAFullTableIsWhiteAroundIt) {
  // many-colours.gif: a 29 x 19 frame at 0, 0 with 256 colours and no
  // transparent entry, so no entry is left for the white of the screen.
  const std::vector<std::uint8_t> bytes =
      GifScreen(Fixture("pictures/gif/many-colours.gif"), 40, 30);
  const test::Rgba frame = test::ReadPam(kFixtures + "gif/many-colours.ref.pam");
  test::Rgba ref{40, 30, std::vector<std::uint8_t>(40 * 30 * 4, 0)};
  for (int y = 0; y < frame.height; ++y) {
    std::memcpy(&ref.pixels[(y * 40) * 4], &frame.pixels[y * frame.width * 4], frame.width * 4);
  }
  const Bitmap bmp = Decode("gif", bytes);
  EXPECT_EQ(bmp.PixelFormat(), Bitmap::Format::Rgb24);
  ASSERT_EQ(bmp.Width(), 40);
  ASSERT_EQ(bmp.Height(), 30);
  EXPECT_EQ(test::Compare(test::RgbOfBitmap(bmp), test::ShownRgb(ref), 0).count, 0u);
}

TEST(PictureKinds, DamagedFilesAreRefusedWithTheirMessages) {
  for (const Damage& d : DamagedFiles()) {
    SCOPED_TRACE(std::string(d.kind) + ", " + d.what);
    EXPECT_EQ(test::Refusal([&] { Decode(d.kind, d.bytes, d.limits); }), d.message);
  }
  // At the cap itself the same files read.
  EXPECT_EQ(Decode("png", Fixture("pngsuite/png/basn2c08.png"), {32 * 32}).Width(), 32);
  EXPECT_EQ(Decode("webp", Fixture("pictures/webp/lossy-rgb.webp"), {29 * 19}).Width(), 29);
  EXPECT_EQ(Decode("tiff", Fixture("pictures/tiff/rgb8-deflate.tif"), {29 * 19}).Width(), 29);
  EXPECT_EQ(
      Decode("tiff", Fixture("pictures/tiff/rgb8-deflate.tif"), {29 * 19, 29 * 3, 29 * 19 * 3})
          .Width(),
      29);
  EXPECT_EQ(Decode("gif", Fixture("pictures/gif/palette.gif"), {29 * 19}).Width(), 29);
}

TEST(PictureKinds, ATiffOfManySamplesIsRefusedBeforeItsStripsAreInflated) {
  // The layout itself reads: sixteen rows sharing one strip, all black.
  const Bitmap small = Decode("tiff", TiffSharingOneStrip(16, 16, 1));
  ASSERT_EQ(small.Width(), 16);
  EXPECT_EQ(small.ScanLine(15)[15], 0);
  EXPECT_TRUE(small.IsGray());

  // 4096 rows of 4096 pixels of 1000 samples, 32 GB inflated from a file
  // of some 50 KB, every strip whole for one sample a pixel.
  const std::vector<std::uint8_t> hostile = TiffSharingOneStrip(4096, 4096, 1000);
  EXPECT_LT(hostile.size(), 100u * 1024);
  test::ResetPeak();
  const long before = test::PeakKiB();
  EXPECT_EQ(test::Refusal([&] { Decode("tiff", hostile); }),
            "TIFF-Fehler: Das Bild braucht zu viel Speicher (4096 × 4096 Pixel)");
  EXPECT_LT(test::PeakKiB() - before, 64 * 1024);
}

// Files libtiff decodes to RGBA are decoded in bands of whole strips or
// tiles: under a lower budget the bands are a few rows, and the pixels are
// those of the whole picture decoded at once.
TEST(PictureKinds, TiffRasterBandsReadAsTheWholePicture) {
  // The tiled file has tiles of a few rows; the planar one a single strip,
  // refused whole under any budget below its raster.
  for (const char* name : {"rgb8-tiled", "rgba8-planes"}) {
    SCOPED_TRACE(name);
    const auto bytes = Fixture(std::string("pictures/tiff/") + name + ".tif");
    const Bitmap whole = Decode("tiff", bytes);
    int banded = 0;
    for (std::int32_t rows = 1; rows < whole.Height(); ++rows) {
      DecodeLimits limits;
      limits.max_decoded_bytes = std::uint64_t{4} * whole.Width() * rows;
      Bitmap part;
      const std::string refusal = test::Refusal([&] { part = Decode("tiff", bytes, limits); });
      if (!refusal.empty()) {
        EXPECT_EQ(refusal, "TIFF-Fehler: Das Bild braucht zu viel Speicher (" +
                               std::to_string(whole.Width()) + " × " +
                               std::to_string(whole.Height()) + " Pixel)");
        continue;
      }
      ++banded;
      EXPECT_EQ(test::RgbOfBitmap(part), test::RgbOfBitmap(whole)) << rows << " rows";
    }
    if (std::string(name) == "rgb8-tiled") {
      EXPECT_GT(banded, 0);
    }
  }
}

TEST(PictureKinds, AnAnimatedWebpOnAHugeCanvasHoldsOnlyItsBitmapAndFrame) {
  const std::vector<std::uint8_t> anim = Fixture("pictures/webp/animated.webp");
  const Bitmap small = Decode("webp", anim);
  const std::vector<std::uint8_t> huge = WebpCanvas(anim, 16384, 16384);
  EXPECT_LT(huge.size(), 4096u);
  test::ResetPeak();
  const long before = test::PeakKiB();
  Bitmap bmp;
  EXPECT_EQ(test::Refusal([&] { bmp = Decode("webp", huge); }), "");
  // The bitmap is 768 MiB; libwebp's animation decoder added two canvases
  // of RGBA (2 GiB) on top.
  EXPECT_LT(test::PeakKiB() - before, 1024 * 1024);
  ASSERT_EQ(bmp.Width(), 16384);
  ASSERT_EQ(bmp.Height(), 16384);
  // The first frame where the small canvas has it, white around it.
  for (std::int32_t y = 0; y < small.Height(); ++y) {
    ASSERT_EQ(std::memcmp(bmp.ScanLine(y), small.ScanLine(y), small.Stride()), 0) << "row " << y;
    EXPECT_EQ(bmp.ScanLine(y)[small.Stride()], 255);
  }
  for (std::int32_t y : {small.Height(), 16383}) {
    const std::uint8_t* row = bmp.ScanLine(y);
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[3 * 16383 + 2], 255);
  }
}

double SecondsOf(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A PNG of a single column of 2^28 rows scaled to 200 pixels wide would be
// 200 x 2^30: decoding its rows took 42 s before the scaled size was found
// too large. Loaded for such a run, it is known by its header only, and
// refused as the decoded picture was when the run asks for its pixels.
TEST(PictureKinds, APngTooLargeOnceScaledIsRefusedFromItsHeader) {
  const std::vector<std::uint8_t> tall = test::BlackPng(1, 1u << 28);
  EXPECT_LT(tall.size(), 1u << 20);
  const ScaleWish width200{200, std::nullopt};
  test::ResetPeak();
  const long before = test::PeakKiB();
  std::unique_ptr<Graphic> graphic;
  const double seconds = SecondsOf([&] {
    MemorySource source(tall);
    graphic = ReadPngGraphic(source, width200);
  });
  EXPECT_LT(seconds, 4.2);
  EXPECT_LT(test::PeakKiB() - before, 64 * 1024);
  ASSERT_NE(graphic, nullptr);
  EXPECT_EQ(graphic->Kind(), "png");
  EXPECT_EQ(graphic->Size(), (PixelSize{1, 1 << 28}));
  const std::string refusal = "Das skalierte Bild wäre zu groß (200 × 1073741824 Pixel)";
  EXPECT_EQ(ScaledRefusal(graphic->Size(), width200), refusal);
  EXPECT_EQ(test::Refusal([&] { graphic->AsBitmap(); }), refusal);
  EXPECT_EQ(test::Refusal([&] { graphic->Display(); }), refusal);

  // A wish the picture can take, or none, decodes it as before: whole, or
  // straight to the scaled size as the whole picture resampled.
  struct Case {
    const char* file;
    ScaleWish wish;
  } cases[] = {{"pngsuite/png/basn3p08.png", {200, std::nullopt}},
               {"pngsuite/png/basi2c16.png", {std::nullopt, 5}},
               {"pngsuite/png/basn0g01.png", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = Fixture(c.file);
    MemorySource source(bytes);
    const std::unique_ptr<Graphic> read = ReadPngGraphic(source, c.wish);
    const Bitmap plain = Decode("png", bytes);
    const PixelSize size{plain.Width(), plain.Height()};
    EXPECT_EQ(read->Size(), size);
    const PixelSize to = FitSize(size, c.wish);
    if (to == size) {
      EXPECT_EQ(test::RgbOfBitmap(*read->AsBitmap()), test::RgbOfBitmap(plain));
      continue;
    }
    const std::shared_ptr<const ReducedPicture> reduced = read->Reduced(to);
    ASSERT_NE(reduced, nullptr);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(size.width));
    EXPECT_EQ(reduced->gray, Resample(size, to, 1, [&](std::int32_t y) {
                plain.GrayRow(y, row.data());
                return row.data();
              }));
  }
}

// Small files of pictures narrow or wide beyond any photograph, read for
// a run that scales them: decoded straight to the run's size without the
// picture ever held, or refused for what their decoding would hold before
// any of it is allocated. Before, each took seconds to minutes, and up to
// 2 GiB.
TEST(PictureKinds, HostilePicturesReducedAsDecodedOrRefusedForWhatTheyHold) {
  struct Case {
    const char* what;
    const char* kind;
    std::vector<std::uint8_t> file;
    ScaleWish wish;
    std::string refusal;  // empty: read, its reduced gray all of one value
    std::uint8_t gray = 0;
    std::optional<std::uint8_t> first = std::nullopt;  // the first reduced pixel, where it differs
  } cases[] = {
      {"PNG 1 x 300,000", "png", test::BlackPng(1, 300000), {std::nullopt, 1}, ""},
      {"PNG 1 x 2^22 interlaced",
       "png",
       test::BlackPngOf(1, 1 << 22, false, true),
       {std::nullopt, 200},
       ""},
      {"BMP RLE8 1 x 2^20", "bmp", test::RleBitmap(1, 1 << 20), {std::nullopt, 200}, ""},
      {"TIFF gray 8192^2 in strips",
       "tif",
       test::TiffSharingOneStrip(8192, 8192, 1),
       {200, std::nullopt},
       ""},
      // Its first 127,500 pixels in runs of 255, black and white in turn:
      // 63,750 white of the 2^28 / 200 the first reduced pixel is made of.
      {"BMP RLE8 2^28 x 1", "bmp", test::RleBitmap(1 << 28, 1), {200, std::nullopt}, "", 0, 12},
      {"PNG 2^28 x 1 RGB interlaced",
       "png",
       test::BlackPngOf(1u << 28, 1, true, true),
       {200, std::nullopt},
       "PNG-Fehler: Das Bild braucht zu viel Speicher (268435456 × 1 Pixel)"},
      // 1000 pixels of gray 128 at alpha 128 (191 over white), the rest
      // missing: alpha 0, white. The resampler's sums of single floats
      // over the 2^28 / 200 white pixels of each new pixel come to 251.
      {"ICO 2^28 x 1, 32 bits",
       "ico",
       test::CutIcon(1 << 28, 1, 4062),
       {200, std::nullopt},
       "",
       251},
      // Not scaled: read whole, and refused for it.
      {"ICO 2^28 x 1, 32 bits, --height 1",
       "ico",
       test::CutIcon(1 << 28, 1, 4062),
       {std::nullopt, 1},
       "Das Bild braucht zu viel Speicher (268435456 × 1 Pixel)"},
      // A white screen of 16384 x 16384 around one pixel of gray 1.
      {"GIF 16384^2 screen",
       "gif",
       test::GifOnLargeScreen(16384, 16384, 1),
       {200, std::nullopt},
       "",
       255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(c.file.size(), 1u << 20);
    test::ResetPeak();
    const long before = test::PeakKiB();
    std::unique_ptr<Graphic> graphic;
    const std::string refusal = test::Refusal([&] {
      MemorySource source(c.file);
      graphic = GraphicKinds::Instance().Find(c.kind)->reader(source, c.wish);
    });
    EXPECT_LT(test::PeakKiB() - before, 64 * 1024);
    EXPECT_EQ(refusal, c.refusal);
    if (!c.refusal.empty()) continue;
    ASSERT_NE(graphic, nullptr);
    const PixelSize to = FitSize(graphic->Size(), c.wish);
    const std::shared_ptr<const ReducedPicture> reduced = graphic->Reduced(to);
    ASSERT_NE(reduced, nullptr);
    std::vector<std::uint8_t> expected(std::size_t(to.width) * to.height, c.gray);
    if (c.first) expected[0] = *c.first;
    EXPECT_EQ(reduced->gray, expected);
  }
}

// A TIFF whose one-row strips are stored at a few places, some strips
// after one another at the same place, others back at an earlier one:
// every row as stored, whole and straight to a run's size.
TEST(PictureKinds, ATiffOfStripsStoredAtFewPlacesReadsEveryRowAsStored) {
  std::vector<std::vector<std::uint8_t>> rows(3, std::vector<std::uint8_t>(40));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t x = 0; x < 40; ++x) rows[i][x] = static_cast<std::uint8_t>(80 * i + 3 * x);
  }
  const std::vector<std::uint32_t> order = {0, 0, 1, 0, 2, 2, 2, 1, 1, 0, 2};
  const std::vector<std::uint8_t> file = test::TiffOfStoredRows(rows, order);
  const Bitmap whole = Decode("tif", file);
  ASSERT_EQ(whole.Height(), static_cast<std::int32_t>(order.size()));
  std::vector<std::uint8_t> gray(40);
  for (std::size_t y = 0; y < order.size(); ++y) {
    whole.GrayRow(static_cast<std::int32_t>(y), gray.data());
    EXPECT_EQ(gray, rows[order[y]]) << "row " << y;
  }
  const PixelSize to{11, 3};
  MemorySource source(file);
  const std::unique_ptr<Graphic> read =
      GraphicKinds::Instance().Find("tif")->reader(source, {std::nullopt, to.height});
  const std::shared_ptr<const ReducedPicture> reduced = read->Reduced(to);
  ASSERT_NE(reduced, nullptr);
  EXPECT_TRUE(reduced->gray == Resample({40, static_cast<std::int32_t>(order.size())}, to, 1,
                                        [&](std::int32_t y) { return rows[order[y]].data(); }));
}

// A tiled TIFF whose rows are stored from the bottom (orientation 4) is
// read in bands as stored and its rows placed from the bottom up, whole or
// straight to a run's size: the same picture as turned by libtiff, where
// before the whole picture was held as RGBA beside the bitmap.
TEST(PictureKinds, ATiffStoredFromTheBottomIsReadInBands) {
  for (std::uint16_t orientation : {1, 4}) {
    SCOPED_TRACE(orientation);
    const std::vector<std::uint8_t> file = test::TiledTiff(48, 64, 16, orientation, true);
    const Bitmap whole = Decode("tif", file);
    ASSERT_EQ(whole.Height(), 64);
    std::vector<std::uint8_t> gray(48);
    for (std::int32_t y = 0; y < 64; ++y) {
      whole.GrayRow(y, gray.data());
      const int stored = orientation == 4 ? 63 - y : y;
      EXPECT_EQ(gray, std::vector<std::uint8_t>(48, std::uint8_t(stored % 16))) << y;
    }
    MemorySource source(file);
    const std::unique_ptr<Graphic> read = ReadTiffGraphic(source, "tif", {12, std::nullopt});
    const std::shared_ptr<const ReducedPicture> reduced = read->Reduced({12, 16});
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(reduced->gray, Resample({48, 64}, {12, 16}, 1, [&](std::int32_t y) {
                whole.GrayRow(y, gray.data());
                return gray.data();
              }));
  }
  // 16384 x 16384 in tiles of 256, from the bottom, for a run 200 wide.
  const std::vector<std::uint8_t> large = test::TiledTiff(16384, 16384, 256, 4);
  test::ResetPeak();
  const long before = test::PeakKiB();
  MemorySource source(large);
  const std::unique_ptr<Graphic> read = ReadTiffGraphic(source, "tif", {200, std::nullopt});
  EXPECT_LT(test::PeakKiB() - before, 96 * 1024);
  ASSERT_NE(read->Reduced({200, 200}), nullptr);
}

// A GIF screen of 16384 x 16384 around a frame of one pixel, with every
// entry of its table in use, is drawn in colour: before, the indexed screen
// (256 MiB) was held beside the colour bitmap (768 MiB).
TEST(PictureKinds, AGifOnAHugeScreenHoldsOnlyItsBitmap) {
  const Bitmap small = Decode("gif", test::GifOnLargeScreen(5, 4, 2));
  ASSERT_EQ(small.PixelFormat(), Bitmap::Format::Rgb24);
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) {
      const std::uint8_t want = x < 2 && y < 2 ? 1 : 255;
      for (int c = 0; c < 3; ++c) EXPECT_EQ(small.ScanLine(y)[3 * x + c], want) << x << ", " << y;
    }
  }
  const std::vector<std::uint8_t> huge = test::GifOnLargeScreen(16384, 16384, 1);
  EXPECT_LT(huge.size(), 4096u);
  test::ResetPeak();
  const long before = test::PeakKiB();
  Bitmap bmp;
  EXPECT_EQ(test::Refusal([&] { bmp = Decode("gif", huge); }), "");
  EXPECT_LT(test::PeakKiB() - before, (768 + 64) * 1024);
  ASSERT_EQ(bmp.Width(), 16384);
  EXPECT_EQ(bmp.ScanLine(0)[0], 1);
  EXPECT_EQ(bmp.ScanLine(0)[3], 255);
  EXPECT_EQ(bmp.ScanLine(16383)[3 * 16383 + 2], 255);
}

// A million tiles of 16 x 16 pixels, all pointing at one blob: the tiles
// are counted against the inflated budget before one is inflated, and a
// file within it is read in bands beside its bitmap.
TEST(PictureKinds, ATiffOfAMillionTilesIsBoundedByItsBitmap) {
  const std::vector<std::uint8_t> small = test::TiledTiff(40, 24, 16);
  const Bitmap read = Decode("tiff", small);
  ASSERT_EQ(read.Width(), 40);
  EXPECT_EQ(test::GrayOfBitmap(read), std::vector<std::uint8_t>(40 * 24, 0));
  // Six tiles of 256 bytes: the padded tiles count, not the picture's
  // 960 pixels.
  EXPECT_EQ(test::Refusal([&] { Decode("tiff", small, {kMaxPixels, 1 << 20, 6 * 256}); }), "");
  EXPECT_EQ(test::Refusal([&] {
              Decode("tiff", small, {kMaxPixels, 1 << 20, 6 * 256 - 1});
            }),
            "TIFF-Fehler: Das Bild braucht zu viel Speicher (40 × 24 Pixel)");
  EXPECT_EQ(test::Refusal([&] {
              Decode("tiff", small, {kMaxPixels, 255, 1 << 20});
            }),
            "TIFF-Fehler: Das Bild braucht zu viel Speicher (40 × 24 Pixel)");

  const std::vector<std::uint8_t> tiles = test::TiledTiff(16384, 16384, 16);
  test::ResetPeak();
  const long before = test::PeakKiB();
  Bitmap bmp;
  EXPECT_EQ(test::Refusal([&] { bmp = Decode("tiff", tiles); }), "");
  // The bitmap (768 MiB in colour, as libtiff's RGBA gives it), the tables
  // of the tiles and a band.
  EXPECT_LT(test::PeakKiB() - before, (768 + 96) * 1024);
  ASSERT_EQ(bmp.Height(), 16384);
  EXPECT_EQ(bmp.ScanLine(16383)[3 * 16383], 0);
}

TEST(PictureKinds, ADamagedFileLeavesTheHeldPictureAsItWas) {
  test::TempDir dir;
  test::WriteFile(dir / "good.png", test::ReadFile(kData + "pngsuite/png/basn3p08.png"));
  for (const Damage& d : DamagedFiles()) {
    // The file itself is good within the usual budget.
    if (d.limits.max_pixels != kMaxPixels || d.limits.max_decoded_bytes != budget::kDecodedBytes ||
        d.limits.max_inflated_bytes != budget::kInflatedBytes) {
      continue;
    }
    // Bytes of another kind are read as that kind, whatever the name.
    const GraphicKind* content = GraphicKinds::Instance().ForContent(d.bytes);
    if (content && KindName(content->extension) != KindName(Extension(d.kind))) continue;
    SCOPED_TRACE(std::string(d.kind) + ", " + d.what);
    Picture picture;
    picture.LoadFromFile(dir / "good.png");
    const std::shared_ptr<const Bitmap> held = picture.GetGraphic().Display();
    const std::string file = dir / ("broken." + Extension(d.kind));
    test::WriteFile(file, std::string(d.bytes.begin(), d.bytes.end()));
    EXPECT_EQ(test::Refusal([&] { picture.LoadFromFile(file); }), d.message);
    EXPECT_EQ(picture.GetGraphic().Kind(), "png");
    EXPECT_EQ(picture.GetGraphic().Display(), held);
  }
}

TEST(PictureKinds, RegisteredByExtensionInAnyCase) {
  struct Kind {
    const char* file;
    const char* kind;
    const char* description;
    const char* fixture;
  } kinds[] = {
      {"a.PNG", "png", "PNG-Grafikdatei", "pngsuite/png/basn2c08.png"},
      {"a.WebP", "webp", "WebP-Grafikdatei", "pictures/webp/lossy-rgb.webp"},
      {"a.TIF", "tif", "TIFF-Grafikdatei", "pictures/tiff/rgb8-deflate.tif"},
      {"a.tiff", "tiff", "TIFF-Grafikdatei", "pictures/tiff/rgb8-deflate.tif"},
      {"a.Gif", "gif", "GIF-Grafikdatei", "pictures/gif/palette.gif"},
  };
  test::TempDir dir;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.file);
    const GraphicKind* kind = GraphicKinds::Instance().Find(FileExtension(k.file));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->extension, k.kind);
    EXPECT_EQ(kind->description, k.description);
    test::WriteFile(dir / k.file, test::ReadFile(kData + k.fixture));
    Picture picture;
    picture.LoadFromFile(dir / k.file);
    EXPECT_EQ(picture.GetGraphic().Kind(), k.kind);
    const auto shown = picture.GetGraphic().Display();
    EXPECT_FALSE(shown->Empty());
    EXPECT_EQ(picture.GetGraphic().AsBitmap(), shown);
  }
  // What the picture dialog offers: every kind that reads, not the
  // metafiles, which are always refused.
  EXPECT_EQ(
      GraphicKinds::Instance().ReadExtensions(),
      (std::vector<std::string>{"bmp", "ico", "jpg", "jpeg", "png", "webp", "tif", "tiff", "gif"}));
}

TEST(PictureKinds, TheFirstBytesChooseTheKindAndAMismatchedNameIsWarnedOf) {
  struct Kind {
    const char* fixture;
    const char* kind;      // as read under its own name
    const char* misnamed;  // a name of another kind
    const char* warning;
  } kinds[] = {
      {"bmpsuite/g/pal8.bmp", "bmp", "a.png", "holds a BMP picture; read as BMP"},
      {"jpeg/testorig.jpg", "jpg", "a.png", "holds a JPEG picture; read as JPEG"},
      {"pngsuite/png/basn2c08.png", "png", "a.jpg", "holds a PNG picture; read as PNG"},
      {"pictures/webp/lossy-rgb.webp", "webp", "a.gif", "holds a WebP picture; read as WebP"},
      {"pictures/tiff/rgb8-deflate.tif", "tif", "a.bmp", "holds a TIFF picture; read as TIFF"},
      {"pictures/gif/palette.gif", "gif", "a.wmf", "holds a GIF picture; read as GIF"},
  };
  test::TempDir dir;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.fixture);
    const std::string bytes = test::ReadFile(kData + k.fixture);
    const std::string named = dir / (std::string("named.") + k.kind);
    test::WriteFile(named, bytes);
    Picture reference;
    reference.LoadFromFile(named);
    EXPECT_TRUE(reference.GetGraphic().Warnings().empty());
    const std::vector<std::uint8_t> pixels = test::GrayOfBitmap(*reference.GetGraphic().AsBitmap());
    // Under another kind's name, with no extension and with one of no kind.
    for (const std::string name :
         {std::string(k.misnamed), std::string("noextension"), std::string("a.dat")}) {
      SCOPED_TRACE(name);
      test::WriteFile(dir / name, bytes);
      Picture picture;
      picture.LoadFromFile(dir / name);
      EXPECT_EQ(picture.GetGraphic().Kind(), k.kind);
      EXPECT_EQ(test::GrayOfBitmap(*picture.GetGraphic().AsBitmap()), pixels);
      const std::vector<std::string> warnings = picture.GetGraphic().Warnings();
      if (name == "noextension") {
        EXPECT_TRUE(warnings.empty());
      } else {
        EXPECT_EQ(warnings, std::vector<std::string>{k.warning});
      }
    }
  }
  // The two names of a kind read it as named, without a word.
  test::WriteFile(dir / "a.jpeg", test::ReadFile(kData + "jpeg/testorig.jpg"));
  test::WriteFile(dir / "a.tiff", test::ReadFile(kData + "pictures/tiff/rgb8-deflate.tif"));
  for (const char* name : {"a.jpeg", "a.tiff"}) {
    Picture picture;
    picture.LoadFromFile(dir / name);
    EXPECT_EQ(picture.GetGraphic().Kind(), FileExtension(name));
    EXPECT_TRUE(picture.GetGraphic().Warnings().empty());
  }
  // Bytes of no kind keep the refusal their name gives.
  test::WriteFile(dir / "junk.jpg", "junk bytes");
  test::WriteFile(dir / "junk", "junk bytes");
  Picture picture;
  EXPECT_EQ(test::Refusal([&] { picture.LoadFromFile(dir / "junk.jpg"); }),
            "JPEG-Fehler: Not a JPEG file: starts with 0x6a 0x75");
  EXPECT_EQ(test::Refusal([&] { picture.LoadFromFile(dir / "junk"); }),
            "Unbekannte Bilddateierweiterung (.)");
}

TEST(PictureKinds, APipeIsReadWholeWhereAskedAndRefusedOtherwise) {
  test::TempDir dir;
  const std::string fifo = dir / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = test::ReadFile(kData + "pngsuite/png/basn2c08.png");
  Picture refused;
  EXPECT_NE(test::Refusal([&] { refused.LoadFromFile(fifo); }).find("keine gewöhnliche Datei"),
            std::string::npos);
  // The writer opens the pipe's other end and writes it whole.
  std::thread writer([&] { test::WriteFile(fifo, bytes); });
  Picture picture;
  // A run at a smaller scale reads the picture whole again from what it holds.
  EXPECT_EQ(test::Refusal([&] {
              picture.LoadFromFile(fifo, {16, std::nullopt, false}, true);
            }),
            "");
  writer.join();
  EXPECT_EQ(picture.GetGraphic().Kind(), "png");
  EXPECT_TRUE(picture.GetGraphic().Warnings().empty());
  test::WriteFile(dir / "a.png", bytes);
  Picture named;
  named.LoadFromFile(dir / "a.png");
  EXPECT_EQ(test::GrayOfBitmap(*picture.GetGraphic().AsBitmap()),
            test::GrayOfBitmap(*named.GetGraphic().AsBitmap()));
}

}  // namespace
}  // namespace gq
