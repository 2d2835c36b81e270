// SPDX-License-Identifier: MIT
#include "engine/GenerateMosaic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/SizeRule.h"
#include "engine/TextLines.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::RecordingProgress;
using test::RowsPicture;

// A cell as the sink was handed it, its glyph copied.
struct Got {
  std::int32_t size;
  std::int64_t left, top;
  std::string glyph;
  std::int32_t colour = kOwnColour;
  friend bool operator==(const Got&, const Got&) = default;
};

void PrintTo(const Got& g, std::ostream* os) {
  *os << g.size << "/" << g.left << "/" << g.top << "/'" << g.glyph << "'/" << g.colour;
}

// Records what a run hands it, row by row; can fail at Begin.
class RecordingSink : public CellSink {
 public:
  void Begin(const MosaicSettings& s) override {
    events.push_back("begin");
    settings = s;
    if (fail_begin) throw EInOutError(5);
  }
  void Page(const RunPage& page) override {
    if (page.flow) ADD_FAILURE() << "a grid run told a flowing page";
    events.push_back("grid " + std::to_string(page.columns) + "x" + std::to_string(page.rows));
  }
  void PutRun(const CellRun& run) override {
    if (run.baseline) ADD_FAILURE() << "a grid run put a run on a baseline";
    events.push_back("row " + std::to_string(run.cells.size()));
    for (const Cell& c : run.cells) {
      // The corner of a cell's block is in whole pixels, as the documents
      // write it.
      EXPECT_EQ(c.left, std::floor(c.left));
      EXPECT_EQ(c.top, std::floor(c.top));
      this->cells.push_back({c.font_size, static_cast<std::int64_t>(c.left),
                             static_cast<std::int64_t>(c.top), std::string(c.glyph), c.colour});
    }
  }
  void End() override { events.push_back("end"); }
  void Abandon() noexcept override { events.push_back("abandon"); }

  bool fail_begin = false;
  MosaicSettings settings;
  std::vector<std::string> events;
  std::vector<Got> cells;
};

// The 3 x 2 picture of most runs here; its white pixel gives no cell.
RowsPicture Example() { return RowsPicture({{0, 128, 255}, {64, 200, 32}}); }

class GenerateMosaicTest : public ::testing::Test {
 protected:
  std::vector<Got> Run(GrayPicture& picture, const std::string& text = "Hi there") {
    StringTextLines lines(text);
    RecordingSink sink;
    GenerateMosaic(settings, {picture, lines}, {feeds, random, progress}, sink);
    events = sink.events;
    parsed = sink.settings;
    return sink.cells;
  }

  MosaicSettings settings;
  TextFeeds feeds;
  RandomGenerator random;
  RecordingProgress progress;
  std::vector<std::string> events;
  MosaicSettings parsed;
};

TEST_F(GenerateMosaicTest, TheWorkedExampleRowByRow) {
  RowsPicture pic = Example();
  EXPECT_EQ(Run(pic), (std::vector<Got>{{15, 4, 4, "H"},
                                        {9, 14, 8, "i"},
                                        {12, 6, 12, " "},
                                        {6, 15, 15, "t"},
                                        {13, 18, 12, "h"}}));
  // The white pixel gives no cell, so the first row hands over two.
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "grid 3x2", "row 2", "row 3", "end"}));
  EXPECT_EQ(progress.events, (std::vector<std::string>{"max 2", "pos 0", "pos 1", "pos 0"}));
  // The sink is begun with the numbers parsed.
  EXPECT_EQ(parsed.Levels, 12);
  EXPECT_EQ(parsed.GridSize, 6);
}

TEST_F(GenerateMosaicTest, RowsWithoutCellsAreNotHandedOver) {
  RowsPicture pic({{255, 255}, {0, 255}, {255, 255}});
  EXPECT_EQ(Run(pic).size(), 1u);
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "grid 2x3", "row 1", "end"}));
}

