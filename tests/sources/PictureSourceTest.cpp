// SPDX-License-Identifier: MIT
#include "sources/PictureSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engine/GenerateMosaic.h"
#include "pictures/BitmapReader.h"
#include "pictures/JpegReader.h"
#include "pictures/MetafileReader.h"
#include "platform/Exceptions.h"
#include "sources/SamplePicture.h"
#include "sources/TextSource.h"
#include "support/BitmapFixtures.h"
#include "support/QuiltPicture.h"
#include "support/TestSupport.h"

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

// Counts the cells a run hands over, and checks the order of the calls.
class CountingSink : public CellSink {
 public:
  void Begin(const MosaicSettings&) override {
    EXPECT_EQ(state, 0) << "Begin";
    state = 1;
  }
  void PutRun(const CellRun& run) override {
    EXPECT_EQ(state, 1) << "PutRun";
    cells += run.cells.size();
  }
  void End() override {
    EXPECT_EQ(state, 1) << "End";
    state = 2;
  }
  void Abandon() noexcept override { state = -1; }
  int state = 0;
  std::size_t cells = 0;
};

// Writes down every cell a run hands over, to tell runs apart.
class WritingSink : public CellSink {
 public:
  void Begin(const MosaicSettings&) override { cells.clear(); }
  void PutRun(const CellRun& run) override {
    for (const Cell& c : run.cells) {
      cells += std::to_string(c.font_size) + " " + std::to_string(c.left) + " " +
               std::to_string(c.top) + " " + std::string(c.glyph) + " " + std::to_string(c.colour) +
               "\n";
    }
  }
  void End() override {}
  void Abandon() noexcept override {}
  std::string cells;
};

TEST(PictureSource, BuiltInPictureGivesAboutTenThousandCells) {
  PictureSource source;
  StringTextLines text(InitialText());
  TextFeeds feeds;
  RandomGenerator random;
  CountingSink sink;
  GenerateMosaic(MosaicSettings{}, {source, text}, {feeds, random}, sink);
  EXPECT_EQ(sink.state, 2);
  EXPECT_EQ(sink.cells, 11328u);
  EXPECT_EQ(CountCells(MosaicSettings{}, source), 11328);
}

