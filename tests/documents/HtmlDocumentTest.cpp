// SPDX-License-Identifier: MIT
#include "documents/HtmlDocument.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace gq {
namespace {

// Each case is size, left and top with the style text expected between "font-size:" and the
// closing quote. The extremes of 32- and 64-bit values show that every digit and a leading minus
// come through, e.g. -4294967296 as top, which is past 32 bits.
TEST(DocumentWriter, NumbersInDecimalWithSignOnlyWhenNegative) {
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
  // Each case opens a new writer on the same path, so only the one line of that case is read back.
  for (const auto& [size, left, top, middle] : cases) {
    TextFileWriter out;
    out.Create(dir / "cells.htm");
    // With no colour given, the cell carries no color property at all.
    DocumentWriter(out).WriteCell(size, left, top, "q");
    out.Close();
    EXPECT_EQ(test::ReadFile(dir / "cells.htm"),
              "<div style=\"font-size:" + middle + "\">q</div>\r\n");
  }
}

TEST(DocumentWriter, ColourInLowerCaseHexadecimalAfterTheSize) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {0x000000, "000000"}, {0x1A2B3C, "1a2b3c"}, {0xFFFFFF, "ffffff"},
      {0x0A0B0C, "0a0b0c"}, {0xF00F90, "f00f90"},
  };
  test::TempDir dir;
  TextFileWriter out;
  out.Create(dir / "cells.htm");
  DocumentWriter writer(out);
  std::string expected;
  for (const auto& [colour, hex] : cases) {
    // All these cells go into one file, so the expected text grows line by line; top -4 checks the
    // sign after a colour.
    writer.WriteCell(15, 4, -4, "q", colour);
    expected += "<div style=\"font-size:15px;color:#" + hex +
                ";position:absolute;left: 4px; top: -4px;\">q</div>\r\n";
  }
  // A glyph too long to be copied inline, and a cell of the document's colour.
  const std::string glyph(100, 'g');
  writer.WriteCell(7, 1, 2, glyph, 0x123456);
  expected += "<div style=\"font-size:7px;color:#123456;position:absolute;left: 1px; top: 2px;\">" +
              glyph + "</div>\r\n";
  // kOwnColour leaves the color property out, the same line as a call without a colour.
  writer.WriteCell(7, 1, 2, "q", kOwnColour);
  expected += "<div style=\"font-size:7px;position:absolute;left: 1px; top: 2px;\">q</div>\r\n";
  out.Close();
  EXPECT_EQ(test::ReadFile(dir / "cells.htm"), expected);
}

// A cell of a weight of its own has it after the size, before the colour;
// weight 0 writes none, the classic cell.
TEST(DocumentWriter, WeightAfterTheSizeOnlyWhenGiven) {
  // Each case is weight, colour, glyph length and the expected style; lengths 1 and 100 show that
  // the glyph's length does not change the style.
  const std::tuple<std::int32_t, std::int32_t, std::size_t, std::string> cases[] = {
      {0, kOwnColour, 1, "font-size:15px;position:absolute;left: 4px; top: -4px;"},
      {700, kOwnColour, 1,
       "font-size:15px;font-weight:700;position:absolute;left: 4px; top: -4px;"},
      {200, 0x1A2B3C, 1,
       "font-size:15px;font-weight:200;color:#1a2b3c;position:absolute;left: 4px; top: -4px;"},
      {0, 0x1A2B3C, 1, "font-size:15px;color:#1a2b3c;position:absolute;left: 4px; top: -4px;"},
      {550, kOwnColour, 100,
       "font-size:15px;font-weight:550;position:absolute;left: 4px; top: -4px;"},
      {900, 0xFFFFFF, 100,
       "font-size:15px;font-weight:900;color:#ffffff;position:absolute;left: 4px; top: -4px;"},
  };
  test::TempDir dir;
  for (const auto& [weight, colour, length, style] : cases) {
    const std::string glyph(length, 'q');
    TextFileWriter out;
    out.Create(dir / "cells.htm");
    DocumentWriter(out).WriteCell(15, 4, -4, glyph, colour, weight);
    out.Close();
    EXPECT_EQ(test::ReadFile(dir / "cells.htm"),
              "<div style=\"" + style + "\">" + glyph + "</div>\r\n");
  }
}

TEST(DocumentWriter, GlyphsOfAnyLengthAreWrittenWhole) {
  test::TempDir dir;
  std::string expected;
  TextFileWriter out;
  out.Create(dir / "cells.htm");
  DocumentWriter writer(out);
  // Across the length copied inline and beyond, and past the end of the
  // write buffer.
  for (std::size_t n : {1u, 2u, 64u, 65u, 5000u, 2u * 1024 * 1024}) {
    // The letter changes with n ('a' + n % 26, so 65 gives 'n'), which keeps neighbouring cells
    // apart in the expected text.
    const std::string glyph(n, static_cast<char>('a' + n % 26));
    writer.WriteCell(7, -3, 12, glyph);
    expected += "<div style=\"font-size:7px;position:absolute;left: -3px; top: 12px;\">" + glyph +
                "</div>\r\n";
  }
  out.Close();
  // EXPECT_TRUE on == keeps gtest from printing megabytes of text on a failure, which EXPECT_EQ
  // would do.
  EXPECT_TRUE(test::ReadFile(dir / "cells.htm") == expected);
}

}  // namespace
}  // namespace gq
