// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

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
// that is not an integer raises its EConvertError.
MosaicSettings ParseSettings(MosaicSettings settings);

}  // namespace gq