// The document tests, which stand below this layer, run a drawing of their
// own in place of the built-in picture: it is the same picture.
TEST(PictureSource, BuiltInPictureIsTheQuiltDrawingOfTheTests) {
  PictureSource source;
  source.TakeAsBitmap();
  test::QuiltPicture drawn;
  ASSERT_EQ(source.Width(), drawn.Width());
  ASSERT_EQ(source.Height(), drawn.Height());
  int differing = 0;
  for (std::int32_t y = 0; y < source.Height(); ++y) {
    const std::uint8_t* a = source.Row(y);
    const std::uint8_t* b = drawn.Row(y);
    for (std::int32_t x = 0; x < source.Width(); ++x) differing += a[x] != b[x];
  }
  EXPECT_EQ(differing, 0);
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

// A JPEG picture is decoded when loaded, in gray, and never again for a run
// without colours: not for its size, the cell count, nor the run. A colour
// run decodes its colours once, and they serve the picture box too.
TEST(PictureSource, AJpegPictureIsDecodedOncePerForm) {
  test::TempDir dir;
  test::WriteFile(dir / "photo.jpg", test::ReadFile(kJpegDir + "testorig.jpg"));
  PictureSource source;
  const std::uint64_t before = JpegDecodings();
  auto decodings = [&] { return JpegDecodings() - before; };
  source.LoadFromFile(dir / "photo.jpg");
  EXPECT_EQ(decodings(), 1u);
  EXPECT_EQ(source.OriginalSize(), (PixelSize{227, 149}));
  StringTextLines text(InitialText());
  TextFeeds feeds;
  RandomGenerator random;
  MosaicSettings job;
  WritingSink sink;
  EXPECT_GT(CountCells(job, source), 0);
  GenerateMosaic(job, {source, text}, {feeds, random}, sink);
  GenerateMosaic(job, {source, text}, {feeds, random}, sink);
  EXPECT_EQ(decodings(), 1u) << "gray runs";
  const std::string gray_document = sink.cells;

  job.Colour = true;
  GenerateMosaic(job, {source, text}, {feeds, random}, sink);
  EXPECT_EQ(decodings(), 2u) << "the first colour run";
  const std::string colour_document = sink.cells;
  EXPECT_NE(colour_document, gray_document);
  GenerateMosaic(job, {source, text}, {feeds, random}, sink);
  source.Display();
  EXPECT_EQ(decodings(), 2u) << "a second colour run and the picture box";
  EXPECT_EQ(sink.cells, colour_document);

  // Scaled, the picture is still not decoded again.
  source.ScaleTo(50, std::nullopt);
  GenerateMosaic(job, {source, text}, {feeds, random}, sink);
  job.Colour = false;
  GenerateMosaic(job, {source, text}, {feeds, random}, sink);
  EXPECT_EQ(decodings(), 2u) << "scaled runs";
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

// The gray values of a run, row after row.
std::vector<std::uint8_t> GrayOf(PictureSource& source) {
  std::vector<std::uint8_t> gray;
  for (std::int32_t y = 0; y < source.Height(); ++y) {
    const std::uint8_t* row = source.Row(y);
    gray.insert(gray.end(), row, row + source.Width());
  }
  return gray;
}

// A JPEG loaded for a run that shrinks it is decoded at a reduced scale and
// resampled from there: the run's size and colours are those of the picture
// decoded whole, its gray values close to them.
TEST(PictureSource, AJpegLoadedForAShrinkingRunKeepsItsSizeAndColours) {
  test::TempDir dir;
  test::WriteFile(dir / "photo.jpg", test::ReadFile(kJpegDir + "testorig.jpg"));
  struct Case {
    std::optional<std::int32_t> width, height;
  } cases[] = {{18, std::nullopt}, {std::nullopt, 12}, {9, 9}, {37, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width.value_or(0)) + " x " +
                 std::to_string(c.height.value_or(0)));
    PictureSource whole, wished;
    whole.LoadFromFile(dir / "photo.jpg");
    const std::uint64_t before = JpegDecodings();
    wished.LoadFromFile(dir / "photo.jpg", {c.width, c.height});
    EXPECT_EQ(JpegDecodings() - before, 1u);
    EXPECT_EQ(wished.OriginalSize(), whole.OriginalSize());
    for (PictureSource* source : {&whole, &wished}) {
      source->ScaleTo(c.width, c.height);
      source->TakeAsBitmap();
    }
    EXPECT_EQ(wished.RunSize(), whole.RunSize());
    ASSERT_EQ(wished.Width(), whole.Width());
    ASSERT_EQ(wished.Height(), whole.Height());
    EXPECT_EQ(JpegDecodings() - before, 1u) << "taken";
    EXPECT_GT(JpegScaleFor(wished.OriginalSize(), wished.RunSize()), 1);
    const std::vector<std::uint8_t> near = GrayOf(wished), far = GrayOf(whole);
    int largest = 0;
    double total = 0;
    for (std::size_t i = 0; i < near.size(); ++i) {
      largest = std::max(largest, std::abs(near[i] - far[i]));
      total += std::abs(near[i] - far[i]);
    }
    for (std::size_t i = 0; i < near.size(); ++i)
      if (std::abs(near[i] - far[i]) > 20)
        printf("at %zu,%zu: %d %d\n", i % wished.Width(), i / wished.Width(), near[i], far[i]);
    // At most 4 values apart, 0.4 to 0.9 on average. Resampled from the
    // whole padded bitmap instead of the part that is the picture, the rows
    // and columns drift apart: by 16 to 31 values, 2 to 3.8 on average.
    EXPECT_LE(largest, 8);
    EXPECT_LT(total / near.size(), 1.5);
    EXPECT_EQ(ColoursOf(wished), ColoursOf(whole));
    EXPECT_FALSE(ColoursOf(wished).empty());
  }
}

// A picture the reader decodes straight to the run's size gives the run the
// gray values and colours of the picture decoded whole and resampled; its
// colours, not wished, and another scale come from reading it whole again.
TEST(PictureSource, APictureReducedAsItIsDecodedIsThePictureDecodedWhole) {
  const std::string data = std::string(GQ_TEST_DATA) + "/";
  struct Case {
    const char* file;
    std::optional<std::int32_t> width, height;
    bool colour;
  } cases[] = {
      {"pngsuite/png/basn2c08.png", 7, std::nullopt, true},  // RGB
      {"pngsuite/png/basi2c08.png", 7, std::nullopt, true},  // RGB, interlaced
      {"pngsuite/png/basn3p04.png", std::nullopt, 5, true},  // a palette
      {"pngsuite/png/basn6a16.png", 11, std::nullopt,
       false},                                                // RGBA of 16 bits, colours not wished
      {"pngsuite/png/basn0g08.png", 3, std::nullopt, true},   // gray: no colours
      {"pngsuite/png/basi4a08.png", 50, std::nullopt, true},  // gray and alpha, interlaced, grown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PictureSource whole, wished;
    whole.LoadFromFile(data + c.file);
    wished.LoadFromFile(data + c.file, {c.width, c.height, c.colour});
    EXPECT_EQ(wished.OriginalSize(), whole.OriginalSize());
    for (PictureSource* source : {&whole, &wished}) {
      source->ScaleTo(c.width, c.height);
      source->TakeAsBitmap();
    }
    ASSERT_EQ(wished.Width(), whole.Width());
    ASSERT_EQ(wished.Height(), whole.Height());
    EXPECT_EQ(GrayOf(wished), GrayOf(whole));
    EXPECT_EQ(ColoursOf(wished), ColoursOf(whole));
    // Another scale than the wished one.
    for (PictureSource* source : {&whole, &wished}) {
      source->ScaleTo(4, std::nullopt);
      source->TakeAsBitmap();
    }
    EXPECT_EQ(GrayOf(wished), GrayOf(whole));
    EXPECT_EQ(ColoursOf(wished), ColoursOf(whole));
    EXPECT_EQ(wished.Display()->Width(), whole.Display()->Width());
  }
}

// A JPEG loaded for a run that takes its colours has them decoded row by
// row straight to the run's size, once: the colours of the picture decoded
// whole and resampled.
TEST(PictureSource, AJpegsColoursForAShrinkingRunAreThoseOfTheWholePicture) {
  test::TempDir dir;
  test::WriteFile(dir / "photo.jpg", test::ReadFile(kJpegDir + "testorig.jpg"));
  PictureSource whole, wished;
  whole.LoadFromFile(dir / "photo.jpg");
  wished.LoadFromFile(dir / "photo.jpg", {21, std::nullopt, true});
  for (PictureSource* source : {&whole, &wished}) {
    source->ScaleTo(21, std::nullopt);
    source->TakeAsBitmap();
  }
  const std::uint64_t before = JpegDecodings();
  EXPECT_EQ(ColoursOf(wished), ColoursOf(whole));
  EXPECT_EQ(JpegDecodings() - before, 2u);  // one each
  wished.TakeAsBitmap();
  EXPECT_EQ(ColoursOf(wished), ColoursOf(whole));
  EXPECT_EQ(JpegDecodings() - before, 2u) << "kept";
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
