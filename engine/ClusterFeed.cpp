// SPDX-License-Identifier: MIT
#include "engine/ClusterFeed.h"

#include "platform/Exceptions.h"
#include "platform/Unicode.h"

namespace gq {

namespace {

// What the lines of one run may keep prepared, in bytes.
constexpr std::size_t kPreparedBudget = std::size_t{64} << 20;

}  // namespace

bool HasNonBlankUnicodeLine(const TextLines& lines) {
  for (std::int64_t i = 0, n = lines.Count(); i < n; ++i) {
    if (!TrimSpaceAndControls(Utf8ToUtf16(lines.Line(i))).empty()) return true;
  }
  return false;
}

ClusterFeed::ClusterFeed() = default;

ClusterFeed::~ClusterFeed() = default;

void ClusterFeed::Reset() {
  lines_ = nullptr;
  line_ = nullptr;
  line_index_ = 0;
  cluster_ = 0;
  started_ = false;
  prepared_.clear();
  prepared_bytes_ = 0;
  scratch_index_ = -1;
}

const ClusterFeed::Line& ClusterFeed::Prepared(std::int64_t i) {
  const auto k = static_cast<std::size_t>(i);
  if (k < prepared_.size()) return prepared_[k];
  if (i == scratch_index_) return scratch_;
  // Lines are read in order from the first, so the next one to keep is
  // always the one after the last kept.
  const bool keep = k == prepared_.size() && prepared_bytes_ < kPreparedBudget;
  Line& line = keep ? prepared_.emplace_back() : scratch_;
  std::u16string text = Utf8ToUtf16(lines_->Line(i));
  const std::u16string_view trimmed = TrimSpaceAndControls(text);
  std::u16string mapped = case_mode_ == CaseMode::Upper   ? MapCase(trimmed, TextCase::Upper)
                          : case_mode_ == CaseMode::Lower ? MapCase(trimmed, TextCase::Lower)
                                                          : std::u16string(trimmed);
  if (skip_spaces_) RemoveWhiteSpace(mapped);
  // Opened with the first line, so that a classic run never needs one.
  if (!splitter_) splitter_ = std::make_unique<GraphemeSplitter>();
  splitter_->Split(mapped, line.utf8, line.starts);
  if (keep) {
    line.utf8.shrink_to_fit();
    line.starts.shrink_to_fit();
    prepared_bytes_ += sizeof(Line) + line.utf8.size() + line.starts.size() * sizeof(std::uint32_t);
  } else {
    scratch_index_ = i;
  }
  return line;
}

std::string_view ClusterFeed::NextSlow(const TextLines& lines, CaseMode case_mode, bool skip_spaces,
                                       bool join_lines) {
  if (lines_ != &lines || case_mode != case_mode_ || skip_spaces != skip_spaces_) {
    // Another text or other rules: the lines are prepared afresh, and the
    // walk goes on where it was.
    prepared_.clear();
    prepared_bytes_ = 0;
    scratch_index_ = -1;
    lines_ = &lines;
    case_mode_ = case_mode;
    skip_spaces_ = skip_spaces;
    line_ = nullptr;
  }
  if (!line_) line_ = &Prepared(line_index_);
  if (cluster_ + 1 >= line_->starts.size()) {
    // The current line is used up: the feed passes on to the next
    // non-blank line here, and from the end of the text to its start.
    const std::int64_t count = lines.Count();
    ++line_index_;
    while (line_index_ < count && Prepared(line_index_).Blank()) ++line_index_;
    if (line_index_ >= count) {
      line_index_ = 0;
      while (line_index_ < count && Prepared(line_index_).Blank()) ++line_index_;
      // Nothing to hand out at all: stop instead of looping for ever.
      if (line_index_ >= count) {
        line_index_ = 0;
        cluster_ = 0;
        line_ = nullptr;
        throw EEmptyText();
      }
    }
    line_ = &Prepared(line_index_);
    cluster_ = 0;
    // The space between the lines; the next call gives the line's first
    // cluster.
    if (join_lines && started_ && !skip_spaces) return " ";
  }
  started_ = true;
  const std::uint32_t b = line_->starts[cluster_++];
  return std::string_view(line_->utf8).substr(b, line_->starts[cluster_] - b);
}

}  // namespace gq
