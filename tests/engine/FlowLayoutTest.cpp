// SPDX-License-Identifier: MIT
#include "engine/FlowLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/GenerateMosaic.h"
#include "engine/TextLines.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::RowsPicture;

// A font whose every character advances by half its size, with a line
// block 1.25 times the size, the baseline at the size. Its letters reach
// half the size above the baseline, b d h l t three quarters, and g p y a
// quarter below it; a space has no ink.
class HalfEmMeasure : public TextMeasure {
 public:
  double Advance(std::string_view, std::int32_t size) override { return 0.5 * size; }
  FlowBox Box(std::int32_t size) override { return {1.25 * size, double(size)}; }
  FlowBox Ink(std::string_view glyph, std::int32_t size) override {
    if (glyph == " ") return {};
    const bool tall = std::string_view("bdhlt").find(glyph) != std::string_view::npos;
    const bool deep = std::string_view("gpy").find(glyph) != std::string_view::npos;
    const double above = (tall ? 0.75 : 0.5) * size;
    return {above + (deep ? 0.25 * size : 0.0), above};
  }
};

struct Placed {
  std::string glyph;
  double x, advance;
  std::int32_t size;
  std::int32_t colour;
  std::int32_t weight = 0;
};
struct SetRun {
  double baseline;
  std::vector<Placed> clusters;
  std::string Text() const {
    std::string text;
    for (const Placed& p : clusters) text += p.glyph;
    return text;
  }
};

class FlowRecorder : public CellSink {
 public:
  void Begin(const MosaicSettings&) override {}
  // The measure the run is given.
  virtual TextMeasure* Measured() { return &measure; }
  void Page(const RunPage& page) override {
    if (!page.flow) ADD_FAILURE() << "a flowing run told a grid";
    width = page.width;
    height = page.height;
  }
  void PutRun(const CellRun& run) override {
    if (!run.baseline) {
      ADD_FAILURE() << "a flowing run put a row";
      return;
    }
    SetRun r{*run.baseline, {}};
    for (const Cell& c : run.cells) {
      r.clusters.push_back(
          {std::string(c.glyph), c.left, c.advance, c.font_size, c.colour, c.weight});
    }
    runs.push_back(std::move(r));
  }
  void End() override {}
  void Abandon() noexcept override {}

  // The words of every run, in order.
  std::vector<std::string> Words() const {
    std::vector<std::string> words;
    for (const SetRun& r : runs) {
      std::string word;
      for (const Placed& p : r.clusters) {
        if (p.glyph == " ") {
          if (!word.empty()) words.push_back(word);
          word.clear();
        } else {
          word += p.glyph;
        }
      }
      if (!word.empty()) words.push_back(word);
    }
    return words;
  }

  HalfEmMeasure measure;
  std::int64_t width = 0, height = 0;
  std::vector<SetRun> runs;
};

// A picture of width x height pixels, its gray value a function of x.
RowsPicture Columns(std::int32_t width, std::int32_t height,
                    std::uint8_t (*gray)(std::int32_t x, std::int32_t w)) {
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height));
  for (auto& row : rows) {
    for (std::int32_t x = 0; x < width; ++x) row.push_back(gray(x, width));
  }
  return RowsPicture(std::move(rows));
}

std::uint8_t Ramp(std::int32_t x, std::int32_t w) { return static_cast<std::uint8_t>(255 * x / w); }
std::uint8_t Black(std::int32_t, std::int32_t) { return 0; }
std::uint8_t White(std::int32_t, std::int32_t) { return 255; }
std::uint8_t LeftWhite(std::int32_t x, std::int32_t w) { return x < w / 2 ? 255 : 0; }

MosaicSettings FlowSettings(bool unicode = false) {
  MosaicSettings s;
  s.Layout = LayoutMode::Flow;
  s.Unicode = unicode;
  return s;
}

// One run of the text into the sink, with a fresh feed and generator.
void RunFlowInto(FlowRecorder& sink, const MosaicSettings& s, RowsPicture picture,
                 const std::string& text) {
  StringTextLines lines(text);
  TextFeeds feeds;
  RandomGenerator random;
  GenerateMosaic(s, {picture, lines}, {feeds, random, NoProgressSink(), nullptr, sink.Measured()},
                 sink);
}

FlowRecorder RunFlow(const MosaicSettings& s, RowsPicture picture, const std::string& text) {
  FlowRecorder sink;
  RunFlowInto(sink, s, std::move(picture), text);
  return sink;
}

