// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "engine/CharacterFeed.h"
#include "engine/GrayPicture.h"
#include "engine/MosaicSettings.h"
#include "engine/Progress.h"
#include "engine/RandomGenerator.h"
#include "engine/TextLines.h"
#include "platform/ShellOpen.h"

namespace gq {

inline constexpr const char* kOutputFileName = "output.htm";

// Everything one run reads; the front ends fill it from their controls or
// options. Texts and the font name are bytes of the 8-bit code page.
struct MosaicJob {
  SettingTexts Texts;
  std::string FontName = "Verdana";
  CaseMode Case = CaseMode::None;
  bool SkipSpaces = false;
  std::string OutputPath = kOutputFileName;
};

// One generation run: parses the settings, resets the feed, writes the
// document row by row reporting progress, and asks the shell to open it.
// Every failure is raised after closing the file, if it was created.
void GenerateMosaic(const MosaicJob& job, GrayPicture& picture, const TextLines& text,
                    CharacterFeed& feed, RandomGenerator& random, ProgressSink& progress,
                    ShellOpener& shell);

}  // namespace gq
