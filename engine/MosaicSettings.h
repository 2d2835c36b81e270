// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/PageColours.h"

namespace gq {

enum class CaseMode { None, Upper, Lower };

// The six number boxes as typed, with their initial texts.
struct SettingTexts {
  std::string MinSize = "3";
  std::string MaxSize = "15";
  std::string Levels = "12";
  std::string GridSize = "6";
  std::string RandomExtra = "0";
  std::string BaseExtra = "0";
};

// What a front end chooses for a run: the number boxes as typed, the font
// and the treatment of the characters. Texts are bytes of the 8-bit code
// page; the font name and the lines of the text too, or UTF-8 when Unicode
// is set, and then every cell holds one grapheme cluster.
struct MosaicChoices {
  SettingTexts Texts;
  std::string FontName = "Verdana";
  CaseMode Case = CaseMode::None;
  bool SkipSpaces = false;
  // Each cell in the colour of its pixel; the sizes stay those of the gray
  // values.
  bool Colour = false;
  // The light pixels get the large characters: every gray value is taken as
  // 255 - gray by the size rule. Colours stay the picture's.
  bool Invert = false;
  // Where the feed passes from one line to the next, it yields a space.
  bool JoinLines = false;
  // The colours of the page and of the letters; none keeps the document's
  // own (white and black). A cell's own colour wins over the letters'.
  std::optional<RgbValue> Background;
  std::optional<RgbValue> Foreground;
  bool Unicode = false;
};

// The font name as UTF-8.
std::string FontNameUtf8(const MosaicChoices& choices);

// The choices of one run with their numbers parsed.
struct MosaicSettings : MosaicChoices {
  std::int32_t Levels = 0;
  std::int32_t MinSize = 0;
  std::int32_t MaxSize = 0;
  std::int32_t BaseExtra = 0;
  std::int32_t RandomExtra = 0;
  std::int32_t GridSize = 0;
};

// Parses the texts in the order MinSize, MaxSize, Levels, GridSize,
// RandomExtra, BaseExtra; the first that is not an integer raises its
// EConvertError.
MosaicSettings ParseSettings(const MosaicChoices& choices);

}  // namespace gq
