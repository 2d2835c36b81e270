// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/LineWalk.h"
#include "engine/MosaicSettings.h"
#include "engine/TextLines.h"

namespace gq {

// Walks the text in reading order, one byte per call: every line trimmed of
// the bytes <= 32 at both ends, blank lines skipped, nothing for a line break,
// and from the first non-blank line again when the text is used up. With
// join_lines, passing from one line to the next (the start again included)
// gives a space before the next line's first character. A Unicode run takes
// its clusters from a ClusterFeed instead (see TextFeeds).
class CharacterFeed {
 public:
  void Reset();
  // Raises EEmptyText when the text has no non-blank line.
  char NextChar(const TextLines& lines, CaseMode case_mode, bool skip_spaces,
                bool join_lines = false) {
    // Within the current line of the same text, with nothing to transform, a
    // character is one step; everything else takes the full walk.
    if (case_mode == CaseMode::None && !skip_spaces && trimmed_.text == &lines && walk_.InLine()) {
      return walk_.Current()[walk_.Take()];
    }
    return NextCharSlow(lines, case_mode, skip_spaces, join_lines);
  }

  std::int64_t LineIndex() const { return walk_.LineIndex(); }
  std::int64_t CharPos() const { return walk_.Pos(); }

 private:
  // The lines as this feed walks them: trimmed, one at a time. The text does
  // not change during a run, and Reset forgets it.
  struct TrimmedLines {
    using Line = std::string;
    const TextLines* text = nullptr;
    std::int64_t index = -1;
    std::string line;

    std::int64_t Count() const { return text->Count(); }
    const std::string& Prepare(std::int64_t i);
    static std::size_t Units(const std::string& line) { return line.size(); }
  };

  char NextCharSlow(const TextLines& lines, CaseMode case_mode, bool skip_spaces, bool join_lines);

  TrimmedLines trimmed_;
  LineWalk<TrimmedLines> walk_;
};

// Removes every leading and trailing byte whose code is 32 or less.
std::string_view TrimLine(std::string_view line);

// True when some line holds a byte above 32.
bool HasNonBlankLine(const TextLines& lines);

}  // namespace gq
