// SPDX-License-Identifier: MIT
#include "engine/MosaicSettings.h"

#include "platform/IntConvert.h"

namespace gq {

MosaicSettings ParseSettings(MosaicSettings s) {
  const SettingTexts& t = s.Texts;
  s.MinSize = StrToInt(t.MinSize);
  s.MaxSize = StrToInt(t.MaxSize);
  s.Levels = StrToInt(t.Levels);
  s.GridSize = StrToInt(t.GridSize);
  s.RandomExtra = StrToInt(t.RandomExtra);
  s.BaseExtra = StrToInt(t.BaseExtra);
  CheckTone(s.Tone);
  return s;
}

}  // namespace gq
