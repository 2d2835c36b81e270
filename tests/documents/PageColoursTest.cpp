// SPDX-License-Identifier: MIT
#include "documents/PageColours.h"

#include <gtest/gtest.h>

namespace gq {
namespace {

// Three-digit shorthand doubles each digit, so "#F80" reads as 0xff8800; hex digits and names are
// matched without regard to case.
TEST(PageColours, ReadsHexAndBasicNames) {
  const struct {
    const char* text;
    RgbValue value;
  } cases[] = {
      {"#000", 0x000000},    {"#fff", 0xffffff},  {"#F80", 0xff8800},  {"#1a2B3c", 0x1a2b3c},
      {"#FFFFFF", 0xffffff}, {"black", 0x000000}, {"White", 0xffffff}, {"NAVY", 0x000080},
      {"fuchsia", 0xff00ff}, {"gray", 0x808080},  {"aqua", 0x00ffff},  {"olive", 0x808000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(ParseColour(c.text).has_value());
    EXPECT_EQ(*ParseColour(c.text), c.value);
  }
}

// Only exact text passes: no surrounding space, no hex without the '#', no function syntax, and no
// names beyond the accepted set, so "grey" is refused while "gray" is read.
TEST(PageColours, RefusesAnythingElse) {
  for (const char* text : {"", "#", "#12", "#1234", "#12345", "#1234567", "#ggg", "000000", "grey",
                           "orange", "blackk", " black", "#fff ", "rgb(0,0,0)"}) {
    EXPECT_FALSE(ParseColour(text).has_value()) << text;
  }
}

// Shorthand read in is written back expanded to six lower-case digits.
TEST(PageColours, WritesLowerCaseHex) {
  EXPECT_EQ(ColourHex(0x000000), "#000000");
  EXPECT_EQ(ColourHex(0x1a2b3c), "#1a2b3c");
  EXPECT_EQ(ColourHex(*ParseColour("#ABC")), "#aabbcc");
}

}  // namespace
}  // namespace gq
