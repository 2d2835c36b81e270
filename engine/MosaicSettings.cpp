// SPDX-License-Identifier: MIT
#include "engine/MosaicSettings.h"

#include "platform/IntConvert.h"

namespace gq {

MosaicSettings ParseSettings(const SettingTexts& texts, const std::string& font_name,
                             CaseMode case_mode, bool skip_spaces) {
  MosaicSettings s;
  s.MinSize = StrToInt(texts.MinSize);
  s.MaxSize = StrToInt(texts.MaxSize);
  s.Levels = StrToInt(texts.Levels);
  s.GridSize = StrToInt(texts.GridSize);
  s.RandomExtra = StrToInt(texts.RandomExtra);
  s.BaseExtra = StrToInt(texts.BaseExtra);
  s.Texts = texts;
  s.FontName = font_name;
  s.Case = case_mode;
  s.SkipSpaces = skip_spaces;
  return s;
}

}  // namespace gq