// The largest size and the smallest, from the six numbers.
TEST(FlowSizes, FromTheSizeRule) {
  struct Case {
    const char *min, *max, *levels, *base, *random;
    std::int32_t largest, smallest;
  };
  const Case cases[] = {
      {"3", "15", "12", "0", "0", 15, 4},   // the initial numbers: the rule's own smallest
      {"0", "24", "24", "0", "0", 24, 6},   // a quarter of the largest size
      {"3", "15", "12", "6", "0", 21, 6},   // the base size: white gives it too
      {"3", "15", "12", "0", "4", 18, 4},   // the random part's largest value, in the pitch only
      {"10", "16", "3", "0", "0", 16, 12},  // the rule's own smallest size is larger
      {"3", "3", "12", "0", "0", 0, 0},     // no size at all
  };
  for (const Case& c : cases) {
    MosaicSettings s;
    s.Texts.MinSize = c.min;
    s.Texts.MaxSize = c.max;
    s.Texts.Levels = c.levels;
    s.Texts.BaseExtra = c.base;
    s.Texts.RandomExtra = c.random;
    const FlowSizes sizes = FlowSizesOf(ParseSettings(s));
    EXPECT_EQ(sizes.largest, c.largest)
        << c.min << " " << c.max << " " << c.base << " " << c.random;
    EXPECT_EQ(sizes.smallest, c.smallest) << c.min << " " << c.max << " " << c.base;
  }
}

