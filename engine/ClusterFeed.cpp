// SPDX-License-Identifier: MIT
#include "engine/ClusterFeed.h"

#include "platform/Unicode.h"

namespace gq {

namespace {

// What the lines of one run may keep prepared, in bytes.
constexpr std::size_t kPreparedBudget = std::size_t{64} << 20;

}  // namespace

std::int64_t PrepareClusterLine(std::string_view line, CaseMode case_mode, bool skip_spaces,
                                GraphemeSplitter& splitter, std::string& utf8,
                                std::vector<std::uint32_t>& starts) {
  std::u16string utf16 = Utf8ToUtf16(line);
  const std::u16string_view trimmed = TrimSpaceAndControls(utf16);
  std::u16string mapped = case_mode == CaseMode::Upper   ? MapCase(trimmed, TextCase::Upper)
                          : case_mode == CaseMode::Lower ? MapCase(trimmed, TextCase::Lower)
                                                         : std::u16string(trimmed);
  if (skip_spaces) RemoveWhiteSpace(mapped);
  return splitter.Split(mapped, utf8, starts);
}

bool HasNonBlankUnicodeLine(const TextLines& lines) {
  for (std::int64_t i = 0, n = lines.Count(); i < n; ++i) {
    if (!TrimSpaceAndControls(Utf8ToUtf16(lines.Line(i))).empty()) return true;
  }
  return false;
}

ClusterFeed::ClusterFeed() = default;

ClusterFeed::~ClusterFeed() = default;

void ClusterFeed::Reset() {
  walk_.Reset();
  prepared_.text = nullptr;
  prepared_.Clear();
}

void ClusterFeed::PreparedLines::Clear() {
  kept.clear();
  kept_bytes = 0;
  scratch_index = -1;
  cut_clusters = 0;
  counted_lines = 0;
}

const ClusterFeed::PreparedLines::Line& ClusterFeed::PreparedLines::Prepare(std::int64_t i) {
  const auto k = static_cast<std::size_t>(i);
  if (k < kept.size()) return kept[k];
  if (i == scratch_index) return scratch;
  // Lines are read in order from the first, so the next one to keep is
  // always the one after the last kept.
  const bool keep = k == kept.size() && kept_bytes < kPreparedBudget;
  Line& line = keep ? kept.emplace_back() : scratch;
  // Opened with the first line, so that a classic run never needs one.
  if (!splitter) splitter = std::make_unique<GraphemeSplitter>();
  const std::int64_t cut =
      PrepareClusterLine(text->Line(i), case_mode, skip_spaces, *splitter, line.utf8, line.starts);
  // A line past the budget is split again on each walk; counted once.
  if (i >= counted_lines) {
    cut_clusters += cut;
    counted_lines = i + 1;
  }
  if (keep) {
    line.utf8.shrink_to_fit();
    line.starts.shrink_to_fit();
    kept_bytes += sizeof(Line) + line.utf8.size() + line.starts.size() * sizeof(std::uint32_t);
  } else {
    scratch_index = i;
  }
  return line;
}

std::string_view ClusterFeed::NextSlow(const TextLines& lines, CaseMode case_mode, bool skip_spaces,
                                       bool join_lines) {
  if (prepared_.text != &lines || case_mode != prepared_.case_mode ||
      skip_spaces != prepared_.skip_spaces) {
    // Another text or other rules: the lines are prepared afresh, and the
    // walk goes on where it was.
    prepared_.Clear();
    prepared_.text = &lines;
    prepared_.case_mode = case_mode;
    prepared_.skip_spaces = skip_spaces;
    walk_.Forget();
  }
  const std::size_t i = walk_.Next(prepared_, join_lines && !skip_spaces);
  // The space between the lines; the next call gives the line's first
  // cluster.
  if (i == LineWalk<PreparedLines>::kSpace) return " ";
  return Cluster(walk_.Current(), i);
}

}  // namespace gq
