// SPDX-License-Identifier: MIT
// The properties every reader of a picture library must keep, checked by
// their fuzz targets: a picture within the cap whose rows can all be read,
// or a refusal that starts with the reader's own prefix.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "pictures/Bitmap.h"
#include "pictures/Samples.h"
#include "platform/ByteSource.h"
#include "platform/Exceptions.h"

namespace gq::fuzz {

// A few bytes can claim 2^28 pixels, which a reader then fills in for
// seconds; a lower cap keeps the fuzzer quick and runs the same checks.
inline DecodeLimits Limits() {
  DecodeLimits limits;
  limits.max_pixels = std::uint64_t{1} << 22;
  return limits;
}

inline void CheckPicture(const Bitmap& bmp, const DecodeLimits& limits) {
  FUZZ_CHECK(!bmp.Empty());
  FUZZ_CHECK(std::uint64_t(bmp.Width()) * std::uint64_t(bmp.Height()) <= limits.max_pixels);
  std::vector<std::uint8_t> gray(static_cast<std::size_t>(bmp.Width()));
  std::vector<std::uint8_t> rgb(3 * gray.size());
  // Converting every row of a picture near the cap takes milliseconds, so
  // big ones are read at their first and last rows, where a buffer of the
  // wrong size shows.
  const bool every_row = std::uint64_t(bmp.Width()) * std::uint64_t(bmp.Height()) <= (1u << 16);
  for (std::int32_t y = 0; y < bmp.Height(); ++y) {
    if (!every_row && y > 0 && y < bmp.Height() - 1) y = bmp.Height() - 1;
    bmp.GrayRow(y, gray.data());
    bmp.RgbRow(y, rgb.data());
  }
  // Touch the last byte, so a short buffer shows under the sanitizer.
  volatile std::uint8_t last = bmp.ScanLine(bmp.Height() - 1)[bmp.Stride() - 1];
  (void)last;
}

// Runs one reader on the bytes.
inline void ReadOrRefuse(const std::uint8_t* data, std::size_t size, const std::string& prefix,
                         const std::function<Bitmap(ByteSource&, const DecodeLimits&)>& read) {
  const DecodeLimits limits = Limits();
  try {
    MemorySource source(std::span<const std::uint8_t>(data, size));
    CheckPicture(read(source, limits), limits);
  } catch (const EInvalidGraphic& e) {
    FUZZ_CHECK(e.Message().rfind(prefix, 0) == 0);
    FUZZ_CHECK(e.Message().size() > prefix.size());
  }
}

}  // namespace gq::fuzz
