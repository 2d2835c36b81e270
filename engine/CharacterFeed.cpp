// SPDX-License-Identifier: MIT
#include "engine/CharacterFeed.h"

#include "platform/Exceptions.h"

namespace gq {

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
  line_index_ = 0;
  char_pos_ = 0;
  started_ = false;
  cached_lines_ = nullptr;
  cached_index_ = -1;
  if (clusters_) clusters_->Reset();
}

ClusterFeed& CharacterFeed::Clusters() {
  if (!clusters_) clusters_ = std::make_unique<ClusterFeed>();
  return *clusters_;
}

const std::string& CharacterFeed::Trimmed(const TextLines& lines, std::int64_t i) {
  if (cached_lines_ != &lines || cached_index_ != i) {
    std::string line = lines.Line(i);
    cached_.assign(TrimLine(line));
    cached_lines_ = &lines;
    cached_index_ = i;
  }
  return cached_;
}

char CharacterFeed::NextRaw(const TextLines& lines, bool join_lines) {
  ++char_pos_;
  if (static_cast<std::int64_t>(Trimmed(lines, line_index_).size()) < char_pos_) {
    const std::int64_t count = lines.Count();
    ++line_index_;
    while (line_index_ < count && Trimmed(lines, line_index_).empty()) ++line_index_;
    if (line_index_ >= count) {
      line_index_ = 0;
      while (line_index_ < count && Trimmed(lines, line_index_).empty()) ++line_index_;
      // Nothing to hand out at all: stop instead of looping for ever.
      if (line_index_ >= count) {
        line_index_ = 0;
        char_pos_ = 0;
        throw EEmptyText();
      }
    }
    if (join_lines && started_) {
      // The space between the lines; the next call gives the line's first
      // character.
      char_pos_ = 0;
      return ' ';
    }
    char_pos_ = 1;
  }
  started_ = true;
  return Trimmed(lines, line_index_)[static_cast<std::size_t>(char_pos_ - 1)];
}

char CharacterFeed::NextCharSlow(const TextLines& lines, CaseMode case_mode, bool skip_spaces,
                                 bool join_lines) {
  for (;;) {
    char c = NextRaw(lines, join_lines);
    if (case_mode == CaseMode::Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (case_mode == CaseMode::Lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (skip_spaces && c == ' ') continue;
    return c;
  }
}

}  // namespace gq
