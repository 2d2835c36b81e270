// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/MosaicSettings.h"

namespace gq {

// A starting point of a run, which the window's "Preset" box and the
// command line's --preset offer: the six numbers, the tone stage, the
// layout, the weights and the fitting of the ink. The rest of the settings
// (the case, the spaces, the text's encoding, the colours) are left as they
// are.
struct MosaicPreset {
  const char* Name;     // as --preset takes it
  const char* Caption;  // as the window's box shows it
  SettingTexts Texts;
  // None: the tone the layout takes unless one is chosen, at the numbers'
  // defaults, as a run without the preset takes it.
  std::optional<ToneSettings> Tone;
  LayoutMode Layout = LayoutMode::Grid;
  std::int32_t WeightLow = 0, WeightHigh = 0;  // 0: off
  bool FitInk = false;
};

// The presets, in the order the window offers them; the first, "classic",
// is the initial settings, which a run without a preset takes.
std::span<const MosaicPreset> Presets();
// The preset of a name; none for a name that is no preset's.
const MosaicPreset* FindPreset(std::string_view name);
// "classic, photo or text".
std::string PresetChoices();

// The tone stage the preset gives.
ToneSettings PresetTone(const MosaicPreset& preset);
// The settings with what the preset sets in place of theirs.
MosaicSettings ApplyPreset(const MosaicPreset& preset, MosaicSettings settings);

}  // namespace gq
