// SPDX-License-Identifier: MIT
#include "app/RunPlan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MosaicPreview.h"
#include "app/MosaicRequest.h"
#include "platform/Exceptions.h"
#include "sources/TextSource.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::ReadFile;
using test::TempDir;

const std::string kPicture = std::string(GQ_TEST_DATA) + "/bmpsuite/g/pal8.bmp";

// A picture source that counts how often a run takes its picture (each
// take resamples it).
class CountingSource final : public PictureSource {
 public:
  void TakeAsBitmap() override {
    ++takes;
    PictureSource::TakeAsBitmap();
  }
  int takes = 0;
};

struct Case {
  const char* name;
  DocumentFormat format;
  LayoutMode layout;
  ToneMode tone;
  bool warn;
  bool strict;
  bool likeness;
  bool text_file;
};

// Every path through a request: the counts before the run (the warning of a
// large document, a PDF's budget, the strict refusal of an empty one), the
// ink meter, the reach of a text file, the likeness, both layouts.
const Case kCases[] = {
    {"plain", DocumentFormat::Html, LayoutMode::Grid, ToneMode::None, false, false, false, false},
    {"warned", DocumentFormat::Html, LayoutMode::Grid, ToneMode::Equalize, true, false, false,
     false},
    {"strict pdf", DocumentFormat::Pdf, LayoutMode::Grid, ToneMode::Auto, true, true, false, true},
    {"likeness", DocumentFormat::Svg, LayoutMode::Grid, ToneMode::Auto, true, true, true, true},
    {"flow", DocumentFormat::Html, LayoutMode::Flow, ToneMode::Auto, true, true, false, true},
    {"flow pdf", DocumentFormat::Pdf, LayoutMode::Flow, ToneMode::Equalize, true, false, true,
     false},
};

TEST(RunPlan, ARequestParsesItsSettingsOnceAndTakesItsPictureOnce) {
  TempDir dir;
  const std::string text_file = dir / "text.txt";
  test::WriteFile(text_file, "Lorem ipsum dolor sit amet");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MosaicRequest request;
    request.PictureFile = kPicture;
    request.Width = 60;
    request.Run.Layout = c.layout;
    request.Run.Tone.Mode = c.tone;
    request.Document.Format = c.format;
    request.Document.FontName = "DejaVu Sans";
    request.Document.Path = dir / (std::string("out.") + FormatName(c.format));
    request.WarnOfLargeDocument = c.warn;
    request.Strict = c.strict;
    request.Likeness = c.likeness;
    if (c.text_file) request.TextFile = text_file;
    CountingSource picture;
    TextFeeds feeds;
    RandomGenerator random;
    const std::int64_t before = SettingsParsedCount();
    const RequestResult result = RunRequest(request, {picture, feeds, random});
    EXPECT_EQ(SettingsParsedCount() - before, 1);
    EXPECT_EQ(picture.takes, 1);
    EXPECT_FALSE(result.no_cell);
    EXPECT_GT(std::filesystem::file_size(request.Document.Path), 100u);
  }
}

TEST(RunPlan, ATonelessRequestTakesTheToneOfItsLayout) {
  TempDir dir;
  for (const LayoutMode layout : {LayoutMode::Grid, LayoutMode::Flow}) {
    MosaicRequest request;
    request.Run.Layout = layout;
    request.Run.Tone.Mode = ToneMode::Equalize;
    request.ToneOfLayout = true;
    EXPECT_EQ(RunPlan(request).Run().Tone.Mode, DefaultToneMode(layout));
    // Chosen, it stays.
    request.ToneOfLayout = false;
    EXPECT_EQ(RunPlan(request).Run().Tone.Mode, ToneMode::Equalize);
  }
  // The run writes what the default tone chosen by hand writes.
  MosaicRequest chosen;
  chosen.Run.Layout = LayoutMode::Flow;
  chosen.Run.Tone.Mode = DefaultToneMode(LayoutMode::Flow);
  chosen.Document.FontName = "DejaVu Sans";
  chosen.Document.Path = dir / "chosen.htm";
  MosaicRequest left = chosen;
  left.Run.Tone.Mode = ToneMode::Equalize;
  left.ToneOfLayout = true;
  left.Document.Path = dir / "left.htm";
  for (const MosaicRequest* request : {&chosen, &left}) {
    PictureSource picture;
    TextFeeds feeds;
    RandomGenerator random;
    RunRequest(*request, {picture, feeds, random});
  }
  EXPECT_EQ(ReadFile(left.Document.Path), ReadFile(chosen.Document.Path));
}

TEST(RunPlan, SettingsThatDoNotParseFailWhereTheRunNeedsThem) {
  MosaicRequest request;
  request.Run.Texts.Levels = "many";
  const RunPlan plan(request);
  EXPECT_EQ(plan.IfParsed(), nullptr);
  EXPECT_TRUE(plan.NotANumber());
  EXPECT_EQ(plan.Run().Texts.Levels, "many");
  EXPECT_THROW(plan.Settings(), EConvertError);
  request.Run.Texts.Levels = "12";
  request.Run.Tone.Gamma = 50;  // beyond its limits
  const RunPlan toned(request);
  EXPECT_FALSE(toned.NotANumber());
  EXPECT_THROW(toned.Settings(), Exception);
}

