// SPDX-License-Identifier: MIT
// Unicode text in UTF-8 and the rules of Unicode the feed applies to it,
// through ICU (linked here and nowhere else).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UBreakIterator;  // ICU's, behind GraphemeSplitter

namespace gq {

// Decodes the bytes of a text file to UTF-8: after a UTF-16 byte-order mark
// (little- or big-endian) as UTF-16, cut at the first zero code unit;
// otherwise cut at the first zero byte and, after a UTF-8 byte-order mark or
// when well-formed, as UTF-8, else as Windows-1252. A malformed sequence
// becomes U+FFFD; the mark itself is not part of the text.
std::string DecodeTextBytes(std::string_view bytes);

// True when the bytes start with a UTF-16 byte-order mark.
bool HasUtf16Mark(std::string_view bytes);

// UTF-8 to UTF-16 and back; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);
// The first character of UTF-8, decoded as Utf8ToUtf16 decodes it: a
// malformed sequence (a stray or missing continuation byte, an overlong
// form, a surrogate, beyond U+10FFFF) gives U+FFFD; no bytes give 0.
char32_t FirstCodePoint(std::string_view utf8);

// Unicode's White_Space property.
bool IsWhiteSpace(char32_t cp);
// White space, or a control character (general category Cc).
bool IsSpaceOrControl(char32_t cp);

// The text without the white space and control characters at either end.
std::u16string_view TrimSpaceAndControls(std::u16string_view text);
// Removes every white-space character.
void RemoveWhiteSpace(std::u16string& text);

enum class TextCase { Upper, Lower };
// Unicode's full case mappings, the same in every locale (ß becomes SS).
std::u16string MapCase(std::u16string_view text, TextCase to);

// The characters a grapheme cluster may hold after its first: the limit of
// non-starters in a row of Unicode's stream-safe text format. Every
// character counts, combining marks, joiners and what a joiner joins alike,
// so that no kind of cluster grows without bound.
inline constexpr std::int64_t kMaxClusterFollowers = 30;

// Finds the extended grapheme clusters of a text; holds an ICU break
// iterator, so that one is opened once for many texts.
class GraphemeSplitter {
 public:
  GraphemeSplitter();
  ~GraphemeSplitter();
  GraphemeSplitter(const GraphemeSplitter&) = delete;
  GraphemeSplitter& operator=(const GraphemeSplitter&) = delete;

  // Writes the text as UTF-8 to utf8 and the byte offset of every cluster's
  // start to starts, followed by utf8.size(). A cluster keeps at most
  // kMaxClusterFollowers characters after its first; the rest of a longer
  // one is left out. Returns how many clusters were cut.
  std::int64_t Split(std::u16string_view text, std::string& utf8,
                     std::vector<std::uint32_t>& starts);

 private:
  UBreakIterator* iterator_ = nullptr;
};

// Finds where Unicode's line breaking rules allow a line to end in a text
// of UTF-8; holds an ICU break iterator, opened once for many texts.
class LineBreaker {
 public:
  LineBreaker();
  ~LineBreaker();
  LineBreaker(const LineBreaker&) = delete;
  LineBreaker& operator=(const LineBreaker&) = delete;
  // The byte offsets in utf8 after which a line may end, ascending, the end
  // of the text last (for a text that is not empty).
  void Breaks(std::string_view utf8, std::vector<std::uint32_t>& offsets);

 private:
  UBreakIterator* iterator_ = nullptr;
};

}  // namespace gq