TEST_F(GenerateMosaicTest, UnicodeCellsKeepTheirClustersAcrossTheRow) {
  // Every cluster of a row stays valid until the row is handed over, also
  // when the row holds more bytes than the first cluster's buffer.
  settings.Unicode = true;
  RowsPicture pic({std::vector<std::uint8_t>(40, 0)});
  const std::string text =
      "\xCE\xB1"
      "e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
      "z";
  const std::vector<Got> cells = Run(pic, text);
  ASSERT_EQ(cells.size(), 40u);
  const std::string clusters[] = {"\xCE\xB1", "e\xCC\x81", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "z"};
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i].glyph, clusters[i % 4]) << i;
}

TEST_F(GenerateMosaicTest, LongClustersStayValidAcrossRowsOfManyBytes) {
  // A letter with a few hundred accents is one cluster, cut to the letter
  // and 30 accents, 61 bytes; two thousand cells of them fill more than the
  // row's first block. One of tens of thousands of accents is cut alike.
  settings.Unicode = true;
  std::string accents, kept_accents;
  for (int i = 0; i < 300; ++i) accents += "\xCC\x81";
  for (int i = 0; i < 30; ++i) kept_accents += "\xCC\x81";
  std::string huge = "o", kept_huge = "o";
  for (int i = 0; i < 40000; ++i) huge += "\xCC\x88";
  for (int i = 0; i < 30; ++i) kept_huge += "\xCC\x88";
  const std::string text = "a" + accents + huge + "c";
  const std::string clusters[] = {"a" + kept_accents, kept_huge, "c"};
  RowsPicture pic(std::vector<std::vector<std::uint8_t>>(2, std::vector<std::uint8_t>(2001, 0)));
  const std::vector<Got> cells = Run(pic, text);
  ASSERT_EQ(cells.size(), 4002u);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    ASSERT_EQ(cells[i].glyph, clusters[i % 3]) << i;
  }
}

TEST_F(GenerateMosaicTest, ClassicGlyphsStayValidAcrossTheRow) {
  RowsPicture pic({std::vector<std::uint8_t>(300, 0)});
  std::string text;
  for (int c = 33; c < 256; ++c) text += static_cast<char>(c);
  const std::vector<Got> cells = Run(pic, text);
  ASSERT_EQ(cells.size(), 300u);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i].glyph, std::string(1, text[i % text.size()])) << i;
  }
}

TEST_F(GenerateMosaicTest, ColoursComeFromThePixelsOrFromTheirGrayValues) {
  settings.Colour = true;
  test::ColourRowsPicture coloured(
      {{0, 128, 255}, {64, 200, 32}},
      {{0x000000, 0x1A2B3C, 0xFFFFFF}, {0xFF0000, 0x00FF7F, 0x0A0B0C}});
  std::vector<std::int32_t> colours;
  for (const Got& g : Run(coloured)) colours.push_back(g.colour);
  EXPECT_EQ(colours, (std::vector<std::int32_t>{0x000000, 0x1A2B3C, 0xFF0000, 0x00FF7F, 0x0A0B0C}));

  RowsPicture gray = Example();
  colours.clear();
  for (const Got& g : Run(gray)) colours.push_back(g.colour);
  EXPECT_EQ(colours, (std::vector<std::int32_t>{0x000000, 0x808080, 0x404040, 0xC8C8C8, 0x202020}));

  settings.Colour = false;
  for (const Got& g : Run(coloured)) EXPECT_EQ(g.colour, kOwnColour);
  EXPECT_EQ(coloured.colour_rows_asked, 2);  // only by the run with colours
}

TEST_F(GenerateMosaicTest, RandomSizesContinueAcrossRuns) {
  RowsPicture pic = Example();
  settings.Texts.RandomExtra = "10";
  std::vector<std::int32_t> first, second;
  for (const Got& g : Run(pic)) first.push_back(g.size);
  for (const Got& g : Run(pic)) second.push_back(g.size);
  EXPECT_EQ(first, (std::vector<std::int32_t>{15, 9, 20, 8, 15}));
  EXPECT_EQ(second, (std::vector<std::int32_t>{21, 12, 13, 9, 17}));
}

