// SPDX-License-Identifier: MIT
// What the tests of the readers built on picture libraries share: reference
// pixels, the gray rule they are held to, and refusals caught with what the
// libraries might print.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/Samples.h"
#include "platform/ByteSource.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace gq::test {

// Reference pixels as 8-bit R, G, B, A, rows from the top.
struct Rgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// A PAM file (P7) in any of its four tuple types; 16-bit samples are
// rounded to 8 bits as the readers promise.
Rgba ReadPam(const std::string& path);

// The colours the reference shows over white, and their gray values by the
// rule colour bitmaps use.
std::vector<std::uint8_t> ShownRgb(const Rgba& ref);
std::vector<std::uint8_t> ShownGray(const Rgba& ref);

std::vector<std::uint8_t> GrayOfBitmap(const Bitmap& bmp);
std::vector<std::uint8_t> RgbOfBitmap(const Bitmap& bmp);

// The number of values that differ by more than tolerance, and the largest
// difference.
struct Difference {
  std::size_t count = 0;
  int largest = 0;
};

Difference Compare(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                   int tolerance);

// The message a read raises ("" when it reads), with what was printed on
// standard error meanwhile, which must be nothing.
std::string Refusal(const std::function<void()>& read);

inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace gq::test
