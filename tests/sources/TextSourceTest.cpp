// SPDX-License-Identifier: MIT
#include "sources/TextSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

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
  const std::pair<std::string, std::string> cases[] = {
      {dir / "missing.txt", "Das System kann die angegebene Datei nicht finden"},
      {dir.path().string(), "Die Datei ist ein Verzeichnis"},
  };
  for (const auto& [path, cause] : cases) {
    for (bool unicode : {false, true}) {
      try {
        unicode ? LoadUnicodeTextFile(path) : LoadTextFile(path);
        ADD_FAILURE() << path;
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Fehler beim Laden der Datei!");
        EXPECT_EQ(e.Cause(), cause) << path;
      }
    }
  }
}

// Zero bytes: a text cut with more after the cut, and UTF-16 without its
// mark, are reported; the text itself is read as it always was.
TEST(TextSource, ZeroBytesAreReportedAndTheTextStaysAsItWas) {
  using namespace std::string_literals;
  const std::string le = "H\0e\0l\0l\0o\0\n\0"s, be = "\0H\0e\0l\0l\0o\0\n"s;
  struct Case {
    std::string bytes;
    std::int64_t cut_at;  // -1: not reported
    bool unmarked_utf16;
    std::string text, unicode_text;  // as read without and with Unicode
  };
  const Case cases[] = {
      {"plain\n", -1, false, "plain\r\n", "plain\r\n"},
      {"ab\0cd"s, 2, false, "ab", "ab"},
      {"abc\0"s, -1, false, "abc", "abc"},      // nothing after the zero
      {"abc\0\0\0"s, -1, false, "abc", "abc"},  // padding only
      {"one line\0and \0more\n"s, 8, false, "one line", "one line"},
      {le, -1, true, "H", "H"},
      {be, -1, true, "", ""},
      {"\xFF\xFE" + le, -1, false, "\xFF\xFEH", "Hello\r\n"},  // with its mark
      // A long text with a few zeros is no UTF-16.
      {std::string(100, 'x') + "\0y"s, 100, false, std::string(100, 'x'), std::string(100, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    TextLoss loss, unicode_loss;
    EXPECT_EQ(TextFromFileBytes(c.bytes, &loss), c.text);
    EXPECT_EQ(UnicodeTextFromFileBytes(c.bytes, &unicode_loss), c.unicode_text);
    for (const TextLoss& l : {loss, unicode_loss}) {
      EXPECT_EQ(l.cut_at_zero, c.cut_at);
      EXPECT_EQ(l.unmarked_utf16, c.unmarked_utf16);
    }
  }
}

// Bytes handed over a few at a time, as a pipe may, counting what is read.
class TrickleStream final : public ByteStream {
 public:
  explicit TrickleStream(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(void* buffer, std::size_t n) override {
    n = std::min({n, std::size_t{4093}, bytes_.size() - read_});
    std::memcpy(buffer, bytes_.data() + read_, n);
    read_ += n;
    return n;
  }
  std::size_t BytesRead() const { return read_; }

 private:
  std::string_view bytes_;
  std::size_t read_ = 0;
};

// A text is read as far as a reach asks and no further, however its bytes
// come; without one, or when it is shorter, it is read whole, as the box
// reads it.
TEST(TextSource, ARunTextIsReadAsFarAsItsReach) {
  std::string lines;
  while (lines.size() < (std::size_t{1} << 20)) lines += "caf\xC3\xA9 au lait\n";
  const struct {
    const char* name;
    bool unicode;
    std::string bytes;
    std::optional<TextUnits> reach;
    bool cut;
  } cases[] = {
      {"no reach", false, lines, std::nullopt, false},
      {"a grid of 1000 cells", false, lines, TextUnits{1000, 0}, true},
      {"Unicode, 1000 letters", true, lines, TextUnits{0, 1000}, true},
      {"a reach beyond the text", false, lines, TextUnits{2000000, 0}, false},
      {"a zero byte ends the text", false, "ab" + std::string(1 << 20, '\0'), TextUnits{1000, 0},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MosaicSettings settings;
    settings.Unicode = c.unicode;
    TrickleStream in(c.bytes);
    TextLoss loss;
    TextReading reading;
    const std::string text = ReadRunText(in, settings, c.reach, &loss, &reading);
    const std::string whole =
        c.unicode ? UnicodeTextFromFileBytes(c.bytes) : TextFromFileBytes(c.bytes);
    EXPECT_EQ(reading.cut, c.cut);
    EXPECT_EQ(loss.replaced, 0);
    if (!c.cut) {
      EXPECT_TRUE(text == whole);
      if (c.reach && c.bytes.find('\0') != std::string::npos) {
        EXPECT_LT(in.BytesRead(), c.bytes.size() / 4);  // what follows it is not read whole
      }
      continue;
    }
    EXPECT_LT(in.BytesRead(), c.bytes.size() / 4);
    ASSERT_LT(text.size(), whole.size());
    // The part kept starts the whole text, and is said in characters.
    EXPECT_TRUE(whole.compare(0, text.size(), text) == 0);
    EXPECT_GT(reading.characters, 1000);
    EXPECT_LT(reading.characters, static_cast<std::int64_t>(text.size()));
    const TextUnits held = CountTextUnits(settings, StringTextLines(text), {1 << 30, 1 << 30});
    EXPECT_GT(held.units, c.reach->units);
    EXPECT_GT(held.letters, c.reach->letters);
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