TEST_F(GenerateMosaicTest, InvertedSizesAreThoseOfTheOppositeGray) {
  settings.Texts.BaseExtra = "1";
  settings.Invert = true;
  std::vector<std::vector<std::uint8_t>> rows(16, std::vector<std::uint8_t>(16));
  for (int v = 0; v < 256; ++v) rows[v / 16][v % 16] = static_cast<std::uint8_t>(v);
  RowsPicture pic(rows);
  const std::vector<Got> cells = Run(pic, "x");
  ASSERT_EQ(cells.size(), 256u);
  for (int v = 0; v < 256; ++v) {
    const CellSize size = ComputeCellSize(255 - v, 12, 3, 15, 1);
    EXPECT_EQ(cells[v],
              (Got{size.size, 12 + 6 * (v % 16) - size.half, 12 + 6 * (v / 16) - size.half, "x"}))
        << v;
  }
}

TEST_F(GenerateMosaicTest, FailuresBeforeTheSinkLeaveItUntouched) {
  RowsPicture pic = Example();
  settings.Texts.MinSize = "y1";
  settings.Texts.GridSize = "6 ";
  StringTextLines text("Hi");
  RecordingSink sink;
  try {
    GenerateMosaic(settings, {pic, text}, {feeds, random, progress}, sink);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'y1' ist kein gültiger Integerwert");  // parsed first
  }
  settings = MosaicSettings{};
  StringTextLines blank(" \r\n\t");
  EXPECT_THROW(GenerateMosaic(settings, {pic, blank}, {feeds, random, progress}, sink), EEmptyText);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_TRUE(progress.events.empty());
}

TEST_F(GenerateMosaicTest, ANumberTextIsQuotedInItsMessageAsTyped) {
  const std::pair<const char*, const char*> cases[] = {
      {"\xC3\xBC", "'\xC3\xBC' ist kein gültiger Integerwert"},
      // What the code page of the boxes lacks shows as '?'.
      {"\xC5\x82", "'?' ist kein gültiger Integerwert"},
      {"", "'' ist kein gültiger Integerwert"},
  };
  RowsPicture pic = Example();
  for (const auto& [text, message] : cases) {
    settings.Texts.MaxSize = text;
    try {
      Run(pic);
      ADD_FAILURE() << text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

TEST_F(GenerateMosaicTest, AFailureInTheRunAbandonsTheSink) {
  RowsPicture pic = Example();
  // Levels 0 fails at the first pixel, after the sink was begun.
  settings.Texts.Levels = "0";
  StringTextLines text("Hi");
  RecordingSink sink;
  EXPECT_THROW(GenerateMosaic(settings, {pic, text}, {feeds, random, progress}, sink), EZeroDivide);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"begin", "grid 3x2", "abandon"}));
  // The progress bar keeps its place; nothing resets it to 0.
  EXPECT_EQ(progress.events, (std::vector<std::string>{"max 2", "pos 0"}));

  RecordingSink refusing;
  refusing.fail_begin = true;
  settings = MosaicSettings{};
  EXPECT_THROW(GenerateMosaic(settings, {pic, text}, {feeds, random, progress}, refusing),
               EInOutError);
  EXPECT_EQ(refusing.events, (std::vector<std::string>{"begin", "abandon"}));
}

TEST_F(GenerateMosaicTest, CountCellsCountsWhatARunWrites) {
  RowsPicture pic = Example();
  EXPECT_EQ(CountCells(settings, pic), 5);
  settings.Texts.BaseExtra = "-100";
  EXPECT_EQ(CountCells(settings, pic), 0);
  settings.Texts.BaseExtra = "x";
  EXPECT_EQ(CountCells(settings, pic), 0);
}

}  // namespace
}  // namespace gq
