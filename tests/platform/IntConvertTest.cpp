// SPDX-License-Identifier: MIT
#include "platform/IntConvert.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

namespace gq {
namespace {

// Leading spaces, a sign, leading zeros and the hex prefixes $, x and 0x (in any case) are
// accepted. Hex digits fill 32 bits and wrap into int32, so $FFFFFFFF is -1. The sign is applied
// afterwards, so " -$FFFFFFFF" is -(-1) = 1, and leading zeros do not count toward the width.
TEST(IntConvert, Accepts) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"0", 0},
      {"12", 12},
      {"  12", 12},
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$FF", 255},
      {"$ff", 255},
      {"x10", 16},
      {"X10", 16},
      {"0x10", 16},
      {"0X1f", 31},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"-$1", -1},
      {"-0x10", -16},
      {" -$FFFFFFFF", 1},
      {"$00000000A", 10},
  };
  // ASSERT stops at the first rejected text, so *got is never read from an empty optional.
  for (auto [text, value] : cases) {
    auto got = TryStrToInt(text);
    ASSERT_TRUE(got.has_value()) << "'" << text << "'";
    EXPECT_EQ(*got, value) << "'" << text << "'";
  }
}

// Trailing or inner blanks, a tab, fractions, exponents and doubled signs are refused. Decimal
// text outside the int32 range is refused, unlike hex, which wraps, and hex with more than 32
// significant bits is also refused. Neither a sign after the prefix nor a prefix after a zero is
// allowed.
TEST(IntConvert, Rejects) {
  for (const char* text : {"",
                           " ",
                           "+",
                           "-",
                           "- 1",
                           "+-1",
                           "1 ",
                           "12a",
                           "\t1",
                           "1.0",
                           "1e3",
                           "2147483648",
                           "-2147483649",
                           "99999999999",
                           "$",
                           "0x",
                           "x",
                           "$G",
                           "$100000000",
                           "0x 1",
                           "00x10",
                           "$-1",
                           "\xA0"
                           "1"}) {
    EXPECT_FALSE(TryStrToInt(text).has_value()) << "'" << text << "'";
  }
}

// StrToInt throws EConvertError, and its message quotes the text that failed.
TEST(IntConvert, MessageNamesTheText) {
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' ist kein gültiger Integerwert");
  }
}

}  // namespace
}  // namespace gq
