// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Exceptions.h"

namespace gq {

// The walk over the lines of a text that both feeds share, one unit (a byte,
// or a grapheme cluster) per step: every line as Lines prepares it, blank
// lines skipped, nothing for a line break, and from the first non-blank line
// again when the text is used up. On request, passing from one line to the
// next (the start again included) gives a space first, but the first line
// after Reset follows no other.
//
// Lines is how a line is prepared; it provides
//   Line                          a prepared line;
//   std::int64_t Count()          the number of lines of the text;
//   const Line& Prepare(i)        line i prepared (an empty one at or beyond
//                                 Count()), valid at least until the next
//                                 Prepare;
//   static std::size_t Units(l)   how many units line l hands out, 0 for a
//                                 blank line.
template <typename Lines>
class LineWalk {
 public:
  using Line = typename Lines::Line;
  // What Next returns for the space between two lines.
  static constexpr std::size_t kSpace = ~std::size_t{0};

  void Reset() {
    index_ = 0;
    pos_ = 0;
    started_ = false;
    Forget();
  }
  // The current line is prepared again at the next step, at the same place:
  // for another text, or other rules of preparing it.
  void Forget() {
    line_ = nullptr;
    end_ = 0;
  }

  // The fast case: the current line holds a unit not handed out yet, which
  // Take hands out. Never true before the first Next since Reset or Forget.
  bool InLine() const { return pos_ < end_; }
  std::size_t Take() { return pos_++; }
  const Line& Current() const { return *line_; }

  // The next step: the index in Current() of the unit handed out, or kSpace
  // for the space between two lines when space_between asks for it.
  // Raises EEmptyText when no line hands out anything.
  std::size_t Next(Lines& lines, bool space_between) {
    if (!line_) Enter(lines.Prepare(index_));
    if (pos_ >= end_) {
      NextLine(lines);
      if (space_between && started_) return kSpace;
    }
    started_ = true;
    return pos_++;
  }

  std::int64_t LineIndex() const { return index_; }
  // The units of the current line handed out; 0 before its first one.
  std::int64_t Pos() const { return static_cast<std::int64_t>(pos_); }

 private:
  void Enter(const Line& line) {
    line_ = &line;
    end_ = Lines::Units(line);
  }

  // The current line is used up: on to the next non-blank line, and from the
  // end of the text to its start.
  void NextLine(Lines& lines) {
    const std::int64_t count = lines.Count();
    ++index_;
    while (index_ < count && Lines::Units(lines.Prepare(index_)) == 0) ++index_;
    if (index_ >= count) {
      index_ = 0;
      while (index_ < count && Lines::Units(lines.Prepare(index_)) == 0) ++index_;
      // Nothing to hand out at all: stop instead of looping for ever.
      if (index_ >= count) {
        index_ = 0;
        pos_ = 0;
        Forget();
        throw EEmptyText();
      }
    }
    Enter(lines.Prepare(index_));
    pos_ = 0;
  }

  std::int64_t index_ = 0;
  std::size_t pos_ = 0;
  // The units of the current line; 0 while there is none.
  std::size_t end_ = 0;
  const Line* line_ = nullptr;
  // Whether a unit has been handed out since Reset.
  bool started_ = false;
};

}  // namespace gq
