// SPDX-License-Identifier: MIT
#include "support/PictureTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace gq::test {

// Reads header words up to ENDHDR, taking the value after each key it knows; any other word is
// skipped. The EXPECTs report a bad file without stopping the test. A size mismatch returns an
// empty Rgba with width and height 0.
Rgba ReadPam(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::istringstream in(bytes);
  std::string word, tupltype;
  int depth = 0, maxval = 0;
  Rgba ref;
  in >> word;
  EXPECT_EQ(word, "P7") << path;
  while (in >> word && word != "ENDHDR") {
    if (word == "WIDTH") in >> ref.width;
    if (word == "HEIGHT") in >> ref.height;
    if (word == "DEPTH") in >> depth;
    if (word == "MAXVAL") in >> maxval;
    if (word == "TUPLTYPE") in >> tupltype;
  }
  // Consumes the single whitespace byte after ENDHDR, so tellg points at the first sample.
  in.get();
  EXPECT_TRUE(maxval == 255 || maxval == 65535) << path;
  const std::size_t size = maxval > 255 ? 2 : 1;
  // If the header read failed, start is the file's end, so the size check below fails unless the
  // header claims no samples.
  const std::size_t start = in ? static_cast<std::size_t>(in.tellg()) : bytes.size();
  const std::size_t n = std::size_t(ref.width) * ref.height;
  EXPECT_EQ(bytes.size() - start, n * depth * size) << path;
  if (bytes.size() - start != n * depth * size) return {};
  std::vector<std::uint8_t> samples(n * depth);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data() + start + i * size);
    // 16-bit samples are big-endian, high byte first, before being scaled to 8 bits.
    samples[i] = size == 2 ? Scale16To8(s[0] << 8 | s[1]) : s[0];
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = samples.data() + i * depth;
    // Depth 1 is gray, depth 2 is gray and alpha, depth 3 is RGB with opaque alpha. Any other
    // depth takes the first four samples as R, G, B, A.
    switch (depth) {
      case 1:
        ref.pixels.insert(ref.pixels.end(), {p[0], p[0], p[0], 255});
        break;
      case 2:
        ref.pixels.insert(ref.pixels.end(), {p[0], p[0], p[0], p[1]});
        break;
      case 3:
        ref.pixels.insert(ref.pixels.end(), {p[0], p[1], p[2], 255});
        break;
      default:
        ref.pixels.insert(ref.pixels.end(), {p[0], p[1], p[2], p[3]});
    }
  }
  return ref;
}

// Composites each pixel over white through OverWhite, channel by channel. A trailing partial pixel
// is ignored.
std::vector<std::uint8_t> ShownRgb(const Rgba& ref) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 3 < ref.pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c) out.push_back(OverWhite(ref.pixels[i + c], ref.pixels[i + 3]));
  }
  return out;
}

std::vector<std::uint8_t> ShownGray(const Rgba& ref) {
  const std::vector<std::uint8_t> rgb = ShownRgb(ref);
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out.push_back(GrayOf(rgb[i], rgb[i + 1], rgb[i + 2]));
  }
  return out;
}

// Rows are packed top to bottom with no padding, width bytes each, as GrayRow fills them.
std::vector<std::uint8_t> GrayOfBitmap(const Bitmap& bmp) {
  std::vector<std::uint8_t> out(std::size_t(bmp.Width()) * bmp.Height());
  for (std::int32_t y = 0; y < bmp.Height(); ++y) {
    bmp.GrayRow(y, out.data() + std::size_t(y) * bmp.Width());
  }
  return out;
}

std::vector<std::uint8_t> RgbOfBitmap(const Bitmap& bmp) {
  std::vector<std::uint8_t> out(std::size_t(3) * bmp.Width() * bmp.Height());
  for (std::int32_t y = 0; y < bmp.Height(); ++y) {
    bmp.RgbRow(y, out.data() + std::size_t(3) * y * bmp.Width());
  }
  return out;
}

// Sizes that differ give count = both sizes summed and largest 256, beyond any 8-bit difference,
// so no tolerance passes them. Example: values 5 and 9 at tolerance 3 differ by 4 and are counted.
Difference Compare(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                   int tolerance) {
  Difference d;
  if (got.size() != want.size()) return {got.size() + want.size(), 256};
  for (std::size_t i = 0; i < got.size(); ++i) {
    const int diff = std::abs(int(got[i]) - int(want[i]));
    if (diff > tolerance) ++d.count;
    d.largest = std::max(d.largest, diff);
  }
  return d;
}

// Captures standard error around the read. EInvalidGraphic gives its message as it stands, and any
// other Exception is prefixed "other exception: ". Any other throw propagates, and the capture is
// not ended. A read that returns gives "".
std::string Refusal(const std::function<void()>& read) {
  testing::internal::CaptureStderr();
  std::string message;
  try {
    read();
  } catch (const EInvalidGraphic& e) {
    message = e.Message();
  } catch (const Exception& e) {
    message = "other exception: " + e.Message();
  }
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "") << "the library printed on standard error";
  return message;
}

}  // namespace gq::test
