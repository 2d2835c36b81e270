// SPDX-License-Identifier: MIT
#include "documents/MissingGlyphs.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>

#include "platform/Exceptions.h"

namespace gq {

namespace {

// How many of the missing characters the warning names.
constexpr std::size_t kNamed = 5;

// The next code point of UTF-8 text at i, which moves past it; U+FFFD for
// a byte that begins none.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  // The lead byte gives the count of continuation bytes: 3 from 0xF0, 2 from 0xE0, 1 from 0xC0; a
  // stray continuation byte (0x80–0xBF) yields U+FFFD.
  const int follow = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (follow < 0) return 0xFFFD;
  // The mask keeps the lead byte's payload bits. For E2 82 AC: 0x02, then (0x02<<6)|0x02 = 0x82,
  // then (0x82<<6)|0x2C = 0x20AC.
  char32_t c = lead & (0x3F >> follow);
  // The loop stops at the end of the text, so a cut-off sequence yields the bits read so far
  // without reading past the text.
  for (int k = 0; k < follow && i < text.size(); ++k) {
    c = c << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return c;
}

// Characters that draw nothing of their own: joiners, marks of direction,
// variation selectors, tags. No font needs them.
bool Invisible(char32_t c) {
  return c == 0xAD || c == 0x34F || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE0FFF);
}

}  // namespace

MissingGlyphSink::~MissingGlyphSink() {
  if (fonts_) FcCharSetDestroy(static_cast<FcCharSet*>(fonts_));
}

void MissingGlyphSink::Begin(const MosaicSettings& settings) { document_.Begin(settings); }

void MissingGlyphSink::PutRun(const CellRun& run) {
  if (active_) {
    for (const Cell& cell : run.cells) Check(cell.glyph);
  }
  document_.PutRun(run);
}

bool MissingGlyphSink::Check(std::string_view glyph) {
  bool lacking = false;
  for (std::size_t i = 0; i < glyph.size();) {
    const char32_t c = NextCodePoint(glyph, i);
    // ASCII and invisible characters are never looked up, so they never count as missing.
    if (c < 0x80 || Invisible(c) || Covered(c)) continue;
    lacking = true;
  }
  if (!lacking) return false;
  // cells_ counts cells, not characters: a cell with three missing characters adds one.
  ++cells_;
  // Strict mode fails at the first such cell, with a message that leaves out the cell count.
  if (strict_) throw Exception(*Warning(false));
  return true;
}

bool MissingGlyphSink::Covered(char32_t c) {
  const auto known = covered_.find(c);
  // The per-character cache also makes sure each missing character enters missing_ only once, in
  // the order it was first met.
  if (known != covered_.end()) return known->second;
  if (!fonts_) {
    // Every installed font's characters, gathered once.
    FcCharSet* all = FcCharSetCreate();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
    // An empty pattern lists every installed font; the object set asks for each font's character
    // set only.
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
      for (int k = 0; k < set->nfont; ++k) {
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(set->fonts[k], FC_CHARSET, 0, &chars) == FcResultMatch) {
          FcCharSetMerge(all, chars, nullptr);
        }
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    fonts_ = all;
  }
  const bool covered = FcCharSetHasChar(static_cast<FcCharSet*>(fonts_), c);
  covered_.emplace(c, covered);
  if (!covered) missing_.push_back(c);
  return covered;
}

std::optional<std::string> MissingGlyphSink::Warning(bool with_cells) const {
  if (cells_ == 0) return std::nullopt;
  std::string named;
  // At most kNamed codes are listed; with seven missing characters, five are named and then " and
  // 2 more" follows.
  for (std::size_t k = 0; k < missing_.size() && k < kNamed; ++k) {
    char code[16];
    // %04X pads to four hex digits; code points above U+FFFF print all of their digits, for
    // example U+1FAE0.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing_[k]));
    named += (k > 0 ? ", " : "") + std::string(code);
  }
  if (missing_.size() > kNamed) {
    named += " and " + std::to_string(missing_.size() - kNamed) + " more";
  }
  const std::string cells =
      with_cells ? " in " + std::to_string(cells_) + (cells_ == 1 ? " cell" : " cells") : "";
  return "the text holds " + std::string(missing_.size() == 1 ? "a character" : "characters") +
         " that no installed font has, drawn as boxes: " + named + cells;
}

}  // namespace gq
