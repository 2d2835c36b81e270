// SPDX-License-Identifier: MIT
#include "sources/PictureSource.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/GenerateMosaic.h"
#include "pictures/BitmapFixtures.h"
#include "pictures/BitmapReader.h"
#include "pictures/MetafileReader.h"
#include "platform/Exceptions.h"
#include "sources/SamplePicture.h"
#include "sources/TextSource.h"

namespace gq {
namespace {

const std::string kJpegDir = std::string(GQ_TEST_DATA) + "/jpeg/";

TEST(PictureSource, BuiltInPictureIsAnEightBitGrayBottomUpBitmap) {
  auto file = SamplePictureFile();
  ASSERT_GT(file.size(), 54u);
  EXPECT_EQ(file[28], 8);                      // bits per pixel
  EXPECT_EQ(file[22] | (file[23] << 8), 189);  // positive height: bottom-up
  PictureSource source;
  source.TakeAsBitmap();
  EXPECT_EQ(source.Width(), 300);
  EXPECT_EQ(source.Height(), 189);
  auto bmp = source.Display();
  EXPECT_TRUE(bmp->IsGray());
}

TEST(PictureSource, BuiltInPictureGivesAboutTenThousandCells) {
  test::TempDir dir;
  PictureSource source;
  StringTextLines text(InitialText());
  TextFeeds feeds;
  RandomGenerator random;
  test::RecordingProgress progress;
  RecordingOpener opener;
  MosaicJob job;
  job.OutputPath = dir / "output.htm";
  GenerateMosaic(job, {source, text}, {feeds, random, progress, opener});
  auto lines = test::DocumentLines(test::ReadFile(job.OutputPath));
  const std::size_t cells = lines.size() - 3;
  EXPECT_EQ(cells, 11328u);
}

TEST(PictureSource, RunsOnTheGrayDecodingOfAJpegAndKeepsItsColours) {
  test::TempDir dir;
  test::WriteFile(dir / "photo.jpg", test::ReadFile(kJpegDir + "own-progressive.jpg"));
  PictureSource source;
  source.LoadFromFile(dir / "photo.jpg");
  source.TakeAsBitmap();
  const test::Pnm gray_ref = test::ReadPnm(kJpegDir + "own-progressive.gray.pgm");
  ASSERT_EQ(source.Width(), gray_ref.width);
  ASSERT_EQ(source.Height(), gray_ref.height);
  std::string rows;
  for (std::int32_t y = 0; y < source.Height(); ++y) {
    const std::uint8_t* row = source.Row(y);
    rows.insert(rows.end(), row, row + source.Width());
  }
  EXPECT_TRUE(rows == gray_ref.data);
  const test::Pnm color_ref = test::ReadPnm(kJpegDir + "own-progressive.color.pnm");
  const Bitmap& shown = *source.Display();
  ASSERT_EQ(shown.PixelFormat(), Bitmap::Format::Rgb24);
  std::string pixels;
  for (std::int32_t y = 0; y < shown.Height(); ++y) {
    pixels.append(reinterpret_cast<const char*>(shown.ScanLine(y)), shown.Stride());
  }
  EXPECT_TRUE(pixels == color_ref.data);
  // A run that colours its cells is given the colours shown; the gray rows
  // asked for in between leave them be.
  std::string colours;
  for (std::int32_t y = 0; y < source.Height(); ++y) {
    ASSERT_NE(source.Row(y), nullptr);
    const std::uint8_t* rgb = source.ColourRow(y);
    ASSERT_NE(rgb, nullptr);
    colours.append(reinterpret_cast<const char*>(rgb), std::size_t{3} * source.Width());
  }
  EXPECT_TRUE(colours == color_ref.data);
}

// The colours a run is given, 0xRRGGBB row after row; empty when the
// picture has none of its own.
std::vector<std::uint32_t> ColoursOf(PictureSource& source) {
  std::vector<std::uint32_t> colours;
  for (std::int32_t y = 0; y < source.Height(); ++y) {
    const std::uint8_t* rgb = source.ColourRow(y);
    if (!rgb) return {};
    for (std::int32_t x = 0; x < source.Width(); ++x, rgb += 3) {
      colours.push_back(std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2]);
    }
  }
  return colours;
}

TEST(PictureSource, ColoursAreThoseOfThePictureBeforeGrayAndScaledLikeTheGray) {
  test::TempDir dir;
  const std::vector<Rgb> palette = {{255, 0, 0}, {0, 0, 255}, {10, 20, 30}};
  test::WriteFile(dir / "palette.bmp",
                  test::BmpFile(test::Indexed8Fields({{0, 1}, {2, 0}}, false, palette)));
  // Two blocks of 2 x 2 pixels: red and blue, then green and white.
  test::WriteFile(dir / "rgb.bmp",
                  test::BmpFile(test::Rgb24Fields({{0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF},
                                                   {0x0000FF, 0xFF0000, 0xFFFFFF, 0x00FF00}})));
  test::WriteFile(dir / "gray.bmp", test::BmpFile(test::Indexed8Fields({{0, 128, 255, 7}})));
  struct Case {
    const char* file;
    std::optional<std::int32_t> width;
    std::vector<std::uint32_t> colours;
  };
  const Case cases[] = {
      {"palette.bmp", {}, {0xFF0000, 0x0000FF, 0x0A141E, 0xFF0000}},
      {"rgb.bmp",
       {},
       {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF, 0x0000FF, 0xFF0000, 0xFFFFFF, 0x00FF00}},
      // Each new pixel the average of the area it covers, as its gray value.
      {"rgb.bmp", 2, {0x800080, 0x80FF80}},
      // The gray ramp has no colours of its own, scaled or not.
      {"gray.bmp", {}, {}},
      {"gray.bmp", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.width ? " scaled" : ""));
    PictureSource source;
    source.LoadFromFile(dir / c.file);
    source.ScaleTo(c.width, std::nullopt);
    source.TakeAsBitmap();
    EXPECT_EQ(ColoursOf(source), c.colours);
  }
}

TEST(PictureSource, FailedLoadsKeepTheHeldPicture) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    std::string message;
  } cases[] = {
      {"broken.jpg", test::ReadFile(kJpegDir + "bad-huffman.jpg"),
       "JPEG-Fehler: Bogus Huffman table definition"},
      {"empty.jpeg", "", "JPEG-Fehler: Empty input file"},
      {"drawing.wmf", std::string("\xD7\xCD\xC6\x9A", 4) + std::string(40, '\0'),
       msg::kMetafileUnsupported},
      {"drawing.EMF", std::string(88, '\1'), msg::kMetafileUnsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(dir / c.name, c.content);
    PictureSource source;
    auto before = source.Display();
    try {
      source.LoadFromFile(dir / c.name);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(source.Display(), before);
  }
}

}  // namespace
}  // namespace gq
