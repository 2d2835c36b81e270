// SPDX-License-Identifier: MIT
// JPEG files through both decodings: each refuses the bytes with a
// "JPEG-Fehler" or gives a picture of the file's size.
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
  for (int pass = 0; pass < 2; ++pass) {
    try {
      gq::MemorySource source(bytes);
      gq::Bitmap bmp =
          pass == 0 ? gq::ReadJpegGray(source, limits) : gq::ReadJpegRgb(source, limits);
      FUZZ_CHECK(!bmp.Empty());
      FUZZ_CHECK(std::uint64_t(bmp.Width()) * std::uint64_t(bmp.Height()) <= limits.max_pixels);
      FUZZ_CHECK(bmp.PixelFormat() ==
                 (pass == 0 ? gq::Bitmap::Format::Indexed8 : gq::Bitmap::Format::Rgb24));
      if (pass == 0) {
        FUZZ_CHECK(bmp.IsGray());
        width = bmp.Width();
        height = bmp.Height();
      } else {
        // Both decodings of one file agree on whether it reads, and its size.
        FUZZ_CHECK(bmp.Width() == width && bmp.Height() == height);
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
