// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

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

struct MosaicSettings {
  std::int32_t Levels = 0;
  std::int32_t MinSize = 0;
  std::int32_t MaxSize = 0;
  std::int32_t BaseExtra = 0;
  std::int32_t RandomExtra = 0;
  std::int32_t GridSize = 0;
  SettingTexts Texts;
  std::string FontName = "Verdana";
  CaseMode Case = CaseMode::None;
  bool SkipSpaces = false;
};

// Parses the texts in the order MinSize, MaxSize, Levels, GridSize,
// RandomExtra, BaseExtra; the first that is not an integer raises its
// EConvertError. All texts are bytes of the 8-bit code page.
MosaicSettings ParseSettings(const SettingTexts& texts, const std::string& font_name,
                             CaseMode case_mode, bool skip_spaces);

}  // namespace gq
