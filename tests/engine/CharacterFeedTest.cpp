// SPDX-License-Identifier: MIT
#include "engine/CharacterFeed.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/TextLines.h"
#include "platform/Exceptions.h"

namespace gq {
namespace {

// Pulls n characters one at a time from a freshly reset feed over CRLF-separated lines. Asking for
// more characters than the text holds shows the walk wrapping back to the first character.
std::string Feed(const std::string& crlf_text, int n, CaseMode mode = CaseMode::None,
                 bool skip = false, bool join = false) {
  StringTextLines lines(crlf_text);
  CharacterFeed feed;
  feed.Reset();
  std::string out;
  for (int i = 0; i < n; ++i) out += feed.NextChar(lines, mode, skip, join);
  return out;
}

struct FeedCase {
  const char* name;
  std::string text;
  CaseMode mode;
  bool skip;
  std::string expected;
};

// Each line is trimmed at both ends and blank lines are dropped, so "  ab \r\n\r\n\tc" yields
// "abc" per lap. Without joining, nothing marks a line break. Skipping drops spaces but keeps a
// tab ("a  \t b" gives "a\tb"). Case mapping touches only ASCII letters; the single bytes 0xC9 and
// 0xE9 come through unchanged.
TEST(CharacterFeed, Walks) {
  const FeedCase cases[] = {
      {"trims, skips blank lines, restarts", "  ab \r\n\r\n\tc", CaseMode::None, false, "abcabcab"},
      {"spaces kept", "x y", CaseMode::None, false, "x yx yx"},
      {"spaces skipped", "x y", CaseMode::None, true, "xyxyxy"},
      {"run of spaces skipped", "a  \t b", CaseMode::None, true, "a\tba\tb"},
      {"upper case", "Hello", CaseMode::Upper, false, "HELLOH"},
      {"lower case", "HeLLo \xC9", CaseMode::Lower, false, "hello \xC9h"},
      {"accented letters keep their case", "\xE9\xC9", CaseMode::Upper, false, "\xE9\xC9\xE9"},
      {"first line blank", " \r\nab\r\nc", CaseMode::None, false, "abcabc"},
      {"no space at a line break", "and\r\na", CaseMode::None, false, "andaand"},
      {"inner control bytes stay",
       "a\x01"
       "b",
       CaseMode::None, false,
       "a\x01"
       "ba"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Feed(c.text, static_cast<int>(c.expected.size()), c.mode, c.skip), c.expected)
        << c.name;
  }
}

// With joining on, one space follows each line, including the last before the wrap. Blank lines
// and trimmed ends collapse into that single space, and no space comes before the first line. With
// skipping on, the joining space is dropped like any other space.
TEST(CharacterFeed, JoinedLinesKeepASpaceBetweenThem) {
  const struct {
    const char* name;
    std::string text;
    CaseMode mode;
    bool skip;
    std::string expected;
  } cases[] = {
      {"line break", "ten\r\neleven", CaseMode::None, false, "ten eleven ten"},
      {"blank lines give one space", "a\r\n\r\n  \r\nb", CaseMode::None, false, "a b a b"},
      {"trimmed ends give one space", "ten  \r\n\televen ", CaseMode::None, false,
       "ten eleven ten"},
      {"the start again", "ab", CaseMode::None, false, "ab ab ab"},
      {"no space before the first line", " \r\nab\r\nc", CaseMode::None, false, "ab c ab c"},
      {"with the case mapped", "ab\r\nc", CaseMode::Upper, false, "AB C AB"},
      {"skipped like any space", "ten\r\neleven", CaseMode::None, true, "teneleventen"},
      {"skipped at the start again", "a b", CaseMode::None, true, "ababab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Feed(c.text, static_cast<int>(c.expected.size()), c.mode, c.skip, true), c.expected)
        << c.name;
  }
  // A reset starts without a space.
  StringTextLines lines("ab");
  CharacterFeed feed;
  // After "a" and "b" the feed's next character would be the joining space.
  for (int i = 0; i < 2; ++i) feed.NextChar(lines, CaseMode::None, false, true);
  // Reset clears that pending space as well as the position.
  feed.Reset();
  EXPECT_EQ(feed.NextChar(lines, CaseMode::None, false, true), 'a');
}

TEST(CharacterFeed, ResetStartsAgainAtTheFirstCharacter) {
  StringTextLines lines("abc\r\ndef");
  CharacterFeed feed;
  feed.Reset();
  // Four characters carry the walk into the second line, up to 'd'.
  for (int i = 0; i < 4; ++i) feed.NextChar(lines, CaseMode::None, false);
  feed.Reset();
  EXPECT_EQ(feed.NextChar(lines, CaseMode::None, false), 'a');
  // A changed text is read afresh after the reset.
  StringTextLines other("zz");
  // Reset drops all position state, so a different TextLines can be read from its start.
  feed.Reset();
  EXPECT_EQ(feed.NextChar(other, CaseMode::None, false), 'z');
}

// Whether the text is empty or holds only blank lines, HasNonBlankLine reports it beforehand, and
// NextChar throws EEmptyText with the German message instead of returning a character.
TEST(CharacterFeed, TextWithoutCharactersIsAnErrorNotAHang) {
  for (const char* text : {"", " \r\n\t\r\n", "   "}) {
    StringTextLines lines(text);
    CharacterFeed feed;
    EXPECT_FALSE(HasNonBlankLine(lines));
    try {
      feed.NextChar(lines, CaseMode::None, false);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const EEmptyText& e) {
      EXPECT_EQ(e.Message(), "Der Text enthält keine Zeichen");
    }
  }
}

}  // namespace
}  // namespace gq
