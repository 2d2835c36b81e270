// SPDX-License-Identifier: MIT
#include "engine/MosaicSettings.h"

#include "platform/CodePage.h"
#include "platform/IntConvert.h"

namespace gq {

std::string FontNameUtf8(const MosaicChoices& choices) {
  return choices.Unicode ? choices.FontName : Cp1252ToUtf8(choices.FontName);
}

MosaicSettings ParseSettings(const MosaicChoices& choices) {
  MosaicSettings s;
  static_cast<MosaicChoices&>(s) = choices;
  const SettingTexts& t = choices.Texts;
  s.MinSize = StrToInt(t.MinSize);
  s.MaxSize = StrToInt(t.MaxSize);
  s.Levels = StrToInt(t.Levels);
  s.GridSize = StrToInt(t.GridSize);
  s.RandomExtra = StrToInt(t.RandomExtra);
  s.BaseExtra = StrToInt(t.BaseExtra);
  return s;
}

}  // namespace gq
