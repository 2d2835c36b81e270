// SPDX-License-Identifier: MIT
#include "engine/CharacterFeed.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/TextLines.h"
#include "platform/Exceptions.h"

namespace gq {
namespace {

std::string Feed(const std::string& crlf_text, int n, CaseMode mode = CaseMode::None,
                 bool skip = false) {
  StringTextLines lines(crlf_text);
  CharacterFeed feed;
  feed.Reset();
  std::string out;
  for (int i = 0; i < n; ++i) out += feed.NextChar(lines, mode, skip);
  return out;
}

struct FeedCase {
  const char* name;
  std::string text;
  CaseMode mode;
  bool skip;
  std::string expected;
};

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

TEST(CharacterFeed, ResetStartsAgainAtTheFirstCharacter) {
  StringTextLines lines("abc\r\ndef");
  CharacterFeed feed;
  feed.Reset();
  for (int i = 0; i < 4; ++i) feed.NextChar(lines, CaseMode::None, false);
  feed.Reset();
  EXPECT_EQ(feed.NextChar(lines, CaseMode::None, false), 'a');
  // A changed text is read afresh after the reset.
  StringTextLines other("zz");
  feed.Reset();
  EXPECT_EQ(feed.NextChar(other, CaseMode::None, false), 'z');
}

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
