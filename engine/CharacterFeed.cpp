// SPDX-License-Identifier: MIT
#include "engine/CharacterFeed.h"

namespace gq {

// Each byte is compared as unsigned, so bytes above 127 (Windows-1252 letters, UTF-8 sequences)
// are kept and only spaces and control bytes go: "\t ab \r" gives "ab", and a line of only such
// bytes gives an empty view.
std::string_view TrimLine(std::string_view line) {
  std::size_t b = 0, e = line.size();
  while (b < e && static_cast<unsigned char>(line[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(line[e - 1]) <= 32) --e;
  return line.substr(b, e - b);
}

bool HasNonBlankLine(const TextLines& lines) {
  for (std::int64_t i = 0, n = lines.Count(); i < n; ++i) {
    if (!TrimLine(lines.Line(i)).empty()) return true;
  }
  return false;
}

void CharacterFeed::Reset() {
  walk_.Reset();
  trimmed_.text = nullptr;
  trimmed_.index = -1;
}

// Only one trimmed line is held, and a line is read and copied again only when the index changes;
// Reset sets the index to -1 so that the next call reads afresh.
const std::string& CharacterFeed::TrimmedLines::Prepare(std::int64_t i) {
  if (index != i) {
    const std::string read = text->Line(i);
    line.assign(TrimLine(read));
    index = i;
  }
  return line;
}

char CharacterFeed::NextCharSlow(const TextLines& lines, CaseMode case_mode, bool skip_spaces,
                                 bool join_lines) {
  // The text is recognised by its address, so the cached line is not reused for another TextLines
  // object.
  if (trimmed_.text != &lines) {
    // Another text: its lines are read afresh, and the walk goes on where it
    // was.
    trimmed_.text = &lines;
    trimmed_.index = -1;
    walk_.Forget();
  }
  for (;;) {
    // With spaces skipped, the space between the lines goes too.
    const std::size_t i = walk_.Next(trimmed_, join_lines && !skip_spaces);
    char c = i == LineWalk<TrimmedLines>::kSpace ? ' ' : walk_.Current()[i];
    // Only ASCII letters are mapped: 'a' (97) minus 32 gives 'A' (65), and any byte above 127
    // passes unchanged.
    if (case_mode == CaseMode::Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (case_mode == CaseMode::Lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // A skipped space, including one between lines, loops on to the next byte; a non-blank line
    // still holds a byte above 32 after trimming, so a walk over such a text yields one.
    if (skip_spaces && c == ' ') continue;
    return c;
  }
}

}  // namespace gq
