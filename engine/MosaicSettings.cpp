// SPDX-License-Identifier: MIT
#include "engine/MosaicSettings.h"

#include "platform/IntConvert.h"

namespace gq {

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
