// SPDX-License-Identifier: MIT
#include "engine/DocumentWriter.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace gq {
namespace {

// Checks that WriteCell writes the font size, left and top in plain decimal with a minus sign only
// for negative values, at digit-count boundaries and at the int32 and int64 extremes.
TEST(DocumentWriter, NumbersInDecimalWithSignOnlyWhenNegative) {
  // Each case holds the font size, left, top, and the text expected between "font-size:" and the
  // closing quote of the style attribute.
  const std::tuple<std::int32_t, std::int64_t, std::int64_t, std::string> cases[] = {
      {0, 0, 9, "0px;position:absolute;left: 0px; top: 9px;"},
      {10, 99, 100, "10px;position:absolute;left: 99px; top: 100px;"},
      {1000, 9999, 10000, "1000px;position:absolute;left: 9999px; top: 10000px;"},
      {10001, 20304, 90807, "10001px;position:absolute;left: 20304px; top: 90807px;"},
      {99999, 100000, -1, "99999px;position:absolute;left: 100000px; top: -1px;"},
      {INT32_MAX, 4294967295LL, -4294967296LL,
       "2147483647px;position:absolute;left: 4294967295px; top: -4294967296px;"},
      {INT32_MIN, INT64_MAX, INT64_MIN,
       "-2147483648px;position:absolute;left: 9223372036854775807px; top: "
       "-9223372036854775808px;"},
  };
  test::TempDir dir;
  for (const auto& [size, left, top, middle] : cases) {
    TextFileWriter out;
    out.Create(dir / "cells.htm");
    DocumentWriter(out).WriteCell(size, left, top, 'q');
    out.Close();
    // The whole file is one div holding the glyph, ended by CR LF.
    EXPECT_EQ(test::ReadFile(dir / "cells.htm"),
              "<div style=\"font-size:" + middle + "\">q</div>\r\n");
  }
}

}  // namespace
}  // namespace gq