// The rules every line keeps, on pictures and texts of several kinds.
TEST(FlowLayout, LinesKeepTheirRules) {
  // The lines are as high as the ink of the text's glyphs at the largest
  // size, 15, reaches above and below the baseline, in whole pixels.
  struct Case {
    const char* name;
    std::uint8_t (*gray)(std::int32_t, std::int32_t);
    std::string text;
    double pitch, baseline;
  };
  const Case cases[] = {
      {"ramp", Ramp, "the quick brown fox jumps over the lazy dog", 15, 12},  // 11.25 + 3.75
      {"black", Black, "a bb ccc dddd eeeee", 12, 12},
      {"white", White, "on a way", 12, 8},  // 7.5 + 3.75
      {"low", Ramp, "ace", 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MosaicSettings s = FlowSettings();
    const FlowRecorder out = RunFlow(s, Columns(40, 30, c.gray), c.text);
    const double pitch = c.pitch;
    EXPECT_EQ(out.width, 40 * 6 + 2 * 6);
    EXPECT_EQ(out.height, 30 * 6 + 2 * 6);
    ASSERT_EQ(out.runs.size(), static_cast<std::size_t>(std::floor(30 * 6 / pitch)));
    for (std::size_t i = 0; i < out.runs.size(); ++i) {
      const SetRun& run = out.runs[i];
      // One line after the other at the pitch.
      EXPECT_DOUBLE_EQ(run.baseline, 6 + i * pitch + c.baseline);
      ASSERT_FALSE(run.clusters.empty());
      EXPECT_NE(run.clusters.front().glyph, " ");
      EXPECT_NE(run.clusters.back().glyph, " ");
      EXPECT_GE(run.clusters.front().x, 6.0);
      const Placed& last = run.clusters.back();
      EXPECT_LE(last.x + last.advance, 6.0 + 40 * 6 + 1e-9);
      for (std::size_t k = 0; k < run.clusters.size(); ++k) {
        const Placed& p = run.clusters[k];
        EXPECT_GE(p.size, 4);
        EXPECT_LE(p.size, 15);
        EXPECT_DOUBLE_EQ(p.advance, 0.5 * p.size);
        // No overlap: each starts where the one before ends.
        if (k > 0) {
          const Placed& q = run.clusters[k - 1];
          EXPECT_NEAR(p.x, q.x + q.advance, 1e-9);
        }
      }
    }
  }
}

// Dark gives the largest size, white the smallest, and sizes follow the ramp.
TEST(FlowLayout, SizesFollowTheGrayValues) {
  const FlowRecorder black = RunFlow(FlowSettings(), Columns(20, 10, Black), "ab cd");
  const FlowRecorder white = RunFlow(FlowSettings(), Columns(20, 10, White), "ab cd");
  for (const SetRun& r : black.runs) {
    for (const Placed& p : r.clusters) EXPECT_EQ(p.size, 15);
  }
  for (const SetRun& r : white.runs) {
    for (const Placed& p : r.clusters) EXPECT_EQ(p.size, 4);
  }
  // Inverted, the light pixels get the large characters.
  MosaicSettings inverted = FlowSettings();
  inverted.Invert = true;
  const FlowRecorder light = RunFlow(inverted, Columns(20, 10, White), "ab cd");
  const FlowRecorder dark = RunFlow(inverted, Columns(20, 10, Black), "ab cd");
  ASSERT_FALSE(light.runs.empty());
  ASSERT_FALSE(dark.runs.empty());
  for (const SetRun& r : light.runs) {
    for (const Placed& p : r.clusters) EXPECT_EQ(p.size, 15);
  }
  for (const SetRun& r : dark.runs) {
    for (const Placed& p : r.clusters) EXPECT_EQ(p.size, 4);
  }
  const FlowRecorder ramp = RunFlow(FlowSettings(), Columns(60, 10, Ramp), "abcdefgh ijk");
  ASSERT_FALSE(ramp.runs.empty());
  const SetRun& first = ramp.runs.front();
  EXPECT_GT(first.clusters.front().size, first.clusters.back().size);
}

// Words stay whole, in the order of the text, which starts again when used
// up; a word wider than the line is broken where it passes the end.
TEST(FlowLayout, WordsInOrderAndWhole) {
  struct Case {
    bool unicode;
    std::string text;
    std::int32_t width;
  };
  const Case cases[] = {
      {false, "one two three four five six seven", 30},
      {true, "one two three four five six seven", 30},
      {true, "\xce\xb1\xce\xb2\xce\xb3 \xce\xb4\xce\xb5 \xce\xb6\xce\xb7\xce\xb8\xce\xb9", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FlowRecorder out = RunFlow(FlowSettings(c.unicode), Columns(c.width, 40, Ramp), c.text);
    std::vector<std::string> expected;
    for (std::size_t at = 0; at < c.text.size();) {
      const std::size_t space = std::min(c.text.find(' ', at), c.text.size());
      expected.push_back(c.text.substr(at, space - at));
      at = space + 1;
    }
    const std::vector<std::string> words = out.Words();
    ASSERT_GT(words.size(), 2 * expected.size()) << "the text starts again";
    for (std::size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(words[i], expected[i % expected.size()]) << i;
    }
  }
  // A 5-pixel picture is 30 CSS pixels across: a line holds 4 characters of
  // the largest size, and the long word is set in pieces, in order.
  const std::string word = "abcdefghijklmnopqrstuvwxyz";
  const FlowRecorder out = RunFlow(FlowSettings(), Columns(5, 60, Black), word + " xy");
  std::string joined;
  for (const SetRun& r : out.runs) {
    EXPECT_LE(r.clusters.size(), 4u);
    joined += r.Text();
  }
  EXPECT_EQ(joined.substr(0, word.size()), word);
  EXPECT_EQ(out.runs[6].Text(), "yz");
  EXPECT_EQ(out.runs[7].Text(), "xy") << "a short word is not broken";
}

// A line of the text passing to the next gives a space, joined or not.
TEST(FlowLayout, TextLinesAreJoined) {
  for (const bool join : {false, true}) {
    MosaicSettings s = FlowSettings();
    s.JoinLines = join;
    const FlowRecorder out = RunFlow(s, Columns(40, 40, Black), "alpha\r\nbeta\r\n\r\ngamma");
    const std::vector<std::string> words = out.Words();
    ASSERT_GE(words.size(), 6u);
    EXPECT_EQ(words[0], "alpha");
    EXPECT_EQ(words[1], "beta");
    EXPECT_EQ(words[2], "gamma");
    EXPECT_EQ(words[3], "alpha");
  }
}

// With "auto", where the picture is lighter than the smallest size shows,
// the space after a word makes up for it: letters of 4 asked for none add
// their own advance each (at most), so the space after "ab" grows from 2 to
// 6 pixels, set at size 12. Where the size shows the tone, and without
// "auto", a space keeps the size of the word before it.
TEST(FlowLayout, SpacesWidenWhereThePictureIsLighter) {
  struct Case {
    const char* name;
    ToneMode mode;
    std::uint8_t (*gray)(std::int32_t, std::int32_t);
    std::int32_t letters, space;
  };
  const Case cases[] = {
      {"white, auto", ToneMode::Auto, White, 4, 12},
      {"black, auto", ToneMode::Auto, Black, 15, 15},
      {"white, none", ToneMode::None, White, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MosaicSettings s = FlowSettings();
    s.Tone.Mode = c.mode;
    const FlowRecorder out = RunFlow(s, Columns(40, 10, c.gray), "ab cd ef");
    ASSERT_FALSE(out.runs.empty());
    std::size_t spaces = 0;
    for (const SetRun& r : out.runs) {
      for (std::size_t k = 0; k < r.clusters.size(); ++k) {
        const Placed& p = r.clusters[k];
        EXPECT_EQ(p.size, p.glyph == " " ? c.space : c.letters) << k;
        EXPECT_DOUBLE_EQ(p.advance, 0.5 * p.size);
        if (k > 0) {
          EXPECT_NEAR(p.x, r.clusters[k - 1].x + r.clusters[k - 1].advance, 1e-9);
        }
        spaces += p.glyph == " ";
      }
    }
    EXPECT_GT(spaces, 0u);
  }
}

// With a threshold, the paper the size rule leaves stays paper; the text
// runs on in the rest, its words whole.
TEST(FlowLayout, ThresholdLeavesPaper) {
  MosaicSettings s = FlowSettings();
  s.Tone.Threshold = 200;
  const FlowRecorder white = RunFlow(s, Columns(40, 20, White), "one two three");
  EXPECT_TRUE(white.runs.empty());
  const FlowRecorder half = RunFlow(s, Columns(40, 20, LeftWhite), "one two three");
  ASSERT_FALSE(half.runs.empty());
  for (const SetRun& r : half.runs) {
    EXPECT_GE(r.clusters.front().x, 6.0 + 20 * 6);
  }
  const std::vector<std::string> words = half.Words();
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i], (std::vector<std::string>{"one", "two", "three"})[i % 3]);
  }
  // Without a threshold white is the smallest size, not paper.
  const FlowRecorder plain = RunFlow(FlowSettings(), Columns(40, 20, LeftWhite), "one two three");
  EXPECT_LT(plain.runs.front().clusters.front().x, 6.0 + 1e-9);
}

