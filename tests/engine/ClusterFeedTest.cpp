// SPDX-License-Identifier: MIT
#include "engine/ClusterFeed.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/TextFeeds.h"
#include "engine/TextLines.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using Clusters = std::vector<std::string>;

// Collects n clusters from a new feed without calling Reset; each result of Next is constructed
// into a std::string.
Clusters Feed(const TextLines& lines, std::size_t n, CaseMode mode = CaseMode::None,
              bool skip = false, bool join = false) {
  ClusterFeed feed;
  Clusters out;
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(feed.Next(lines, mode, skip, join));
  return out;
}

// Asking for twice the sample's clusters must give them all in order and then the same sequence
// again, proving the wrap.
TEST(ClusterFeed, WalksTheClustersOfEveryScriptInReadingOrder) {
  const test::ScriptSample& sample = test::Scripts();
  const StringTextLines lines(sample.utf8);
  Clusters twice = sample.clusters;
  twice.insert(twice.end(), sample.clusters.begin(), sample.clusters.end());
  EXPECT_EQ(Feed(lines, twice.size()), twice);
}

// U+00A0, U+3000 and other Unicode white space, as well as control characters, are trimmed at line
// ends. Skipping drops no-break and ideographic spaces inside a line. Full upper-casing can turn
// one character into several clusters, as the expected "S", "S", "F", "I" from two input
// characters show. A mapping that adds a combining mark keeps it in the same cluster. After a
// skipped space, a mark joins the letter before it. Malformed bytes become U+FFFD.
TEST(ClusterFeed, RulesInUnicodesTerms) {
  const struct {
    const char* name;
    std::string text;
    CaseMode mode;
    bool skip;
    Clusters expected;
  } cases[] = {
      {"trims white space and controls, skips blank lines",
       "\xC2\xA0\x01 ab\xE3\x80\x80\r\n\xE2\x80\x83\r\n\tc\xC2\x85",
       CaseMode::None,
       false,
       {"a", "b", "c", "a"}},
      {"no-break and ideographic spaces skipped",
       "x\xC2\xA0y\xE3\x80\x80z w",
       CaseMode::None,
       true,
       {"x", "y", "z", "w", "x"}},
      {"kept without skipping", "x\xC2\xA0y", CaseMode::None, false, {"x", "\xC2\xA0", "y", "x"}},
      {"full upper case, then clusters",
       "\xC3\x9F\xEF\xAC\x81",
       CaseMode::Upper,
       false,
       {"S", "S", "F", "I", "S"}},
      {"a mapping that adds a combining mark stays one cluster",
       "\xC7\xB0x",
       CaseMode::Upper,
       false,
       {"J\xCC\x8C", "X", "J\xCC\x8C"}},
      {"lower case with the final sigma",
       "\xCE\x9F\xCE\xA3 \xC3\x89",
       CaseMode::Lower,
       false,
       {"\xCE\xBF", "\xCF\x82", " ", "\xC3\xA9", "\xCE\xBF"}},
      {"a combining mark after a skipped space joins the letter before",
       "e \xCC\x81",
       CaseMode::None,
       true,
       {"e\xCC\x81", "e\xCC\x81"}},
      {"malformed UTF-8 is U+FFFD", "a\xFF", CaseMode::None, false, {"a", "\xEF\xBF\xBD", "a"}},
      {"inner control characters stay",
       "a\x01"
       "b",
       CaseMode::None,
       false,
       {"a", "\x01", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Feed(StringTextLines(c.text), c.expected.size(), c.mode, c.skip), c.expected)
        << c.name;
  }
}

// Lines handed out by a TextLines that counts how often each is read.
class CountingLines : public TextLines {
 public:
  // A stub TextLines that counts reads.
  explicit CountingLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::int64_t Count() const override { return static_cast<std::int64_t>(lines_.size()); }
  // Every call counts as a read, including an index past the end, which returns an empty string.
  std::string Line(std::int64_t i) const override {
    ++reads;
    return i < Count() ? lines_[static_cast<std::size_t>(i)] : std::string();
  }
  // Mutable so that the const Line override can count.
  mutable int reads = 0;

 private:
  std::vector<std::string> lines_;
};

// A trailing ideographic space and a line holding only a no-break space trim away, merging into
// the one joining space. A letter with a combining mark stays a single cluster on either side of
// that space.
TEST(ClusterFeed, JoinedLinesKeepASpaceBetweenThem) {
  // U+3000, the ideographic space, and U+00A0, the no-break space, trim
  // like any white space.
  const struct {
    const char* name;
    std::string text;
    bool skip;
    Clusters expected;
  } cases[] = {
      {"line break",
       "\xCE\xB1\xCE\xB2\r\n\xCE\xB3",
       false,
       {"\xCE\xB1", "\xCE\xB2", " ", "\xCE\xB3", " ", "\xCE\xB1"}},
      {"blank and trimmed lines give one space",
       "a\xE3\x80\x80\r\n\r\n\xC2\xA0\r\nb",
       false,
       {"a", " ", "b", " ", "a"}},
      {"the start again", "e\xCC\x81", false, {"e\xCC\x81", " ", "e\xCC\x81", " "}},
      {"no space before the first line", " \r\nab", false, {"a", "b", " ", "a"}},
      {"skipped like any space", "a b\r\nc", true, {"a", "b", "c", "a", "b", "c"}},
  };
  for (const auto& c : cases) {
    const StringTextLines lines(c.text);
    EXPECT_EQ(Feed(lines, c.expected.size(), CaseMode::None, c.skip, true), c.expected) << c.name;
  }
}

// Thirty clusters walk the three-line text ten times, yet only three reads happen, so each line is
// fetched once and then kept. After the last 'c', LineIndex 2 and ClusterPos 1 point just past it.
TEST(ClusterFeed, EachLineIsReadOncePerRunAndResetStartsAfresh) {
  CountingLines lines({"ab", "", "c"});
  TextFeeds feeds;
  feeds.Reset();
  ClusterFeed& clusters = feeds.clusters;
  std::string out;
  for (int i = 0; i < 30; ++i) out += clusters.Next(lines, CaseMode::None, false);
  EXPECT_EQ(out, "abcabcabcabcabcabcabcabcabcabc");
  EXPECT_EQ(lines.reads, 3);
  EXPECT_EQ(clusters.LineIndex(), 2);
  EXPECT_EQ(clusters.ClusterPos(), 1);
  // The reset of a run resets this one: the text is read again.
  feeds.Reset();
  EXPECT_EQ(clusters.Next(lines, CaseMode::None, false), "a");
  // Only the first line is fetched again to produce "a".
  EXPECT_EQ(lines.reads, 4);
  // Other rules read the lines afresh, going on where the walk was.
  EXPECT_EQ(clusters.Next(lines, CaseMode::Upper, false), "B");
}

// A cluster with 200 combining marks is cut to its letter plus 30 marks. The cut count rises once
// for each distinct cut cluster, however many laps pass over it, and Reset returns it to zero.
TEST(ClusterFeed, CutClustersAreCountedOncePerTextAndRun) {
  std::string marks;
  for (int i = 0; i < 200; ++i) marks += "\xCC\x81";  // U+0301
  StringTextLines lines("a" + marks + "b\r\nc" + marks + "\r\nd\r\n");
  TextFeeds feeds;
  feeds.Reset();
  ClusterFeed& clusters = feeds.clusters;
  EXPECT_EQ(clusters.CutClusters(), 0);
  std::string first = std::string(clusters.Next(lines, CaseMode::None, false));
  // One byte for 'a' plus 30 marks of two UTF-8 bytes each.
  EXPECT_EQ(first.size(), 1u + 30 * 2);
  EXPECT_EQ(clusters.CutClusters(), 1);
  // Walked many times over, each cut cluster still counts once.
  for (int i = 0; i < 40; ++i) clusters.Next(lines, CaseMode::None, false);
  // The second cut cluster is 'c' with its marks; repeat visits to either one add nothing.
  EXPECT_EQ(clusters.CutClusters(), 2);
  feeds.Reset();
  EXPECT_EQ(clusters.CutClusters(), 0);
}

TEST(ClusterFeed, TextWithoutCharactersIsAnErrorNotAHang) {
  // No-break space, ideographic space and a control byte together still count as no characters.
  for (const char* text : {"", " \r\n\t\r\n", "\xC2\xA0\xE3\x80\x80\x01"}) {
    StringTextLines lines(text);
    ClusterFeed feed;
    EXPECT_FALSE(HasNonBlankUnicodeLine(lines)) << text;
    try {
      feed.Next(lines, CaseMode::None, false);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const EEmptyText& e) {
      EXPECT_EQ(e.Message(), "Der Text enthält keine Zeichen");
    }
  }
  // A single non-space character on any line is enough, even after a line holding only a no-break
  // space.
  EXPECT_TRUE(HasNonBlankUnicodeLine(StringTextLines("\xC2\xA0\r\n\xE4\xB8\xAD")));
}

}  // namespace
}  // namespace gq
