// SPDX-License-Identifier: MIT
#include "sources/TextSource.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

TEST(TextSource, FileBytesBecomeTheBoxText) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb"},
      {"a\rb\r\r\n", "a\r\nb\r\n\r\n"},
      {"a\n\rb", "a\r\n\r\nb"},
      {std::string("ab\0cd", 5), "ab"},
      {"caf\xE9", "caf\xE9"},                      // not UTF-8: taken as it stands
      {"caf\xC3\xA9", "caf\xE9"},                  // UTF-8
      {"\xEF\xBB\xBFplain", "plain"},              // the mark is dropped
      {"\xEF\xBB\xBF\xE4\xB8\xAD!", "?!"},         // a character the code page lacks
      {"\xC3\xA9 but \xE9", "\xC3\xA9 but \xE9"},  // invalid UTF-8: bytes as they are
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TextFromFileBytes(in), out) << in;
}

TEST(TextSource, WhatTheCodePageLosesIsTold) {
  const struct {
    std::string bytes;
    std::int64_t replaced;
    bool utf16;
  } cases[] = {
      {"caf\xC3\xA9 ?", 0, false},
      {"\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87\xFF", 3, false},  // malformed after the mark
      {"\xCE\xB1\r\n\xCE\xB2", 2, false},
      {"\xE9\xCE\xB1", 0, false},  // not UTF-8: Windows-1252 as it stands
      {test::Utf16Bytes(u"\u03B1", true), 0, true},
  };
  for (const auto& c : cases) {
    TextLoss loss;
    TextFromFileBytes(c.bytes, &loss);
    EXPECT_EQ(loss.replaced, c.replaced) << c.bytes;
    EXPECT_EQ(loss.utf16, c.utf16) << c.bytes;
  }
}

TEST(TextSource, UnicodeTextFromEveryEncodingWithCrLfLines) {
  const test::ScriptSample& sample = test::Scripts();
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\rc", "a\r\nb\r\nc"},
      {"\xEF\xBB\xBF\xCE\xB1\n", "\xCE\xB1\r\n"},
      {"caf\xE9\n", "caf\xC3\xA9\r\n"},
      {test::Utf16Bytes(u"\u03B1\n\u4E2D\r", false), "\xCE\xB1\r\n\xE4\xB8\xAD\r\n"},
      {test::Utf16Bytes(sample.utf16, true), sample.utf8},
      {test::Utf16Bytes(sample.utf16, false), sample.utf8},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UnicodeTextFromFileBytes(in), out) << in;
  test::TempDir dir;
  test::WriteFile(dir / "be.txt", test::Utf16Bytes(u"\u03B1\n", true));
  EXPECT_EQ(LoadUnicodeTextFile(dir / "be.txt"), "\xCE\xB1\r\n");
  EXPECT_THROW(LoadUnicodeTextFile(dir / "missing.txt"), Exception);
}

TEST(TextSource, LinesOfTheText) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"a\r\nb", {"a", "b"}}, {"a\r\nb\r\n", {"a", "b"}}, {"a\r\n\r\n", {"a", ""}}, {"", {}},
      {"\r\n", {""}},
  };
  for (const auto& [text, lines] : cases) {
    StringTextLines t(text);
    ASSERT_EQ(t.Count(), static_cast<std::int64_t>(lines.size())) << text;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(t.Line(i), lines[i]);
    EXPECT_EQ(t.Line(t.Count()), "");
  }
  std::string long_line(100000, 'q');
  EXPECT_EQ(StringTextLines(long_line).Line(0).size(), 100000u);  // never cut short
}

TEST(TextSource, LoneLineFeedsFeedLikeCrLf) {
  test::TempDir dir;
  test::WriteFile(dir / "lf.txt", "one\ntwo\n");
  test::WriteFile(dir / "crlf.txt", "one\r\ntwo\r\n");
  EXPECT_EQ(LoadTextFile(dir / "lf.txt"), LoadTextFile(dir / "crlf.txt"));
  EXPECT_EQ(StringTextLines(LoadTextFile(dir / "lf.txt")).Count(), 2);
}

TEST(TextSource, UnreadableFileGivesTheLoadMessage) {
  test::TempDir dir;
  for (std::string path : {dir / "missing.txt", dir.path().string()}) {
    try {
      LoadTextFile(path);
      ADD_FAILURE() << path;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Fehler beim Laden der Datei!");
    }
  }
}

TEST(TextSource, InitialText) {
  StringTextLines t(InitialText());
  ASSERT_EQ(t.Count(), 8);
  EXPECT_EQ(t.Line(0), "Generate a text mosaic from a bitmap picture and ");
  EXPECT_EQ(t.Line(7), "that you can open with any up to date browser.");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t.Line(i).back(), ' ');
}

}  // namespace
}  // namespace gq
