// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/CellFormat.h"
#include "engine/MosaicSettings.h"
#include "platform/TextFile.h"

namespace gq {

// Writes the mosaic document: two header lines, one line per cell, footer.
class DocumentWriter {
 public:
  explicit DocumentWriter(TextFileWriter& out) : out_(out) {}
  void WriteHeader(const MosaicSettings& s);
  void WriteCell(std::int32_t font_size, std::int64_t left, std::int64_t top, char c) {
    using namespace cell;
    constexpr std::size_t kMax =
        sizeof kCell1 + sizeof kCell2 + sizeof kCell3 + sizeof kCell4 + sizeof kCell5 + 3 * 21 + 1;
    char* start = out_.Reserve(kMax);
    char* p = Put(start, kCell1);
    p = PutInt(p, font_size);
    p = Put(p, kCell2);
    p = PutInt(p, left);
    p = Put(p, kCell3);
    p = PutInt(p, top);
    p = Put(p, kCell4);
    *p++ = c;
    p = Put(p, kCell5);
    out_.Commit(static_cast<std::size_t>(p - start));
  }
  void WriteFooter();

 private:
  TextFileWriter& out_;
};

// The first header line: document type and the start of the title.
std::string_view HeaderLine1();
// The second header line: the rest of the title, echoing the settings as
// typed, and the opening of the body with the font.
std::string HeaderLine2(const MosaicSettings& s);

// The font name for the title: & < > " as character references.
std::string EscapeHtml(std::string_view text);
// The font name inside the single-quoted font family of the style
// attribute: ' and \ escaped for CSS, then & < > " as character references.
std::string EscapeCssString(std::string_view text);

}  // namespace gq