// Characters that take no room end the run all the same.
TEST(FlowLayout, CharactersWithoutAnAdvanceEndTheRun) {
  class NoRoom final : public FlowRecorder {
   public:
    class Zero final : public HalfEmMeasure {
     public:
      double Advance(std::string_view, std::int32_t) override { return 0; }
    } zero;
    TextMeasure* Measured() override { return &zero; }
  } sink;
  RunFlowInto(sink, FlowSettings(), Columns(10, 10, Black), "abc def");
  ASSERT_FALSE(sink.runs.empty());
  for (const SetRun& r : sink.runs) EXPECT_LE(r.clusters.size(), 4096u);
}

// Sets a run from right to left, as the mirror of its reading order:
// each cell keeps its advance, the first at the right end.
void MirrorRun(std::span<Cell> run) {
  double width = 0;
  for (const Cell& c : run) width += c.advance;
  double x = run[0].left + width;
  for (Cell& c : run) {
    x -= c.advance;
    c.left = x;
  }
}

// A run that the shaping sets from right to left takes its sizes from where
// its characters are shown, not from where the reading order put them.
TEST(FlowLayout, SizesFollowWhereTheShapingPutsTheCharacters) {
  class Mirroring final : public FlowRecorder {
   public:
    class RightToLeft final : public HalfEmMeasure {
     public:
      void Shape(std::span<Cell> run) override { MirrorRun(run); }
    } rtl;
    TextMeasure* Measured() override { return &rtl; }
  } sink;
  RunFlowInto(sink, FlowSettings(), Columns(40, 10, Ramp), "abcdefghijklmnopqrstuvwxyz");
  ASSERT_FALSE(sink.runs.empty());
  for (const SetRun& r : sink.runs) {
    const Placed* leftmost = &r.clusters.front();
    const Placed* rightmost = &r.clusters.front();
    for (const Placed& p : r.clusters) {
      if (p.x < leftmost->x) leftmost = &p;
      if (p.x > rightmost->x) rightmost = &p;
    }
    // Dark on the left: the large characters are shown there.
    EXPECT_GT(leftmost->size, rightmost->size);
    EXPECT_GE(leftmost->x, 6.0);
  }
}

