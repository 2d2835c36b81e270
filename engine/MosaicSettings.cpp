// SPDX-License-Identifier: MIT
#include "engine/MosaicSettings.h"

#include <atomic>

#include "platform/IntConvert.h"

namespace gq {

namespace {
// Counts ParseSettings calls; relaxed atomics let any thread bump or read the count while ordering
// nothing else.
std::atomic<std::int64_t> parsed_count{0};
}  // namespace

std::int64_t SettingsParsedCount() { return parsed_count.load(std::memory_order_relaxed); }

// The call is counted before parsing, so a call that raises EConvertError or fails CheckTone is
// counted too; s is a copy, so the caller's settings stay unparsed when a text fails.
MosaicSettings ParseSettings(MosaicSettings s) {
  parsed_count.fetch_add(1, std::memory_order_relaxed);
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
