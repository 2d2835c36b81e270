// SPDX-License-Identifier: MIT
#include "platform/Unicode.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <vector>

#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

TEST(Unicode, DecodesTextBytesByTheirMarkOrForm) {
  const struct {
    const char* name;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"UTF-8", "\xCE\xB1\xCE\xB2", "\xCE\xB1\xCE\xB2"},
      {"UTF-8 after its mark", "\xEF\xBB\xBF\xCE\xB1", "\xCE\xB1"},
      {"malformed after the UTF-8 mark",
       "\xEF\xBB\xBF"
       "a\xFF",
       "a\xEF\xBF\xBD"},
      {"Windows-1252 when not UTF-8", "Cr\xE8me \x80", "Cr\xC3\xA8me \xE2\x82\xAC"},
      {"UTF-16 LE", test::Utf16Bytes(u"\u03B1\U0001F44D", false), "\xCE\xB1\xF0\x9F\x91\x8D"},
      {"UTF-16 BE", test::Utf16Bytes(u"\u03B1\U0001F44D", true), "\xCE\xB1\xF0\x9F\x91\x8D"},
      {"UTF-16 cut at a zero unit, not a zero byte",
       test::Utf16Bytes(std::u16string(u"A\u0100") + u'\0' + u"B", false), "A\xC4\x80"},
      {"lone surrogate and odd byte",
       test::Utf16Bytes(u"a", false) + std::string("\x00\xD8"
                                                   "b",
                                                   3),
       "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"UTF-8 cut at a zero byte", std::string("ab\0c", 4), "ab"},
      {"only the mark", "\xFF\xFE", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeTextBytes(c.bytes), c.utf8) << c.name;
  EXPECT_TRUE(HasUtf16Mark("\xFE\xFF"));
  EXPECT_FALSE(HasUtf16Mark("\xEF\xBB\xBF"));
}

// The first character of UTF-8 follows the platform's decoding: every
// malformed sequence is U+FFFD, as Utf8ToUtf16 makes it, never the code
// point its bits would spell (an overlong space is no space).
TEST(Unicode, FirstCodePointDecodesAsTheTextIsDecoded) {
  const struct {
    const char* name;
    std::string utf8;
    char32_t first;
  } cases[] = {
      {"nothing", "", 0},
      {"ASCII", "a b", U'a'},
      {"two bytes", "\xC3\xA9t\xC3\xA9", U'\u00E9'},
      {"three bytes", "\xE2\x80\x83", U'\u2003'},
      {"four bytes", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", U'\U0001F44D'},
      {"the last code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
      {"a letter before its accent", "e\xCC\x81", U'e'},
      {"a stray continuation byte", "\x80!", U'\uFFFD'},
      {"cut short", "\xE2\x82", U'\uFFFD'},
      {"a lead byte before ASCII", "\xC3z", U'\uFFFD'},
      {"a bad second byte", "\xE2\x41\x42", U'\uFFFD'},
      {"an overlong space", "\xC0\xA0", U'\uFFFD'},
      {"an overlong slash", "\xE0\x80\xAF", U'\uFFFD'},
      {"an overlong zero", "\xC0\x80", U'\uFFFD'},
      {"a surrogate", "\xED\xA0\x80", U'\uFFFD'},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U'\uFFFD'},
      {"a five-byte form", "\xF8\x88\x80\x80\x80", U'\uFFFD'},
      {"a byte that is never UTF-8", "\xFF", U'\uFFFD'},
  };
  for (const auto& c : cases) {
    const char32_t first = FirstCodePoint(c.utf8);
    EXPECT_EQ(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(c.first)) << c.name;
    if (c.utf8.empty()) continue;
    // The same character as the decoded text starts with.
    const std::u16string text = Utf8ToUtf16(c.utf8);
    const char32_t decoded =
        text[0] >= 0xD800 && text[0] < 0xDC00
            ? 0x10000 + ((char32_t{text[0]} - 0xD800) << 10) + (char32_t{text[1]} - 0xDC00)
            : text[0];
    EXPECT_EQ(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(decoded)) << c.name;
  }
  EXPECT_TRUE(IsWhiteSpace(FirstCodePoint("\xE3\x80\x80x")));  // U+3000
  EXPECT_FALSE(IsWhiteSpace(FirstCodePoint("\xC0\xA0")));
}

TEST(Unicode, WhiteSpaceControlsAndTrimming) {
  for (char32_t cp : {U' ', U'\t', U'\u00A0', U'\u2003', U'\u3000', U'\u2028', U'\u0085'}) {
    EXPECT_TRUE(IsWhiteSpace(cp)) << std::hex << static_cast<std::uint32_t>(cp);
  }
  for (char32_t cp : {U'a', U'\u200B', U'\u200D', U'\u0001', U'\u007F'}) {
    EXPECT_FALSE(IsWhiteSpace(cp)) << std::hex << static_cast<std::uint32_t>(cp);
  }
  for (char32_t cp : {U'\u0001', U'\u007F', U'\u009F', U'\u3000'})
    EXPECT_TRUE(IsSpaceOrControl(cp));
  EXPECT_FALSE(IsSpaceOrControl(U'\u200D'));
  EXPECT_EQ(TrimSpaceAndControls(u"\u3000\u00A0\x01 a b\t\x7F\u2029"), u"a b");
  EXPECT_EQ(TrimSpaceAndControls(u"\u00A0\u3000"), u"");
  // A surrogate pair at either end is one character, and is kept.
  EXPECT_EQ(TrimSpaceAndControls(u" \U0001F44D "), u"\U0001F44D");
  std::u16string text = u"a b\u00A0c\u3000d\U0001F44D";
  RemoveWhiteSpace(text);
  EXPECT_EQ(text, u"abcd\U0001F44D");
}

TEST(Unicode, FullCaseMappingsInEveryLocale) {
  EXPECT_EQ(MapCase(u"stra\u00DFe \uFB01 \u00E9", TextCase::Upper), u"STRASSE FI \u00C9");
  EXPECT_EQ(MapCase(u"\u01F0", TextCase::Upper), u"J\u030C");
  // Final sigma; the dotted capital I of Turkish is lowered as everywhere.
  EXPECT_EQ(MapCase(u"\u039F\u0394\u039F\u03A3", TextCase::Lower), u"\u03BF\u03B4\u03BF\u03C2");
  EXPECT_EQ(MapCase(u"I\u0130", TextCase::Lower), u"i\u0069\u0307");
  EXPECT_EQ(MapCase(u"", TextCase::Upper), u"");
}

TEST(Unicode, GraphemeClusters) {
  GraphemeSplitter splitter;
  std::string utf8;
  std::vector<std::uint32_t> starts;
  auto clusters = [&](const std::u16string& text) {
    splitter.Split(text, utf8, starts);
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
      out.push_back(utf8.substr(starts[i], starts[i + 1] - starts[i]));
    }
    EXPECT_EQ(starts.back(), utf8.size());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(clusters(u"e\u0301a"), (V{"e\xCC\x81", "a"}));
  EXPECT_EQ(clusters(u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"),
            (V{"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"}));
  EXPECT_EQ(clusters(u"\U0001F44D\U0001F3FD!"), (V{"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "!"}));
  EXPECT_EQ(clusters(u"\U0001F468\u200D\U0001F469\u200D\U0001F467").size(), 1u);
  // Hangul syllable from its jamo; Devanagari with its vowel sign.
  EXPECT_EQ(clusters(u"\u1100\u1161\u11A8").size(), 1u);
  EXPECT_EQ(clusters(u"\u0915\u093F\u0915").size(), 2u);
  // A lone surrogate is one cluster of U+FFFD.
  EXPECT_EQ(clusters(std::u16string(1, u'\xD800') + u"a"), (V{"\xEF\xBF\xBD", "a"}));
  EXPECT_EQ(clusters(u""), V{});
  EXPECT_EQ(starts, std::vector<std::uint32_t>{0});
}

// A cluster keeps its first character and 30 more; the rest of it is left
// out, the clusters after it stay whole.
TEST(Unicode, AClusterHoldsAtMostThirtyCharactersAfterItsFirst) {
  GraphemeSplitter splitter;
  std::string utf8;
  std::vector<std::uint32_t> starts;
  const std::u16string acute = u"\u0301", zwj_heart = u"\u200D\u2764";
  auto repeat = [](const std::u16string& part, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += part;
    return out;
  };
  struct Case {
    std::u16string text;
    std::int64_t cut;
    std::vector<std::size_t> sizes;  // the clusters' UTF-8 bytes
  };
  const Case cases[] = {
      {u"e" + repeat(acute, 30) + u"x", 0, {1 + 30 * 2, 1}},
      {u"e" + repeat(acute, 31) + u"x", 1, {1 + 30 * 2, 1}},
      {u"e" + repeat(acute, 100000) + u"x" + repeat(acute, 40), 2, {1 + 30 * 2, 1 + 30 * 2}},
      // a chain of joined emoji: each joiner and each emoji counts
      {u"\u2764" + repeat(zwj_heart, 15) + u"a", 0, {3 + 15 * 6, 1}},
      {u"\u2764" + repeat(zwj_heart, 5000) + u"a", 1, {3 + 15 * 6, 1}},
      // the family of four, flags and a Hangul syllable are far below it
      {u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 0, {25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(splitter.Split(c.text, utf8, starts), c.cut);
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) sizes.push_back(starts[i + 1] - starts[i]);
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(starts.back(), utf8.size());
  }
}

// ICU counts in 32 bits: a longer text is refused for its length with a
// message that says so, not for want of memory. The text is pages that are
// mapped but never touched, so the test costs no memory.
TEST(Unicode, ATextBeyondWhatIcuCountsIsRefusedForItsLength) {
  const std::size_t most = INT32_MAX / 3;
  const std::size_t bytes = 2 * (most + 1);
  void* pages =
      ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  const std::string message = "the text is too long: at most " + std::to_string(most) +
                              " characters can be converted at once";
  const auto refusal = [&](auto convert) {
    try {
      convert();
    } catch (const Exception& e) {
      return e.Message();
    } catch (const std::bad_alloc&) {
      return std::string("out of memory");
    }
    return std::string("converted");
  };
  const char* utf8 = static_cast<const char*>(pages);
  const auto* utf16 = static_cast<const char16_t*>(pages);
  EXPECT_EQ(refusal([&] { Utf8ToUtf16(std::string_view(utf8, most + 1)); }), message);
  EXPECT_EQ(refusal([&] { Utf16ToUtf8(std::u16string_view(utf16, most + 1)); }), message);
  ::munmap(pages, bytes);
  // At the limit's other side, a short text converts as ever.
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("caf\xC3\xA9")), "caf\xC3\xA9");
}

// Where a line may end: after the spaces that follow a word, after a
// hyphen, between ideographs, never inside a word; the end of the text last.
TEST(Unicode, LineBreaksFollowUnicodesRules) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::uint32_t> breaks;
  } cases[] = {
      {"words", "one two  three", {4, 9, 14}},
      {"a hyphen", "co-op", {3, 5}},
      {"ideographs", "\u4e2d\u6587\u5b57", {3, 6, 9}},
      {"no space before a closing mark", "\u4e2d\u3002\u6587", {6, 9}},
      {"Greek", "\u03b1\u03b2 \u03b3", {5, 7}},
      {"empty", "", {}},
  };
  LineBreaker breaker;
  std::vector<std::uint32_t> breaks;
  for (const auto& c : cases) {
    breaker.Breaks(c.text, breaks);
    EXPECT_EQ(breaks, c.breaks) << c.name;
  }
}

}  // namespace
}  // namespace gq