// Each character in the colour of the pixel under it.
TEST(FlowLayout, ColourOfThePixel) {
  MosaicSettings s = FlowSettings();
  s.Colour = true;
  const FlowRecorder out = RunFlow(s, Columns(40, 10, Black), "ab");
  ASSERT_FALSE(out.runs.empty());
  for (const Placed& p : out.runs.front().clusters) EXPECT_EQ(p.colour, 0);
  const FlowRecorder plain = RunFlow(FlowSettings(), Columns(40, 10, Black), "ab");
  for (const Placed& p : plain.runs.front().clusters) EXPECT_LT(p.colour, 0);
}

// A font of three faces, 200, 400 and 700: a heavier face is wider (its
// advance grows with the weight) and inks more; "i" inks half what most
// letters do, "m" twice, "x" nothing, like a space.
class WeightedMeasure : public HalfEmMeasure {
 public:
  double WeightedAdvance(std::string_view glyph, std::int32_t size, std::int32_t weight) override {
    return Advance(glyph, size) * (weight > 0 ? 0.75 + weight / 1600.0 : 1.0);
  }
};
class FaceInk final : public InkResponse {
 public:
  double Ink(std::int32_t size) const override { return std::min(1.0, 0.01 * size); }
  std::vector<std::int32_t> Weights(std::int32_t low, std::int32_t high) const override {
    std::vector<std::int32_t> in;
    for (const std::int32_t w : {200, 400, 700}) {
      if (w >= low && w <= high) in.push_back(w);
    }
    return in;
  }
  double GlyphArea(std::string_view glyph, std::int32_t size, std::int32_t weight) const override {
    if (glyph == " " || glyph == "x") return 0;
    const double shape = glyph == "i" ? 0.5 : glyph == "m" ? 2.0 : 1.0;
    return 0.08 * shape * size * size * (weight > 0 ? weight / 400.0 : 1.0);
  }
};

class WeightedRecorder : public FlowRecorder {
 public:
  TextMeasure* Measured() override { return &weighted; }
  WeightedMeasure weighted;
};
// The same, its runs shaped from right to left as the mirror of the
// reading order.
class RightToLeftRecorder final : public WeightedRecorder {
 public:
  class Mirror final : public WeightedMeasure {
   public:
    void Shape(std::span<Cell> run) override { MirrorRun(run); }
  } mirror;
  TextMeasure* Measured() override { return &mirror; }
};

void RunInkedFlow(FlowRecorder& sink, const MosaicSettings& s, RowsPicture picture,
                  const std::string& text) {
  StringTextLines lines(text);
  TextFeeds feeds;
  RandomGenerator random;
  const FaceInk ink;
  GenerateMosaic(s, {picture, lines}, {feeds, random, NoProgressSink(), &ink, sink.Measured()},
                 sink);
}

MosaicSettings InkedSettings(bool fit, bool weights) {
  MosaicSettings s = FlowSettings();
  s.Tone.Mode = ToneMode::None;
  s.FitInk = fit;
  if (weights) {
    s.WeightLow = 200;
    s.WeightHigh = 700;
  }
  return s;
}

std::uint8_t Gray(std::int32_t, std::int32_t) { return 128; }

// With weights, the darker columns get the heavier faces, and each
// character advances as wide as its face at its size is; without them,
// no character has a weight of its own.
TEST(FlowInk, WeightsFollowTheDarkness) {
  for (const bool weights : {false, true}) {
    WeightedRecorder sink;
    RunInkedFlow(sink, InkedSettings(false, weights), Columns(60, 20, Ramp),
                 "the quick brown fox jumps over the lazy dog ");
    ASSERT_FALSE(sink.runs.empty());
    for (const SetRun& r : sink.runs) {
      const Placed& first = r.clusters.front();
      const Placed& last = r.clusters.back();
      for (const Placed& p : r.clusters) {
        EXPECT_DOUBLE_EQ(p.advance, sink.weighted.WeightedAdvance(p.glyph, p.size, p.weight));
        if (weights) {
          EXPECT_TRUE(p.weight == 200 || p.weight == 400 || p.weight == 700) << p.weight;
        } else {
          EXPECT_EQ(p.weight, 0);
        }
      }
      if (weights) {
        EXPECT_EQ(first.weight, 700);  // black on the left
        EXPECT_EQ(last.weight, 200);
      }
    }
  }
}

