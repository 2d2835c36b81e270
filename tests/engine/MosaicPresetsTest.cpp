// SPDX-License-Identifier: MIT
#include "engine/MosaicPresets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/ToneLimits.h"

namespace gq {
namespace {

// Presets() must be non-empty with "classic" at the front, and FindPreset must hand back the
// address of the table entry itself, so comparing pointers shows each name finds its own preset.
TEST(MosaicPresets, EachIsFoundByItsNameAndClassicComesFirst) {
  ASSERT_FALSE(Presets().empty());
  EXPECT_STREQ(Presets().front().Name, "classic");
  std::set<std::string> names, captions;
  for (const MosaicPreset& preset : Presets()) {
    EXPECT_EQ(FindPreset(preset.Name), &preset);
    names.insert(preset.Name);
    captions.insert(preset.Caption);
  }
  // Equal set and table sizes show that no two presets share a name or a caption.
  EXPECT_EQ(names.size(), Presets().size());
  EXPECT_EQ(captions.size(), Presets().size());
  // Lookup is exact: a different case, a trailing space, an empty name or an unknown name all give
  // null.
  for (const char* name : {"", "Classic", "photo ", "poster"}) {
    EXPECT_EQ(FindPreset(name), nullptr) << name;
  }
  EXPECT_EQ(PresetChoices(), "classic, photo or text");
}

TEST(MosaicPresets, ClassicGivesBackTheInitialSettingsAndLeavesTheRest) {
  MosaicSettings changed;
  // Every text field is set away from its initial value, so each check below catches a field that
  // classic fails to restore.
  changed.Texts = {"1", "30", "40", "5", "2", "3"};
  changed.Tone.Mode = ToneMode::Equalize;
  changed.Tone.Brightness = 10;
  changed.Tone.Threshold = 200;
  changed.Layout = LayoutMode::Flow;
  changed.WeightLow = 300;
  changed.WeightHigh = 800;
  changed.FitInk = true;
  changed.Case = CaseMode::Lower;
  changed.SkipSpaces = changed.JoinLines = changed.Unicode = changed.Colour = changed.Invert = true;

  const MosaicSettings initial;
  // ApplyPreset returns new settings built from the preset and the given ones; the checks split
  // the fields into those classic resets and those it passes through.
  const MosaicSettings s = ApplyPreset(*FindPreset("classic"), changed);
  EXPECT_EQ(s.Texts.MinSize, initial.Texts.MinSize);
  EXPECT_EQ(s.Texts.MaxSize, initial.Texts.MaxSize);
  EXPECT_EQ(s.Texts.Levels, initial.Texts.Levels);
  EXPECT_EQ(s.Texts.GridSize, initial.Texts.GridSize);
  EXPECT_EQ(s.Texts.RandomExtra, initial.Texts.RandomExtra);
  EXPECT_EQ(s.Texts.BaseExtra, initial.Texts.BaseExtra);
  EXPECT_TRUE(s.Tone.IsIdentity());
  EXPECT_EQ(s.Layout, LayoutMode::Grid);
  EXPECT_EQ(s.WeightLow, 0);
  EXPECT_EQ(s.WeightHigh, 0);
  EXPECT_FALSE(s.FitInk);
  // What no preset sets.
  EXPECT_EQ(s.Case, CaseMode::Lower);
  EXPECT_TRUE(s.SkipSpaces && s.JoinLines && s.Unicode && s.Colour && s.Invert);
  // classic sets no tone of its own: the layout's, as a run without it.
  EXPECT_FALSE(FindPreset("classic")->Tone);
}

TEST(MosaicPresets, EveryPresetIsARunTheFrontEndsTake) {
  for (const MosaicPreset& preset : Presets()) {
    SCOPED_TRACE(preset.Name);
    MosaicSettings s;
    // ASSERT_NO_THROW ends this preset's checks if parsing fails, since the checks after it read
    // the parsed values.
    ASSERT_NO_THROW(s = ParseSettings(ApplyPreset(preset, MosaicSettings{})));
    EXPECT_GE(s.MinSize, 0);
    EXPECT_GT(s.MaxSize, s.MinSize);
    EXPECT_GE(s.Levels, 2);
    EXPECT_LE(s.Levels, 255);
    EXPECT_GT(s.GridSize, 0);
    // The weights are off, or a range of CSS weights, the lighter first.
    if (s.WeightLow == 0 || s.WeightHigh == 0) {
      EXPECT_EQ(s.WeightLow, s.WeightHigh);
    } else {
      EXPECT_GE(s.WeightLow, 100);
      EXPECT_LE(s.WeightLow, s.WeightHigh);
      EXPECT_LE(s.WeightHigh, 900);
    }
    // The tone mode the preset gives must come through parsing unchanged.
    EXPECT_EQ(PresetTone(preset).Mode, s.Tone.Mode);
  }
  // photo looks like the picture on the grid, text in lines to read; both
  // with their tones matched to the ink.
  EXPECT_EQ(FindPreset("photo")->Layout, LayoutMode::Grid);
  EXPECT_EQ(FindPreset("text")->Layout, LayoutMode::Flow);
  for (const char* name : {"photo", "text"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(PresetTone(*FindPreset(name)).Mode, ToneMode::Auto);
    EXPECT_TRUE(FindPreset(name)->FitInk);
    EXPECT_GT(FindPreset(name)->WeightLow, 0);
  }
}

}  // namespace
}  // namespace gq
