// SPDX-License-Identifier: MIT
#include "engine/MosaicPresets.h"

#include <iterator>

#include "engine/ToneLimits.h"

namespace gq {

namespace {

ToneSettings ToneOf(ToneMode mode) {
  ToneSettings tone;
  tone.Mode = mode;
  return tone;
}

SettingTexts Sizes(const char* min_size, const char* max_size, const char* levels) {
  SettingTexts texts;
  texts.MinSize = min_size;
  texts.MaxSize = max_size;
  texts.Levels = levels;
  return texts;
}

// The one table of the presets: name, caption, numbers, tone, layout,
// weights, fitting. "photo" takes every whole size from 0 to 20, the
// picture's tones matched to the ink, heavier letters for the darker pixels
// and each letter's own ink: on the shared photographs at 160 cells across
// (DejaVu Sans, bench/likeness_photos.sh) the SSIM after the blur is 0.720
// there, against 0.713 at the classic sizes, 0.717 at 0 to 18 and 0.692 at
// 0 to 24, where the largest letters reach too far into the cells around
// them; the weight range beyond 200-700 changes nothing for a family of
// three faces. "text" the same ink on the flowing layout, at the classic
// sizes, which keep the lines readable.
const MosaicPreset kPresets[] = {
    {"classic", "classic", SettingTexts{}, std::nullopt, LayoutMode::Grid, 0, 0, false},
    {"photo", "photo (most like the picture)", Sizes("0", "20", "21"), ToneOf(ToneMode::Auto),
     LayoutMode::Grid, 200, 700, true},
    {"text", "text (lines to read)", SettingTexts{}, ToneOf(ToneMode::Auto), LayoutMode::Flow, 200,
     700, true},
};

}  // namespace

std::span<const MosaicPreset> Presets() { return kPresets; }

const MosaicPreset* FindPreset(std::string_view name) {
  for (const MosaicPreset& preset : kPresets) {
    if (name == preset.Name) return &preset;
  }
  return nullptr;
}

std::string PresetChoices() {
  std::string choices;
  for (std::size_t i = 0; i < std::size(kPresets); ++i) {
    if (i > 0) choices += i + 1 == std::size(kPresets) ? " or " : ", ";
    choices += kPresets[i].Name;
  }
  return choices;
}

ToneSettings PresetTone(const MosaicPreset& preset) {
  if (preset.Tone) return *preset.Tone;
  ToneSettings tone;
  tone.Mode = DefaultToneMode(preset.Layout);
  return tone;
}

MosaicSettings ApplyPreset(const MosaicPreset& preset, MosaicSettings settings) {
  settings.Texts = preset.Texts;
  settings.Tone = PresetTone(preset);
  settings.Layout = preset.Layout;
  settings.WeightLow = preset.WeightLow;
  settings.WeightHigh = preset.WeightHigh;
  settings.FitInk = preset.FitInk;
  return settings;
}

}  // namespace gq
