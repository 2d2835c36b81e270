// SPDX-License-Identifier: MIT
#include "platform/Unicode.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <new>
#include <string>

#include "platform/CodePage.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

// U+FFFD, written in place of each malformed sequence or lone surrogate by the conversions here.
constexpr UChar32 kReplacement = 0xFFFD;

// An ICU failure other than running out of memory means a fault of ours.
void Check(UErrorCode status, const char* what) {
  // Running out of memory reaches callers as std::bad_alloc rather than as an Exception carrying
  // ICU's error name.
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  if (U_FAILURE(status)) throw Exception(std::string(what) + ": " + u_errorName(status));
}

// Runs an ICU function that writes UTF-16 into a buffer, growing the buffer
// once when the first try reports the length it needs.
template <typename Call>
std::u16string WriteUtf16(std::size_t guess, Call call, const char* what) {
  std::u16string out(guess, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  // On a buffer too small, ICU still returns the full length it needs and sets
  // U_BUFFER_OVERFLOW_ERROR, so the second call gets exactly that many units.
  std::int32_t length = call(out.data(), static_cast<std::int32_t>(out.size()), status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    length = call(out.data(), static_cast<std::int32_t>(out.size()), status);
  }
  // A result that exactly fills the buffer leaves no room for a terminating zero; ICU only warns,
  // the length is right and std::u16string keeps its own terminator.
  if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
  Check(status, what);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// ICU counts in 32 bits, and a text turned into UTF-8 may take three bytes
// for each of its UTF-16 units: a longer text is refused for its length, not
// for want of memory.
constexpr std::size_t kMostUnits = INT32_MAX / 3;

std::int32_t Length32(std::size_t n) {
  // Example: kMostUnits is 2147483647 / 3 = 715827882, so a text of 715827883 units is refused
  // before any ICU call.
  if (n > kMostUnits) {
    throw Exception("the text is too long: at most " + std::to_string(kMostUnits) +
                    " characters can be converted at once");
  }
  return static_cast<std::int32_t>(n);
}

// The code units of UTF-16 bytes after the mark, up to the first zero one;
// an odd last byte is a malformed unit.
std::u16string Utf16Units(std::string_view bytes, bool big_endian) {
  std::u16string units;
  units.reserve(bytes.size() / 2 + 1);
  // Bytes are paired from the start; e.g. little-endian "41 00 42 00 00 00 43 00" yields u"AB" and
  // stops at the zero unit, so 'C' is never read.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    const auto unit = static_cast<char16_t>(big_endian ? b0 << 8 | b1 : b1 << 8 | b0);
    if (unit == 0) return units;
    units += unit;
  }
  // Reached only when no zero unit came first: five bytes give two units and then U+FFFD.
  if (bytes.size() % 2) units += static_cast<char16_t>(kReplacement);
  return units;
}

}  // namespace

bool HasUtf16Mark(std::string_view bytes) {
  // FF FE is the little-endian mark, FE FF the big-endian one.
  return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

std::string DecodeTextBytes(std::string_view bytes) {
  // A leading FE means big-endian; the two mark bytes are dropped before the units are paired.
  if (HasUtf16Mark(bytes)) return Utf16ToUtf8(Utf16Units(bytes.substr(2), bytes[0] == '\xFE'));
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  // The round trip through UTF-16 replaces each malformed sequence with U+FFFD, which a plain copy
  // would not.
  if (bytes.substr(0, 3) == kMark) return Utf16ToUtf8(Utf8ToUtf16(bytes.substr(3)));
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp1252ToUtf8(bytes);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  const std::int32_t n = Length32(utf8.size());
  // Well-formed UTF-8 never yields more UTF-16 units than it has bytes, so this guess usually
  // fits; WriteUtf16 grows it otherwise.
  return WriteUtf16(
      utf8.size(),
      [&](UChar* out, std::int32_t capacity, UErrorCode& status) {
        std::int32_t length = 0;
        u_strFromUTF8WithSub(out, capacity, &length, utf8.data(), n, kReplacement, nullptr,
                             &status);
        return length;
      },
      "UTF-8");
}

std::string Utf16ToUtf8(std::u16string_view text) {
  const std::int32_t n = Length32(text.size());
  // A unit becomes at most three bytes (a pair of two units takes four, a lone surrogate becomes
  // the three-byte U+FFFD), so one call always fits; this is why kMostUnits divides by three.
  std::string out(text.size() * 3, '\0');
  std::int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<std::int32_t>(out.size()), &length, text.data(), n,
                     kReplacement, nullptr, &status);
  if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
  Check(status, "UTF-16");
  out.resize(static_cast<std::size_t>(length));
  return out;
}

char32_t FirstCodePoint(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  // A character takes at most four bytes.
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(utf8.size(), 4));
  std::int32_t i = 0;
  UChar32 c = 0;
  // Example: "\xC3\xA9x" gives U+00E9 with i left at 2; "\xC3x" gives U+FFFD.
  U8_NEXT_OR_FFFD(bytes, i, length, c);
  return static_cast<char32_t>(c);
}

bool IsWhiteSpace(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)); }

