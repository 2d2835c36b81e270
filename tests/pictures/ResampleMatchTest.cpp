// SPDX-License-Identifier: MIT
// The resampler in use against the one first written, byte for byte: over
// pictures of every shape made here, the test pictures and the shared
// photographs, in gray and in colour, rows handed over from the top and
// from the bottom.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pictures/Picture.h"
#include "pictures/Reduced.h"
#include "pictures/Resample.h"
#include "pictures/ResampleReference.h"
#include "platform/ByteSource.h"
#include "platform/Exceptions.h"

namespace gq {
namespace {

namespace fs = std::filesystem;

// A picture as rows of interleaved samples.
struct Samples {
  PixelSize size;
  int channels = 1;
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* Row(std::int32_t y) const {
    return bytes.data() + static_cast<std::size_t>(y) * size.width * channels;
  }
};

// Resamples the picture both ways, with the rows bottom-up and with each
// row in parts of uneven widths, and expects the four the same.
void ExpectAsReference(const Samples& s, PixelSize to, std::optional<Extent> extent = {}) {
  SCOPED_TRACE(testing::Message() << s.size.width << " x " << s.size.height << " x " << s.channels
                                  << " to " << to.width << " x " << to.height);
  auto row = [&](std::int32_t y) { return s.Row(y); };
  const std::vector<std::uint8_t> expected =
      test::ReferenceResample(s.size, to, s.channels, row, extent);
  EXPECT_TRUE(Resample(s.size, to, s.channels, row, extent) == expected);
  RowReducer up(s.size, to, s.channels, extent, true);
  for (std::int32_t y = s.size.height - 1; y >= 0; --y) up.Add(y, s.Row(y));
  EXPECT_TRUE(up.Done());
  EXPECT_TRUE(up.Take() == expected);
  RowReducer parts(s.size, to, s.channels, extent);
  const std::int32_t widths[] = {1, 3, 64, 2, 1000, 7};
  std::size_t next = 0;
  for (std::int32_t y = 0; y < s.size.height; ++y) {
    for (std::int32_t x = 0; x < s.size.width;) {
      const std::int32_t n = std::min(widths[next++ % std::size(widths)], s.size.width - x);
      parts.AddPart(y, x, n, s.Row(y) + static_cast<std::size_t>(x) * s.channels);
      x += n;
    }
  }
  EXPECT_TRUE(parts.Done());
  EXPECT_TRUE(parts.Take() == expected);
}

// The sizes a run takes a picture at: narrow and wide, low and tall,
// shrunk and grown, one side or both.
std::vector<PixelSize> RunSizes(PixelSize size) {
  std::vector<PixelSize> sizes;
  for (auto [w, h] :
       {std::pair<int, int>{200, 0}, {0, 200}, {77, 0}, {0, 33}, {1, 0}, {0, 1}, {150, 150}}) {
    sizes.push_back(FitSize(size, w ? std::optional<std::int32_t>(w) : std::nullopt,
                            h ? std::optional<std::int32_t>(h) : std::nullopt));
  }
  sizes.push_back(FitSize(size, size.width * 2 + 1, std::nullopt));
  sizes.push_back(size);
  return sizes;
}

TEST(ResampleMatch, EveryShapeAsTheReference) {
  std::mt19937 random(25);
  const PixelSize shapes[] = {{1, 5000}, {5000, 1}, {3, 4097}, {640, 480},
                              {13, 7},   {1, 1},    {2, 3},    {999, 1000}};
  for (PixelSize shape : shapes) {
    for (int channels : {1, 3}) {
      Samples s{shape, channels, {}};
      s.bytes.resize(static_cast<std::size_t>(shape.width) * shape.height * channels);
      for (std::uint8_t& b : s.bytes) b = static_cast<std::uint8_t>(random());
      for (PixelSize to : RunSizes(shape)) {
        if (std::uint64_t(to.width) * to.height > 4'000'000) continue;
        ExpectAsReference(s, to);
      }
      // A part of the picture, as a reduced decoding gives it.
      ExpectAsReference(s, {std::max(1, shape.width / 3), std::max(1, shape.height / 3)},
                        Extent{shape.width - 0.375, shape.height - 0.875});
    }
  }
}

// Each picture file in the folders given, in gray and in colour.
void ExpectFilesAsReference(const std::vector<fs::path>& folders) {
  int pictures = 0;
  for (const fs::path& folder : folders) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const GraphicKind* kind = GraphicKinds::Instance().Find(FileExtension(entry.path()));
      if (!entry.is_regular_file() || !kind || !kind->reads) continue;
      std::shared_ptr<const Bitmap> bitmap;
      try {
        FileSource source(entry.path().string());
        bitmap = kind->reader(source, {})->AsBitmap();
      } catch (const Exception&) {
        continue;  // the broken files of the suites
      }
      if (bitmap->Empty()) continue;
      SCOPED_TRACE(entry.path().string());
      ++pictures;
      const PixelSize size{bitmap->Width(), bitmap->Height()};
      Samples gray{size, 1, {}}, rgb{size, 3, {}};
      gray.bytes.resize(static_cast<std::size_t>(size.width) * size.height);
      rgb.bytes.resize(gray.bytes.size() * 3);
      for (std::int32_t y = 0; y < size.height; ++y) {
        bitmap->GrayRow(y, gray.bytes.data() + static_cast<std::size_t>(y) * size.width);
        bitmap->RgbRow(y, rgb.bytes.data() + static_cast<std::size_t>(y) * size.width * 3);
      }
      for (PixelSize to : RunSizes(size)) {
        if (std::uint64_t(to.width) * to.height > 4'000'000) continue;
        ExpectAsReference(gray, to);
        ExpectAsReference(rgb, to);
      }
    }
  }
  EXPECT_GT(pictures, 0);
}

