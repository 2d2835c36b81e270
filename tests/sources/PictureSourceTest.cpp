// SPDX-License-Identifier: MIT
#include "sources/PictureSource.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/GenerateMosaic.h"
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
  CharacterFeed feed;
  RandomGenerator random;
  test::RecordingProgress progress;
  RecordingOpener opener;
  MosaicJob job;
  job.OutputPath = dir / "output.htm";
  GenerateMosaic(job, {source, text}, {feed, random, progress, opener});
  auto lines = test::DocumentLines(test::ReadFile(job.OutputPath));
  const std::size_t cells = lines.size() - 3;
  EXPECT_EQ(cells, 11328u);
}

TEST(PictureSource, RunsOnTheGrayDecodingOfAJpegAndKeepsShowingColour) {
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