bool IsSpaceOrControl(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  return u_isUWhiteSpace(c) || u_charType(c) == U_CONTROL_CHAR;
}

std::u16string_view TrimSpaceAndControls(std::u16string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e) {
    std::size_t next = b;
    UChar32 c;
    // U16_NEXT steps over a surrogate pair as one code point, so b moves by one or two units; a
    // lone surrogate is returned as itself, is not space, and stops the trim.
    U16_NEXT(text.data(), next, e, c);
    if (!IsSpaceOrControl(static_cast<char32_t>(c))) break;
    b = next;
  }
  while (e > b) {
    std::size_t previous = e;
    UChar32 c;
    // Passing b as the start keeps the backward scan from stepping into units already trimmed at
    // the front.
    U16_PREV(text.data(), b, previous, c);
    if (!IsSpaceOrControl(static_cast<char32_t>(c))) break;
    e = previous;
  }
  return text.substr(b, e - b);
}

void RemoveWhiteSpace(std::u16string& text) {
  std::u16string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0, n = text.size(); i < n;) {
    const std::size_t start = i;
    UChar32 c;
    U16_NEXT(text.data(), i, n, c);
    // The original units are copied, so a kept surrogate pair stays whole.
    if (!IsWhiteSpace(static_cast<char32_t>(c))) kept.append(text, start, i - start);
  }
  text = std::move(kept);
}

std::u16string MapCase(std::u16string_view text, TextCase to) {
  const std::int32_t n = Length32(text.size());
  return WriteUtf16(
      text.size() + 8,
      [&](UChar* out, std::int32_t capacity, UErrorCode& status) {
        // The empty locale string selects ICU's root rules.
        return to == TextCase::Upper ? u_strToUpper(out, capacity, text.data(), n, "", &status)
                                     : u_strToLower(out, capacity, text.data(), n, "", &status);
      },
      "case mapping");
}

GraphemeSplitter::GraphemeSplitter() {
  UErrorCode status = U_ZERO_ERROR;
  // UBRK_CHARACTER yields extended grapheme cluster boundaries.
  iterator_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  Check(status, "grapheme clusters");
}

GraphemeSplitter::~GraphemeSplitter() { ubrk_close(iterator_); }

std::int64_t GraphemeSplitter::Split(std::u16string_view text, std::string& utf8,
                                     std::vector<std::uint32_t>& starts) {
  utf8.clear();
  starts.clear();
  const std::int32_t n = Length32(text.size());
  // An empty text still gets the final entry, so starts holds utf8.size() as its last element for
  // every input.
  if (n == 0) {
    starts.push_back(0);
    return 0;
  }
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(iterator_, text.data(), n, &status);
  Check(status, "grapheme clusters");
  // U8_APPEND_UNSAFE checks no capacity; three bytes per unit is enough because surrogates are
  // replaced below.
  utf8.resize(text.size() * 3);
  std::size_t out = 0;
  std::int32_t i = 0;
  std::int64_t cut = 0;
  // Each ubrk_next gives the end of one cluster; i carries over as the start of the next.
  for (std::int32_t end = ubrk_next(iterator_); end != UBRK_DONE; end = ubrk_next(iterator_)) {
    starts.push_back(static_cast<std::uint32_t>(out));
    // kept counts the code points written for this cluster: with kMaxClusterFollowers at 30, 31
    // are written and the 32nd triggers the cut, which skips to the cluster's end and counts once
    // per cluster.
    for (std::int64_t kept = 0; i < end; ++kept) {
      if (kept > kMaxClusterFollowers) {
        ++cut;
        i = end;
        break;
      }
      UChar32 c;
      U16_NEXT(text.data(), i, n, c);
      // U16_NEXT returns a lone surrogate as itself; it becomes U+FFFD, which has a UTF-8 form.
      if (U_IS_SURROGATE(c)) c = kReplacement;
      U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(utf8.data()), out, c);
    }
  }
  starts.push_back(static_cast<std::uint32_t>(out));
  utf8.resize(out);
  return cut;
}

LineBreaker::LineBreaker() {
  UErrorCode status = U_ZERO_ERROR;
  iterator_ = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
  Check(status, "line breaks");
}

LineBreaker::~LineBreaker() { ubrk_close(iterator_); }

void LineBreaker::Breaks(std::string_view utf8, std::vector<std::uint32_t>& offsets) {
  offsets.clear();
  if (utf8.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  // A null first argument makes ICU allocate the UText, which utext_close must free on every path.
  UText* text =
      utext_openUTF8(nullptr, utf8.data(), static_cast<std::int64_t>(utf8.size()), &status);
  Check(status, "line breaks");
  ubrk_setUText(iterator_, text, &status);
  // Close the UText before Check throws, or it would be leaked.
  if (U_FAILURE(status)) {
    utext_close(text);
    Check(status, "line breaks");
  }
  // Over a UTF-8 text, the iterator's indices are byte offsets.
  for (std::int32_t at = ubrk_following(iterator_, 0); at != UBRK_DONE; at = ubrk_next(iterator_)) {
    offsets.push_back(static_cast<std::uint32_t>(at));
  }
  utext_close(text);
}

}  // namespace gq
