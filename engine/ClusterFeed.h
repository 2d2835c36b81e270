// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/LineWalk.h"
#include "engine/MosaicSettings.h"
#include "engine/TextLines.h"

namespace gq {

class GraphemeSplitter;

// The feed of a Unicode run: walks lines of UTF-8 in reading order, one
// extended grapheme cluster per call, on the same walk as CharacterFeed, in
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
    if (prepared_.text == &lines && case_mode == prepared_.case_mode &&
        skip_spaces == prepared_.skip_spaces && walk_.InLine()) {
      return Cluster(walk_.Current(), walk_.Take());
    }
    return NextSlow(lines, case_mode, skip_spaces, join_lines);
  }

  // The clusters of the text cut to their first character and
  // kMaxClusterFollowers more, each counted once however often the text is
  // walked; since the text was taken.
  std::int64_t CutClusters() const { return prepared_.cut_clusters; }

  std::int64_t LineIndex() const { return walk_.LineIndex(); }
  // The clusters of the current line handed out so far.
  std::int64_t ClusterPos() const { return walk_.Pos(); }

 private:
  // The lines as this feed walks them: trimmed, their case mapped, their
  // spaces removed if skipped, and split into clusters. The lines prepared
  // in a run are kept, by index: a text shorter than the picture is walked
  // many times, and each line is split once. Past a budget of bytes, further
  // lines go through one scratch line instead.
  struct PreparedLines {
    // A line as the feed hands it out: its UTF-8 and where each cluster
    // starts, followed by the end.
    struct Line {
      std::string utf8;
      std::vector<std::uint32_t> starts;
    };
    const TextLines* text = nullptr;
    CaseMode case_mode = CaseMode::None;
    bool skip_spaces = false;
    std::deque<Line> kept;
    std::size_t kept_bytes = 0;
    Line scratch;
    std::int64_t scratch_index = -1;
    // The clusters cut in the lines before counted_lines, which grows as
    // the walk first reaches each line.
    std::int64_t cut_clusters = 0;
    std::int64_t counted_lines = 0;
    std::unique_ptr<GraphemeSplitter> splitter;

    std::int64_t Count() const { return text->Count(); }
    const Line& Prepare(std::int64_t i);
    static std::size_t Units(const Line& line) {
      return line.starts.size() < 2 ? 0 : line.starts.size() - 1;
    }
    // Forgets every prepared line.
    void Clear();
  };

  static std::string_view Cluster(const PreparedLines::Line& line, std::size_t i) {
    const std::uint32_t b = line.starts[i];
    return std::string_view(line.utf8).substr(b, line.starts[i + 1] - b);
  }
  std::string_view NextSlow(const TextLines& lines, CaseMode case_mode, bool skip_spaces,
                            bool join_lines);

  PreparedLines prepared_;
  LineWalk<PreparedLines> walk_;
};

// A line of UTF-8 as the cluster feed hands it out: trimmed, its case
// mapped, its white space removed when spaces are skipped, then split into
// clusters as GraphemeSplitter::Split does (its utf8 and starts). Returns
// how many clusters were cut.
std::int64_t PrepareClusterLine(std::string_view line, CaseMode case_mode, bool skip_spaces,
                                GraphemeSplitter& splitter, std::string& utf8,
                                std::vector<std::uint32_t>& starts);

// True when some line of UTF-8 holds a character that is neither white
// space nor a control character.
bool HasNonBlankUnicodeLine(const TextLines& lines);

}  // namespace gq
