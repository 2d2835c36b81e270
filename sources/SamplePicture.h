// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

namespace gq {

// The bitmap file of the built-in picture (300 x 189, 8-bit gray).
std::span<const std::uint8_t> SamplePictureFile();

}  // namespace gq
