// SPDX-License-Identifier: MIT
#include "engine/TextLines.h"

namespace gq {

StringTextLines::StringTextLines(std::string text) { SetText(std::move(text)); }

// Splits only at CR LF pairs, so a lone CR or LF stays inside its line; "a\r\n\r\nb" gives "a", ""
// and "b", a closing CR LF adds no line, and an empty text has none.
void StringTextLines::SetText(std::string text) {
  text_ = std::move(text);
  starts_.clear();
  ends_.clear();
  std::size_t start = 0;
  while (start < text_.size()) {
    std::size_t brk = text_.find("\r\n", start);
    if (brk == std::string::npos) {
      starts_.push_back(start);
      ends_.push_back(text_.size());
      break;
    }
    starts_.push_back(start);
    ends_.push_back(brk);
    start = brk + 2;
  }
}

// The view points into text_ and lasts until the next SetText.
std::string_view StringTextLines::LineView(std::int64_t i) const {
  if (i < 0 || i >= Count()) return {};
  auto k = static_cast<std::size_t>(i);
  return std::string_view(text_).substr(starts_[k], ends_[k] - starts_[k]);
}

std::string StringTextLines::Line(std::int64_t i) const { return std::string(LineView(i)); }

}  // namespace gq