// The pictures read straight to a run's size against the same pictures
// read whole and resampled, in gray and in colour, for each file in the
// folders the reader of whose kind reduces it.
void ExpectReducedAsWhole(const std::vector<fs::path>& folders) {
  int reduced = 0;
  for (const fs::path& folder : folders) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const GraphicKind* kind = GraphicKinds::Instance().Find(FileExtension(entry.path()));
      if (!entry.is_regular_file() || !kind || !kind->reads) continue;
      SCOPED_TRACE(entry.path().string());
      std::unique_ptr<Graphic> whole;
      try {
        FileSource source(entry.path().string());
        whole = kind->reader(source, {});
        if (whole->AsBitmap()->Empty()) continue;
      } catch (const Exception&) {
        continue;
      }
      const std::shared_ptr<const Bitmap> gray = whole->AsBitmap(), shown = whole->Display();
      const PixelSize size{gray->Width(), gray->Height()};
      for (const PixelSize to : RunSizes(size)) {
        if (to == size || std::uint64_t(to.width) * to.height > 4'000'000) continue;
        for (bool colour : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << to.width << " x " << to.height << " colour " << colour);
          FileSource source(entry.path().string());
          std::unique_ptr<Graphic> read;
          // The wish of a run that takes the picture at this size, by its
          // width or by its height.
          ScaleWish wish{to.width, std::nullopt, colour};
          if (FitSize(size, wish) != to) wish = {std::nullopt, to.height, colour};
          if (FitSize(size, wish) != to) continue;
          try {
            read = kind->reader(source, wish);
          } catch (const Exception&) {
            ADD_FAILURE() << "read whole but not reduced";
            continue;
          }
          const std::shared_ptr<const ReducedPicture> r = read->Reduced(to);
          if (!r) continue;  // a kind that decodes the picture whole
          ++reduced;
          EXPECT_EQ(read->Size(), size);
          std::vector<std::uint8_t> row(static_cast<std::size_t>(size.width) * 3);
          EXPECT_TRUE(r->gray == Resample(size, to, 1, [&](std::int32_t y) {
                        gray->GrayRow(y, row.data());
                        return row.data();
                      }));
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
  EXPECT_GT(reduced, 0);
  std::printf("%d reduced readings\n", reduced);
}

TEST(ResampleMatch, ReducedReadingAsWholeOverTheTestPictures) {
  ExpectReducedAsWhole({fs::path(GQ_TEST_DATA)});
}

TEST(ResampleMatch, ReducedReadingAsWholeOverTheSharedPhotos) {
  if (!fs::is_directory(GQ_SHARED_PHOTOS)) GTEST_SKIP() << "no shared photos";
  ExpectReducedAsWhole({fs::path(GQ_SHARED_PHOTOS)});
}

TEST(ResampleMatch, TestPicturesAsTheReference) {
  ExpectFilesAsReference({fs::path(GQ_TEST_DATA)});
}

TEST(ResampleMatch, SharedPhotosAsTheReference) {
  if (!fs::is_directory(GQ_SHARED_PHOTOS)) GTEST_SKIP() << "no shared photos";
  ExpectFilesAsReference({fs::path(GQ_SHARED_PHOTOS)});
}

}  // namespace
}  // namespace gq
