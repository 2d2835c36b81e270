// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gq {

// The text as the character feed reads it: lines of single bytes in the
// 8-bit code page.
class TextLines {
 public:
  virtual ~TextLines() = default;
  virtual std::int64_t Count() const = 0;
  // The text of line i; empty for any i at or beyond Count().
  virtual std::string Line(std::int64_t i) const = 0;
};

// The lines of a CR LF text; a last empty line is not counted.
class StringTextLines : public TextLines {
 public:
  StringTextLines() = default;
  explicit StringTextLines(std::string text);
  void SetText(std::string text);
  const std::string& Text() const { return text_; }
  std::int64_t Count() const override { return static_cast<std::int64_t>(starts_.size()); }
  std::string Line(std::int64_t i) const override;
  std::string_view LineView(std::int64_t i) const;

 private:
  std::string text_;
  std::vector<std::size_t> starts_;
  std::vector<std::size_t> ends_;
};

}  // namespace gq
