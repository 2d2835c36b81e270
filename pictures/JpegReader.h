// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pictures/Bitmap.h"
#include "pictures/Picture.h"
#include "pictures/Samples.h"
#include "platform/ByteSource.h"

namespace gq {

// What a JPEG file may cost before it is refused.
struct JpegLimits {
  std::uint64_t max_pixels = kMaxPixels;
  // Each scan of a progressive file costs a pass over the whole picture; a
  // file with thousands of tiny scans would keep the decoder busy for ever.
  int max_scans = budget::kScans;
  // A file of several scans (progressive, or sequential with one scan per
  // component) is decoded through the coefficients of the whole picture,
  // 128 bytes per 8 x 8 block of every component, on top of the bitmap.
  std::uint64_t max_coefficient_bytes = budget::kDecodedBytes;
  // Scans times pixels, counted before the first pass: the work of all
  // passes together.
  std::uint64_t max_scan_pixels = budget::kScanPixels;
};

// Decodes a JPEG file through libjpeg. Rgb: the colours as shown (Rgb24).
// Gray: libjpeg's own grayscale output (Indexed8 with the gray ramp), the
// same values "djpeg -grayscale" writes. A file libjpeg cannot decode
// raises EInvalidGraphic with a message starting "JPEG-Fehler" and carrying
// libjpeg's reason; a truncated file reads as far as libjpeg can.
//
// CMYK and YCCK files, which libjpeg cannot turn into RGB or gray, are
// converted here as viewers show them (Adobe's inverted CMYK); their gray
// values are those of the converted colours.
Bitmap ReadJpegRgb(ByteSource& source, const JpegLimits& limits = {});
Bitmap ReadJpegGray(ByteSource& source, const JpegLimits& limits = {});
// The grayscale decoding at libjpeg's scale 1/denominator (1, 2, 4 or 8):
// ceil(width / denominator) x ceil(height / denominator) pixels, each made
// of the block's coefficients at that size.
Bitmap ReadJpegGrayScaled(ByteSource& source, int denominator, const JpegLimits& limits = {});

// The denominator (8, 4, 2 or 1) of libjpeg's smallest scale at which a
// picture of the given size is at least three times the run's size on both
// sides (its own pixels, not counting those that pad its last blocks).
int JpegScaleFor(PixelSize picture, PixelSize run);

// The graphic of the kinds "jpg" and "jpeg": keeps the file's bytes and its
// grayscale decoding, which a run takes; shown in colour, decoded when
// first shown. With a wish that shrinks the picture, the grayscale decoding
// is made at JpegScaleFor the scaled size, the run's picture (AsBitmapFor),
// and the full one only when asked for.
std::unique_ptr<Graphic> ReadJpegGraphic(ByteSource& source, std::string kind = "jpg",
                                         const ScaleWish& wish = {});

// How many decodings of JPEG data this process has started, gray or in
// colour; for the tests and benchmarks that check a picture is decoded once.
std::uint64_t JpegDecodings();

namespace msg {
inline constexpr const char* kJpegError = "JPEG-Fehler: %s";
inline constexpr const char* kJpegTooLarge = kPictureTooLarge;
inline constexpr const char* kJpegTooMuchMemory =
    "Das Bild braucht zu viel Speicher (%d × %d Pixel in mehreren Scans)";
inline constexpr const char* kJpegTooManyScans = "Die Datei hat mehr als %d Scans";
}  // namespace msg

}  // namespace gq
