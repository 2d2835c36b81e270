// SPDX-License-Identifier: MIT
// JPEG files through both decodings and a reduced gray one: each refuses
// the bytes with a "JPEG-Fehler" or gives a picture of the file's size (a
// reduced one of the size of its scale).
#include <string>

#include "FuzzTarget.h"
#include "pictures/JpegReader.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A few bytes can claim 65500 x 65500 pixels, which libjpeg then fills in
  // for seconds; a lower cap keeps the fuzzer quick and runs the same checks.
  gq::JpegLimits limits;
  limits.max_pixels = std::uint64_t{1} << 22;
  limits.max_scans = 200;
  std::span<const std::uint8_t> bytes(data, size);
  std::int32_t width = -1, height = -1;
  // The scale of the reduced decoding, from the first byte past the
  // start marker.
  const int denominator = size > 2 ? 1 << (data[2] % 4) : 2;
  for (int pass = 0; pass < 3; ++pass) {
    try {
      gq::MemorySource source(bytes);
      gq::Bitmap bmp = pass == 0   ? gq::ReadJpegGray(source, limits)
                       : pass == 1 ? gq::ReadJpegRgb(source, limits)
                                   : gq::ReadJpegGrayScaled(source, denominator, limits);
      FUZZ_CHECK(!bmp.Empty());
      FUZZ_CHECK(std::uint64_t(bmp.Width()) * std::uint64_t(bmp.Height()) <= limits.max_pixels);
      FUZZ_CHECK(bmp.PixelFormat() ==
                 (pass == 1 ? gq::Bitmap::Format::Rgb24 : gq::Bitmap::Format::Indexed8));
      if (pass == 0) {
        FUZZ_CHECK(bmp.IsGray());
        width = bmp.Width();
        height = bmp.Height();
      } else if (pass == 1) {
        // Both decodings of one file agree on whether it reads, and its size.
        FUZZ_CHECK(bmp.Width() == width && bmp.Height() == height);
      } else {
        // The reduced decoding reads what the gray one reads, at its scale.
        FUZZ_CHECK(bmp.IsGray());
        FUZZ_CHECK(width != -1);
        FUZZ_CHECK(bmp.Width() == (width + denominator - 1) / denominator);
        FUZZ_CHECK(bmp.Height() == (height + denominator - 1) / denominator);
      }
      // Touch the last byte, so a short buffer shows under the sanitizer.
      volatile std::uint8_t last = bmp.ScanLine(bmp.Height() - 1)[bmp.Stride() - 1];
      (void)last;
    } catch (const gq::EInvalidGraphic& e) {
      FUZZ_CHECK(e.Message().rfind("JPEG-Fehler: ", 0) == 0);
      FUZZ_CHECK(e.Message().size() > 13);
      FUZZ_CHECK(pass == 0 || width == -1);
    }
  }
  return 0;
}
