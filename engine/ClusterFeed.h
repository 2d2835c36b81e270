// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/MosaicSettings.h"
#include "engine/TextLines.h"

namespace gq {

class GraphemeSplitter;

// The feed of a Unicode run: walks lines of UTF-8 in reading order, one
// extended grapheme cluster per call, by the same rules as CharacterFeed in
// Unicode's terms. Each line is trimmed of white space and control
// characters at both ends, mapped to upper or lower case by Unicode's full
// mappings, stripped of every white-space character when spaces are
// skipped, and only then split into clusters, so that a cell never holds
// more than one. Blank lines give nothing, a line break gives nothing, and
// the text starts again from its first non-blank line when used up.
class ClusterFeed {
 public:
  ClusterFeed();
  ~ClusterFeed();
  ClusterFeed(const ClusterFeed&) = delete;
  ClusterFeed& operator=(const ClusterFeed&) = delete;

  // Forgets the text, its lines and the place in it.
  void Reset();
  // The next cluster, valid until the next call or Reset. Raises EEmptyText
  // when the text has no non-blank line.
  // With join_lines, passing from one line to the next (the start again
  // included) gives a space first, unless spaces are skipped.
  std::string_view Next(const TextLines& lines, CaseMode case_mode, bool skip_spaces,
                        bool join_lines = false) {
    if (line_ && lines_ == &lines && case_mode == case_mode_ && skip_spaces == skip_spaces_ &&
        cluster_ + 1 < line_->starts.size()) {
      const std::uint32_t b = line_->starts[cluster_++];
      return std::string_view(line_->utf8).substr(b, line_->starts[cluster_] - b);
    }
    return NextSlow(lines, case_mode, skip_spaces, join_lines);
  }

  std::int64_t LineIndex() const { return line_index_; }
  // The clusters of the current line handed out so far.
  std::int64_t ClusterPos() const { return static_cast<std::int64_t>(cluster_); }

 private:
  // A line as the feed hands it out: its UTF-8 and where each cluster
  // starts, followed by the end.
  struct Line {
    std::string utf8;
    std::vector<std::uint32_t> starts;
    bool Blank() const { return starts.size() < 2; }
  };

  std::string_view NextSlow(const TextLines& lines, CaseMode case_mode, bool skip_spaces,
                            bool join_lines);
  const Line& Prepared(std::int64_t i);

  std::unique_ptr<GraphemeSplitter> splitter_;
  const TextLines* lines_ = nullptr;
  CaseMode case_mode_ = CaseMode::None;
  bool skip_spaces_ = false;
  std::int64_t line_index_ = 0;
  std::size_t cluster_ = 0;
  // Whether a cluster has been handed out since Reset: the first line of a
  // run follows no other.
  bool started_ = false;
  const Line* line_ = nullptr;
  // The lines prepared in this run, by index: a text shorter than the
  // picture is walked many times, and each line is split once. Past a
  // budget of bytes, further lines go through one scratch line instead.
  std::deque<Line> prepared_;
  std::size_t prepared_bytes_ = 0;
  Line scratch_;
  std::int64_t scratch_index_ = -1;
};

// True when some line of UTF-8 holds a character that is neither white
// space nor a control character.
bool HasNonBlankUnicodeLine(const TextLines& lines);

}  // namespace gq
