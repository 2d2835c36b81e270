// SPDX-License-Identifier: MIT
#include "sources/PictureSource.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/GenerateMosaic.h"
#include "platform/BitmapReader.h"
#include "sources/SamplePicture.h"
#include "sources/TextSource.h"

namespace gq {
namespace {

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
  test::RecordingOpener opener;
  MosaicJob job;
  job.OutputPath = dir / "output.htm";
  GenerateMosaic(job, source, text, feed, random, progress, opener);
  auto lines = test::DocumentLines(test::ReadFile(job.OutputPath));
  const std::size_t cells = lines.size() - 3;
  EXPECT_GT(cells, 8000u);
  EXPECT_LT(cells, 13000u);
}

}  // namespace
}  // namespace gq
