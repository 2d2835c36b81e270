// SPDX-License-Identifier: MIT
// PngSuite: every good file reads to the colours and gray values its
// reference pixels give over white, every corrupted file ("x*") is refused
// with libpng's reason, and none prints anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pictures/PngReader.h"
#include "support/PictureTestSupport.h"

namespace gq {
namespace {

const std::string kSuite = std::string(GQ_TEST_DATA) + "/pngsuite/";

// One JSON array of numbers.
std::vector<unsigned> ReadJsonNumbers(const std::string& path) {
  const std::string text = test::ReadFile(path);
  std::vector<unsigned> values;
  unsigned v = 0;
  bool in_number = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      v = v * 10 + unsigned(c - '0');
      in_number = true;
    } else if (in_number) {
      values.push_back(v);
      v = 0;
      in_number = false;
    }
  }
  EXPECT_FALSE(values.empty()) << path;
  return values;
}

test::Rgba Reference(const std::string& json, int width, int height, bool sixteen) {
  test::Rgba ref{width, height, {}};
  for (unsigned v : ReadJsonNumbers(json)) {
    ref.pixels.push_back(sixteen ? Scale16To8(v) : static_cast<std::uint8_t>(v));
  }
  EXPECT_EQ(ref.pixels.size(), std::size_t(4) * width * height) << json;
  return ref;
}

std::vector<std::string> SuiteFiles(bool corrupted) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kSuite + "png")) {
    const std::string name = entry.path().stem().string();
    if ((name[0] == 'x') == corrupted) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

Bitmap Read(const std::string& name) {
  FileSource source(kSuite + "png/" + name + ".png");
  return ReadPng(source);
}

TEST(PngSuite, GoodFilesReadAsTheirReferencesShowOverWhite) {
  const std::vector<std::string> names = SuiteFiles(false);
  ASSERT_EQ(names.size(), 161u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Bitmap bmp;
    EXPECT_EQ(test::Refusal([&] { bmp = Read(name); }), "");
    if (bmp.Empty()) continue;
    // The names say the colour type ("0g", "2c", "3p", "4a", "6a") and the
    // depth.
    const std::string type = name.substr(4, 2);
    const bool sixteen = name.substr(6, 2) == "16";
    if (type == "2c" || type == "6a") {
      EXPECT_EQ(bmp.PixelFormat(), Bitmap::Format::Rgb24);
    } else if (type == "3p") {
      EXPECT_EQ(bmp.PixelFormat(), Bitmap::Format::Indexed8);
    } else {
      EXPECT_TRUE(bmp.IsGray());
    }
    // The 16-bit files' exact values, rounded to 8 bits as the reader
    // promises: exact.
    const test::Rgba ref =
        Reference(kSuite + "json/" + name + ".json", bmp.Width(), bmp.Height(), sixteen);
    const test::Difference rgb = test::Compare(test::RgbOfBitmap(bmp), test::ShownRgb(ref), 0);
    EXPECT_EQ(rgb.count, 0u) << "colour values off by up to " << rgb.largest;
    const test::Difference gray = test::Compare(test::GrayOfBitmap(bmp), test::ShownGray(ref), 0);
    EXPECT_EQ(gray.count, 0u) << "gray values off by up to " << gray.largest;
    const std::string to8_json = kSuite + "json/" + name + "_to8.json";
    if (sixteen && std::filesystem::exists(to8_json)) {
      // The suite's own 8-bit values of the 16-bit files were reduced by a
      // decoder that neither rounds nor truncates (5 to 8 % of the samples
      // differ by one from either): within one of them, before and after
      // the blend.
      const test::Rgba to8 = Reference(to8_json, bmp.Width(), bmp.Height(), false);
      const test::Difference near = test::Compare(test::GrayOfBitmap(bmp), test::ShownGray(to8), 1);
      EXPECT_EQ(near.count, 0u) << "gray values off the _to8 file by up to " << near.largest;
    }
  }
}

TEST(PngSuite, CorruptedFilesAreRefusedWithLibpngsReason) {
  const std::map<std::string, std::string> reasons = {
      {"xc1n0g08", "Invalid IHDR data"},
      {"xc9n2c08", "Invalid IHDR data"},
      {"xcrn0g04", "PNG file corrupted by ASCII conversion"},
      {"xcsn0g01", "IDAT: CRC error"},
      {"xd0n2c08", "Invalid IHDR data"},
      {"xd3n2c08", "Invalid IHDR data"},
      {"xd9n2c08", "Invalid IHDR data"},
      {"xdtn0g01", "IEND: out of place"},
      {"xhdn0g08", "IHDR: CRC error"},
      {"xlfn0g04", "PNG file corrupted by ASCII conversion"},
      {"xs1n0g01", "Not a PNG file"},
      {"xs2n0g01", "Not a PNG file"},
      {"xs4n0g01", "Not a PNG file"},
      {"xs7n0g01", "PNG file corrupted by ASCII conversion"},
  };
  const std::vector<std::string> names = SuiteFiles(true);
  ASSERT_EQ(names.size(), reasons.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(reasons.count(name));
    EXPECT_EQ(test::Refusal([&] { Read(name); }), "PNG-Fehler: " + reasons.at(name));
  }
}

}  // namespace
}  // namespace gq
