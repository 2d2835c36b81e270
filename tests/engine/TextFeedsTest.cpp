// SPDX-License-Identifier: MIT
// The walk both feeds share: on a text of plain ASCII letters the byte feed
// and the cluster feed hand out the same characters from the same places.
#include "engine/TextFeeds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/TextLines.h"
#include "platform/Exceptions.h"

namespace gq {
namespace {

// The next character of either feed, with where the feed stands after it.
struct Step {
  std::string unit;
  std::int64_t line;
  std::int64_t pos;
  bool operator==(const Step&) const = default;
};

void PrintTo(const Step& s, std::ostream* os) {
  *os << "'" << s.unit << "' at " << s.line << ":" << s.pos;
}

struct Rules {
  CaseMode mode = CaseMode::None;
  bool skip = false;
  bool join = false;
};

Step NextByte(CharacterFeed& feed, const TextLines& lines, const Rules& r) {
  const char c = feed.NextChar(lines, r.mode, r.skip, r.join);
  return {std::string(1, c), feed.LineIndex(), feed.CharPos()};
}

Step NextCluster(ClusterFeed& feed, const TextLines& lines, const Rules& r) {
  const std::string cluster(feed.Next(lines, r.mode, r.skip, r.join));
  return {cluster, feed.LineIndex(), feed.ClusterPos()};
}

std::string Units(const std::vector<Step>& steps) {
  std::string out;
  for (const Step& s : steps) out += s.unit;
  return out;
}

TEST(TextFeeds, BothFeedsWalkTheLinesAlike) {
  const struct {
    const char* name;
    std::string text;
    Rules rules;
    std::string expected;
  } cases[] = {
      {"joined, the start again", "ab\r\ncd", {.join = true}, "ab cd ab cd "},
      {"joined, one line", "x", {.join = true}, "x x x "},
      {"joined, blank first line", " \r\nab\r\n\r\nc", {.join = true}, "ab c ab c "},
      {"joined, blank lines at the end", "ab\r\n \r\n\t", {.join = true}, "ab ab ab "},
      {"blank lines at the end", "ab\r\n \r\n\t", {}, "ababab"},
      {"joined, spaces skipped", "a b\r\nc", {.skip = true, .join = true}, "abcabcabc"},
      {"joined, upper case", "ab\r\nc", {.mode = CaseMode::Upper, .join = true}, "AB C AB C "},
      {"joined, lower case, trimmed ends",
       "\tAB  \r\n  C",
       {.mode = CaseMode::Lower, .join = true},
       "ab c ab c "},
  };
  for (const auto& c : cases) {
    const StringTextLines lines(c.text);
    TextFeeds feeds;
    feeds.Reset();
    std::vector<Step> bytes, clusters;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      bytes.push_back(NextByte(feeds.bytes, lines, c.rules));
      clusters.push_back(NextCluster(feeds.clusters, lines, c.rules));
    }
    EXPECT_EQ(Units(bytes), c.expected) << c.name;
    // The cluster feed takes skipped spaces out of the line before it
    // counts places in it.
    if (c.rules.skip) {
      EXPECT_EQ(Units(clusters), c.expected) << c.name;
    } else {
      EXPECT_EQ(clusters, bytes) << c.name;
    }
  }
}

TEST(TextFeeds, PlacesInTheTextAlongTheWalk) {
  // The space between two lines stands at the start of the next one.
  const StringTextLines lines("ab\r\n\r\nc");
  const Rules join{.join = true};
  const std::vector<Step> expected = {{"a", 0, 1}, {"b", 0, 2}, {" ", 2, 0}, {"c", 2, 1},
                                      {" ", 0, 0}, {"a", 0, 1}, {"b", 0, 2}};
  TextFeeds feeds;
  feeds.Reset();
  std::vector<Step> bytes, clusters;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    bytes.push_back(NextByte(feeds.bytes, lines, join));
    clusters.push_back(NextCluster(feeds.clusters, lines, join));
  }
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(clusters, expected);

  // A reset of both starts at the first character again, without a space.
  feeds.Reset();
  EXPECT_EQ(NextByte(feeds.bytes, lines, join), (Step{"a", 0, 1}));
  EXPECT_EQ(NextCluster(feeds.clusters, lines, join), (Step{"a", 0, 1}));
}

TEST(TextFeeds, AnotherTextGoesOnWhereTheWalkWas) {
  const StringTextLines first("abc\r\ndef");
  const StringTextLines second("xyz\r\nuvw");
  const StringTextLines blank(" \r\n\t");
  const Rules join{.join = true};
  TextFeeds feeds;
  feeds.Reset();
  std::vector<Step> bytes, clusters;
  for (int i = 0; i < 2; ++i) {
    bytes.push_back(NextByte(feeds.bytes, first, join));
    clusters.push_back(NextCluster(feeds.clusters, first, join));
  }
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(NextByte(feeds.bytes, second, join));
    clusters.push_back(NextCluster(feeds.clusters, second, join));
  }
  EXPECT_EQ(Units(bytes), "abz uv");
  EXPECT_EQ(clusters, bytes);

  // A blank text stops the walk at its start; the next text begins there,
  // at its first character.
  EXPECT_THROW(feeds.bytes.NextChar(blank, CaseMode::None, false, true), EEmptyText);
  EXPECT_THROW(feeds.clusters.Next(blank, CaseMode::None, false, true), EEmptyText);
  EXPECT_EQ(feeds.bytes.LineIndex(), 0);
  EXPECT_EQ(feeds.bytes.CharPos(), 0);
  EXPECT_EQ(feeds.clusters.LineIndex(), 0);
  EXPECT_EQ(feeds.clusters.ClusterPos(), 0);
  EXPECT_EQ(NextByte(feeds.bytes, first, join), (Step{"a", 0, 1}));
  EXPECT_EQ(NextCluster(feeds.clusters, first, join), (Step{"a", 0, 1}));
}

}  // namespace
}  // namespace gq