// The preview draws the run the request's plan would make, and tells the
// size of the HTML document that run writes, to the byte (counted, not
// written), without parsing the settings again.
TEST(MosaicPreview, CountsTheHtmlDocumentTheRunWritesAndParsesOnce) {
  TempDir dir;
  PictureSource source;
  source.LoadFromFile(kPicture);
  source.ScaleTo(48, std::nullopt);
  HeldPicture held(source);
  const StringTextLines text("Glyphs & <quilts> – äöü");
  for (const LayoutMode layout : {LayoutMode::Grid, LayoutMode::Flow}) {
    for (const bool unicode : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(layout)) + (unicode ? " unicode" : ""));
      MosaicRequest request;
      request.Run.Layout = layout;
      request.Run.Unicode = unicode;
      request.Run.Colour = unicode;
      request.Run.Texts.RandomExtra = "3";
      request.Run.Tone.Mode = layout == LayoutMode::Flow ? ToneMode::Auto : ToneMode::Equalize;
      request.Document.FontName = "DejaVu Sans";
      request.Document.Path = dir / "run.htm";
      const RunPlan plan(request);
      RandomGenerator preview_random;
      const std::int64_t before = SettingsParsedCount();
      const PreviewDrawing drawing = DrawPreview(plan, {held, text, preview_random});
      EXPECT_EQ(SettingsParsedCount(), before);  // the plan's numbers
      EXPECT_GT(drawing.cells, 0);
      EXPECT_TRUE(drawing.image.pixels);
      EXPECT_EQ(drawing.flow, layout == LayoutMode::Flow);

      TextFeeds feeds;
      RandomGenerator run_random;
      RunRequest(plan, {source, feeds, run_random, &text});
      EXPECT_EQ(drawing.html_bytes,
                static_cast<std::int64_t>(std::filesystem::file_size(request.Document.Path)));
    }
  }
}

// A kept meter serves the next drawing while the font, the pitch, the code
// and the text's characters stay; any of them changed, a new one measures.
// A drawing with a kept meter is the drawing without one.
TEST(MosaicPreview, AKeptInkMeterServesWhileWhatItMeasuresStays) {
  PictureSource source;
  source.LoadFromFile(kPicture);
  source.ScaleTo(40, std::nullopt);
  HeldPicture held(source);
  const StringTextLines text("Glyphs and quilts");
  const StringTextLines other("Other letters");
  const auto plan_of = [](const std::function<void(MosaicRequest&)>& change) {
    MosaicRequest request;
    request.Run.FitInk = true;
    request.Run.WeightLow = 200;
    request.Run.WeightHigh = 700;
    request.Document.FontName = "DejaVu Sans";
    change(request);
    return RunPlan(request);
  };
  KeptInkMeter kept;
  const RunPlan plan = plan_of([](MosaicRequest&) {});
  InkMeter* first = kept.For(plan, text);
  ASSERT_NE(first, nullptr);
  // Another tone and other weights measure the same glyphs.
  EXPECT_EQ(kept.For(plan_of([](MosaicRequest& r) { r.Run.Tone.Mode = ToneMode::Auto; }), text),
            first);
  EXPECT_EQ(kept.For(plan_of([](MosaicRequest& r) { r.Run.WeightHigh = 900; }), text), first);
  struct Changed {
    const char* name;
    std::function<void(MosaicRequest&)> change;
    bool other_text;
  };
  const Changed changes[] = {
      {"font", [](MosaicRequest& r) { r.Document.FontName = "DejaVu Serif"; }, false},
      {"pitch", [](MosaicRequest& r) { r.Run.Texts.GridSize = "8"; }, false},
      {"code", [](MosaicRequest& r) { r.Run.Unicode = true; }, false},
      {"text", [](MosaicRequest&) {}, true},
  };
  for (const Changed& c : changes) {
    SCOPED_TRACE(c.name);
    KeptInkMeter fresh;
    fresh.For(plan, text);
    const RunPlan changed = plan_of(c.change);
    InkMeter* after = fresh.For(changed, c.other_text ? other : text);
    ASSERT_NE(after, nullptr);
    // The meter it made measures as a meter made for the change would.
    const std::unique_ptr<InkMeter> made = InkFor(changed, c.other_text ? other : text);
    EXPECT_DOUBLE_EQ(after->Ink(12), made->Ink(12));
    EXPECT_DOUBLE_EQ(after->GlyphInk("G", 12, 700), made->GlyphInk("G", 12, 700));
  }
  // None where the run measures no ink.
  EXPECT_EQ(kept.For(plan_of([](MosaicRequest& r) {
                       r.Run.FitInk = false;
                       r.Run.WeightLow = r.Run.WeightHigh = 0;
                     }),
                     text),
            nullptr);
  // The drawing with the kept meter is the one without.
  RandomGenerator a, b;
  const PreviewDrawing with = DrawPreview(plan, {held, text, a, nullptr, {}, &kept});
  const PreviewDrawing without = DrawPreview(plan, {held, text, b});
  ASSERT_TRUE(with.image.pixels && without.image.pixels);
  EXPECT_EQ(with.cells, without.cells);
  EXPECT_EQ(with.html_bytes, without.html_bytes);
  EXPECT_EQ(0, std::memcmp(with.image.pixels.get(), without.image.pixels.get(),
                           static_cast<std::size_t>(with.image.stride) *
                               static_cast<std::size_t>(with.image.height)));
}

}  // namespace
}  // namespace gq
