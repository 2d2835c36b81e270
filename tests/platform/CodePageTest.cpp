// SPDX-License-Identifier: MIT
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace gq {
namespace {

TEST(CodePage, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(CodePage, Utf8ToCp1252) {
  const std::pair<const char*, const char*> cases[] = {
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xFC\xDF"
       "e"},                     // Grüße
      {"\xE2\x82\xAC", "\x80"},  // euro sign
      {"\xE2\x80\x9C"
       "x"
       "\xE2\x80\x9D",
       "\x93x\x94"},
      {"\xE4\xB8\xAD", "?"},      // no CJK in the code page
      {"\xF0\x9F\x98\x80", "?"},  // nor emoji
      {"\xC3", "?"},              // cut short
      {"\xC0\x80", "??"},         // overlong
  };
  for (auto [in, out] : cases) EXPECT_EQ(Utf8ToCp1252(in), out) << in;
}

TEST(CodePage, CountsWhatBecameAQuestionMark) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {"Gr\xC3\xBC\xC3\x9F"
       "e ?",
       0},  // a '?' of the text is no loss
      {"\xCE\xB1\xCE\xB2 \xE4\xB8\xAD", 3},
      {"\xF0\x9F\x98\x80", 1},  // one character, four bytes
      {"\xC0\x80", 2},
  };
  for (auto [in, count] : cases) {
    std::int64_t replaced = 5;
    Utf8ToCp1252(in, &replaced);
    EXPECT_EQ(replaced, 5 + count) << in;
  }
}

TEST(CodePage, Validity) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBF"));
  EXPECT_FALSE(IsValidUtf8("\xFC"));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
}

}  // namespace
}  // namespace gq
