// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TextLines.h"

namespace gq {

// The built-in text: eight lines joined by CR LF.
const std::string& InitialText();

// Turns the bytes of a text file into the text the box holds: cut at the
// first zero byte; decoded from UTF-8 when it starts with the UTF-8 mark or
// is valid UTF-8 holding a byte of 128 or more; every line break (CR LF, a
// lone CR, a lone LF) made one CR LF.
std::string TextFromFileBytes(std::string_view bytes);

// Reads a text file as above; raises Exception "Fehler beim Laden der
// Datei!" when it cannot be read.
std::string LoadTextFile(const std::string& path);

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
