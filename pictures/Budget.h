// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What reading one picture may cost, stated once: every reader checks its
// file's claims against these figures before it allocates or decodes, and
// refuses a file that claims more. The manual page and the README give the
// same figures.
namespace gq::budget {

// Pixels of a picture: 2^28, a square of 16384 pixels, far beyond any
// camera's picture. At this size a colour picture (3 bytes a pixel) takes
// 768 MiB.
inline constexpr std::uint64_t kPixels = std::uint64_t{1} << 28;

// Bytes a reader may hold beside the bitmap while it decodes: staging rows,
// an RGBA raster, a frame of an animation, one row of samples. 1 GiB, the
// RGBA of a picture at the pixel budget.
inline constexpr std::uint64_t kDecodedBytes = std::uint64_t{1} << 30;

// Bytes a reader may inflate from a compressed stream for one picture:
// 2 GiB, the rows of a picture at the pixel budget with four samples of
// 16 bits.
inline constexpr std::uint64_t kInflatedBytes = std::uint64_t{8} * kPixels;

// Scans of a JPEG file, and the work of all its scans: each scan is a pass
// over the whole picture, so a file may have at most 64 passes over a
// picture at the pixel budget (more scans on a smaller one).
inline constexpr int kScans = 1000;
inline constexpr std::uint64_t kScanPixels = std::uint64_t{64} * kPixels;

}  // namespace gq::budget
