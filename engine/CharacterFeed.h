// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ClusterFeed.h"
#include "engine/MosaicSettings.h"
#include "engine/TextLines.h"

namespace gq {

// Walks the text in reading order, one byte per call: every line trimmed of
// the bytes <= 32 at both ends, blank lines skipped, nothing for a line break,
// and from the first non-blank line again when the text is used up. With
// join_lines, passing from one line to the next (the start again included)
// gives a space before the next line's first character. A Unicode run takes
// its clusters from Clusters() instead, which carries on and resets with
// this feed.
class CharacterFeed {
 public:
  void Reset();
  // Raises EEmptyText when the text has no non-blank line.
  char NextChar(const TextLines& lines, CaseMode case_mode, bool skip_spaces,
                bool join_lines = false) {
    // Within the cached line, with nothing to transform, a character is one
    // step; everything else takes the full walk.
    if (case_mode == CaseMode::None && !skip_spaces && cached_lines_ == &lines &&
        cached_index_ == line_index_ && char_pos_ < static_cast<std::int64_t>(cached_.size())) {
      return cached_[static_cast<std::size_t>(char_pos_++)];
    }
    return NextCharSlow(lines, case_mode, skip_spaces, join_lines);
  }

  std::int64_t LineIndex() const { return line_index_; }
  std::int64_t CharPos() const { return char_pos_; }

  // Made with the first Unicode run.
  ClusterFeed& Clusters();

 private:
  char NextCharSlow(const TextLines& lines, CaseMode case_mode, bool skip_spaces, bool join_lines);
  const std::string& Trimmed(const TextLines& lines, std::int64_t i);
  char NextRaw(const TextLines& lines, bool join_lines);

  std::int64_t line_index_ = 0;
  // The characters of the current line handed out; 0 before its first one.
  std::int64_t char_pos_ = 0;
  // Whether a character of the text has been handed out since Reset: the
  // first line of a run follows no other.
  bool started_ = false;
  // The trimmed text of one line; the text does not change during a run,
  // and Reset forgets it.
  const TextLines* cached_lines_ = nullptr;
  std::int64_t cached_index_ = -1;
  std::string cached_;
  std::unique_ptr<ClusterFeed> clusters_;
};

// Removes every leading and trailing byte whose code is 32 or less.
std::string_view TrimLine(std::string_view line);

// True when some line holds a byte above 32.
bool HasNonBlankLine(const TextLines& lines);

}  // namespace gq
