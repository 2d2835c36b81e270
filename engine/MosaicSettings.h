// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ToneLimits.h"

namespace gq {

enum class CaseMode { None, Upper, Lower };

// The six number boxes as typed (UTF-8), with their initial texts.
struct SettingTexts {
  std::string MinSize = "3";
  std::string MaxSize = "15";
  std::string Levels = "12";
  std::string GridSize = "6";
  std::string RandomExtra = "0";
  std::string BaseExtra = "0";
};

// How the picture's gray values are changed before the size rule takes
// them: a new gray value for each old one.
enum class ToneMode {
  None,      // as they are: the classic document
  Auto,      // stretched, then matched to the ink each size puts on paper
  Equalize,  // histogram equalisation
};

// The tone stage: the mode, then brightness, contrast, gamma and threshold,
// in that order, each within its limits (kToneLimits). At the defaults every
// gray value stays as it is.
struct ToneSettings {
  ToneMode Mode = ToneMode::None;
  std::int32_t Brightness = static_cast<std::int32_t>(DefaultOf(ToneNumber::Brightness));
  std::int32_t Contrast = static_cast<std::int32_t>(DefaultOf(ToneNumber::Contrast));
  double Gamma = DefaultOf(ToneNumber::Gamma);
  // A pixel at least this light stays blank paper; off unless given.
  std::optional<std::int32_t> Threshold;

  bool IsIdentity() const {
    return Mode == ToneMode::None && Brightness == 0 && Contrast == 0 && Gamma == 1.0 && !Threshold;
  }
};

// How the characters are placed: one per pixel of the picture on its grid
// (the classic document), or set in lines across the picture, each
// character advancing by its own width at its own size.
enum class LayoutMode { Grid, Flow };

// The description of one run: the number boxes as typed and, once parsed,
// their numbers, and the treatment of the text and of the pixels. What the
// document looks like (its file, format, font and colours) is described
// apart from it, by the document.
struct MosaicSettings {
  SettingTexts Texts;
  CaseMode Case = CaseMode::None;
  bool SkipSpaces = false;
  // Where the feed passes from one line to the next, it yields a space.
  bool JoinLines = false;
  // The text is taken as Unicode: every cell holds one grapheme cluster of
  // UTF-8. Without it, every cell holds one byte of Windows-1252.
  bool Unicode = false;
  // Each cell in the colour of its pixel; the sizes stay those of the gray
  // values.
  bool Colour = false;
  // The light pixels get the large characters: every gray value is taken as
  // 255 - gray by the size rule. Colours stay the picture's.
  bool Invert = false;
  // The tone stage between the picture's gray values and the size rule.
  ToneSettings Tone;
  LayoutMode Layout = LayoutMode::Grid;
  std::int32_t WeightLow = 0, WeightHigh = 0;  // 0: off
  bool FitInk = false;

  // The numbers of the texts, set by ParseSettings.
  std::int32_t Levels = 0;
  std::int32_t MinSize = 0;
  std::int32_t MaxSize = 0;
  std::int32_t BaseExtra = 0;
  std::int32_t RandomExtra = 0;
  std::int32_t GridSize = 0;
};

// The settings with their numbers parsed from the texts in the order
// MinSize, MaxSize, Levels, GridSize, RandomExtra, BaseExtra; the first text
// that is not an integer raises its EConvertError. Then the tone is checked
// against its limits (CheckTone), whichever front end made it.
MosaicSettings ParseSettings(MosaicSettings settings);

}  // namespace gq