// The ink of each character of a run by the faces' inks, per area of the
// page from its left, and the mean of a span of the run.
double InkOf(const Placed& p) { return FaceInk().GlyphArea(p.glyph, p.size, p.weight); }
double InkBetween(const SetRun& r, double from, double to) {
  double ink = 0;
  for (const Placed& p : r.clusters) {
    const double middle = p.x + p.advance / 2;
    if (middle >= from && middle < to) ink += InkOf(p);
  }
  return ink / (to - from);
}

// A flat gray comes out flat: the fitted ink of the first third of every
// line as that of its last third, the first lines as the last, whatever
// the letters' own inks; and a darker gray prints more ink.
TEST(FlowInk, FlatGrayStaysFlat) {
  struct Case {
    std::uint8_t (*gray)(std::int32_t, std::int32_t);
    bool weights;
  };
  const Case cases[] = {{Gray, false}, {Gray, true}};
  for (const Case& c : cases) {
    WeightedRecorder sink;
    RunInkedFlow(sink, InkedSettings(true, c.weights), Columns(90, 40, c.gray),
                 "mini mimic in time amid minims immix ");
    ASSERT_GT(sink.runs.size(), 4u);
    const double left = 6, right = 6 + 90 * 6.0, third = (right - left) / 3;
    double first_lines = 0, last_lines = 0;
    for (std::size_t i = 0; i < sink.runs.size(); ++i) {
      const SetRun& r = sink.runs[i];
      const double a = InkBetween(r, left, left + third);
      const double b = InkBetween(r, right - third, right);
      EXPECT_NEAR(a / b, 1.0, 0.2) << "line " << i << " weights " << c.weights;
      if (i < 2) first_lines += a + b;
      if (i + 2 >= sink.runs.size()) last_lines += a + b;
    }
    EXPECT_NEAR(first_lines / last_lines, 1.0, 0.15) << "weights " << c.weights;
    // Each letter its own ink: the light "i" is set larger than the dark "m".
    double i_size = 0, m_size = 0;
    int is = 0, ms = 0;
    for (const SetRun& r : sink.runs) {
      for (const Placed& p : r.clusters) {
        if (p.glyph == "i") i_size += p.size, ++is;
        if (p.glyph == "m") m_size += p.size, ++ms;
      }
    }
    EXPECT_GT(i_size / is, m_size / ms + 1) << "weights " << c.weights;
  }
  // Darker grays ink more.
  double previous = 0;
  for (const std::uint8_t v : {224, 160, 96, 32}) {
    WeightedRecorder sink;
    std::vector<std::vector<std::uint8_t>> rows(30, std::vector<std::uint8_t>(90, v));
    RunInkedFlow(sink, InkedSettings(true, true), RowsPicture(std::move(rows)),
                 "the quick brown fox jumps over the lazy dog ");
    double ink = 0;
    for (const SetRun& r : sink.runs) ink += InkBetween(r, 6, 6 + 90 * 6.0);
    EXPECT_GT(ink, previous * 1.1) << int(v);
    previous = ink;
  }
}

// What a character that inks nothing (a space, or the blank "x") could not
// give is made up by the character read after it: on a left-to-right line
// the one shown on its right, on a right-to-left line the one on its left.
TEST(FlowInk, ErrorCarriedTheWayTheLineIsRead) {
  for (const bool right_to_left : {false, true}) {
    WeightedRecorder ltr;
    RightToLeftRecorder rtl;
    WeightedRecorder& sink = right_to_left ? rtl : ltr;
    RunInkedFlow(sink, InkedSettings(true, false), Columns(90, 40, Gray), "aaaaaaxaaaaaaa ");
    double read_after = 0, read_before = 0;
    int n = 0;
    for (const SetRun& r : sink.runs) {
      std::vector<Placed> shown = r.clusters;
      std::sort(shown.begin(), shown.end(),
                [](const Placed& a, const Placed& b) { return a.x < b.x; });
      for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
        if (shown[i].glyph != "x") continue;
        const Placed& on_left = shown[i - 1];
        const Placed& on_right = shown[i + 1];
        if (on_left.glyph != "a" || on_right.glyph != "a") continue;
        read_after += InkOf(right_to_left ? on_left : on_right);
        read_before += InkOf(right_to_left ? on_right : on_left);
        ++n;
      }
    }
    ASSERT_GT(n, 10);
    EXPECT_GT(read_after, 1.3 * read_before) << "right to left " << right_to_left;
  }
}

}  // namespace
}  // namespace gq
