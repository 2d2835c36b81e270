// SPDX-License-Identifier: MIT
// The settings the command line's options give a run: a preset as the
// starting point, and the options given over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RunPlan.h"
#include "cli/CliOptions.h"
#include "engine/MosaicPresets.h"
#include "support/SameRun.h"

namespace gq {
namespace {

using Args = std::vector<std::string>;

// The run the options describe, as it is planned (the tone a layout takes
// where none is chosen applied).
MosaicSettings Parsed(const Args& args) { return RunPlan(ParseCliOptions(args).Request).Run(); }

// The settings of the preset of a name, as a run without options starts.
MosaicSettings Preset(const char* name) {
  const MosaicPreset* preset = FindPreset(name);
  EXPECT_NE(preset, nullptr) << name;
  return preset ? ApplyPreset(*preset, MosaicSettings{}) : MosaicSettings{};
}

TEST(CliOptions, EachPresetIsTheStartingPointOfTheRun) {
  // classic is the run without a preset.
  test::ExpectSameRun(Parsed({"--preset", "classic"}), Parsed({}));
  for (const MosaicPreset& preset : Presets()) {
    SCOPED_TRACE(preset.Name);
    test::ExpectSameRun(Parsed({"--preset", preset.Name}), Preset(preset.Name));
    test::ExpectSameRun(Parsed({std::string("--preset=") + preset.Name}), Preset(preset.Name));
  }
  // The photo and text presets reach the weights and the fitting, which
  // the classic run leaves off.
  for (const char* name : {"photo", "text"}) {
    SCOPED_TRACE(name);
    const MosaicSettings run = Parsed({"--preset", name});
    EXPECT_GT(run.WeightLow, 0);
    EXPECT_GT(run.WeightHigh, run.WeightLow);
    EXPECT_TRUE(run.FitInk);
    EXPECT_EQ(run.Tone.Mode, ToneMode::Auto);
  }
  EXPECT_EQ(Parsed({"--preset", "text"}).Layout, LayoutMode::Flow);
  const MosaicSettings classic = Parsed({});
  EXPECT_EQ(classic.WeightLow, 0);
  EXPECT_EQ(classic.WeightHigh, 0);
  EXPECT_FALSE(classic.FitInk);
}

TEST(CliOptions, TheOptionsGivenWinOverThePresetBeforeItOrAfter) {
  struct Case {
    const char* name;
    Args args;
    const char* preset;
    void (*change)(MosaicSettings&);  // what the other options change
  };
  const Case cases[] = {
      {"a number after it",
       {"--preset", "photo", "--levels", "30"},
       "photo",
       [](MosaicSettings& s) { s.Texts.Levels = "30"; }},
      {"a number before it",
       {"--max-size=40", "--min-size", "2", "--preset=photo"},
       "photo",
       [](MosaicSettings& s) {
         s.Texts.MaxSize = "40";
         s.Texts.MinSize = "2";
       }},
      {"the tone before it",
       {"--tone", "none", "--preset", "text"},
       "text",
       [](MosaicSettings& s) { s.Tone.Mode = ToneMode::None; }},
      {"a tone number before it",
       {"--brightness", "20", "--gamma", "1.5", "--preset", "photo"},
       "photo",
       [](MosaicSettings& s) {
         s.Tone.Brightness = 20;
         s.Tone.Gamma = 1.5;
       }},
      // The preset's own tone stays with another layout.
      {"the grid for text",
       {"--layout", "grid", "--preset", "text"},
       "text",
       [](MosaicSettings& s) { s.Layout = LayoutMode::Grid; }},
      {"flow for photo",
       {"--preset", "photo", "--layout", "flow"},
       "photo",
       [](MosaicSettings& s) { s.Layout = LayoutMode::Flow; }},
      // classic sets no tone: flow takes auto, as without the preset.
      {"flow for classic",
       {"--layout", "flow", "--preset", "classic"},
       "classic",
       [](MosaicSettings& s) {
         s.Layout = LayoutMode::Flow;
         s.Tone.Mode = ToneMode::Auto;
       }},
      {"the last preset",
       {"--preset", "photo", "--levels", "9", "--preset", "classic"},
       "classic",
       [](MosaicSettings& s) { s.Texts.Levels = "9"; }},
      {"what no preset sets",
       {"--case", "upper", "--preset", "photo", "--skip-spaces", "--colour"},
       "photo",
       [](MosaicSettings& s) {
         s.Case = CaseMode::Upper;
         s.SkipSpaces = true;
         s.Colour = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MosaicSettings expected = Preset(c.preset);
    c.change(expected);
    test::ExpectSameRun(Parsed(c.args), expected);
  }
}

TEST(CliOptions, AnUnknownPresetIsAUsageError) {
  for (const Args& args : {Args{"--preset", "poster"}, Args{"--preset=Photo"}, Args{"--preset="},
                           Args{"-o", "a.htm", "--preset", ""}}) {
    SCOPED_TRACE(args.back());
    try {
      ParseCliOptions(args);
      ADD_FAILURE() << "taken";
    } catch (const UsageError& e) {
      const std::string value =
          args.back().rfind("--preset=", 0) == 0 ? args.back().substr(9) : args.back();
      EXPECT_EQ(e.message, "--preset takes classic, photo or text, not '" + value + "'");
    }
  }
  try {
    ParseCliOptions({"--preset"});
    ADD_FAILURE() << "taken";
  } catch (const UsageError& e) {
    EXPECT_EQ(e.message, "option '--preset' needs a value");
  }
}

}  // namespace
}  // namespace gq
