// SPDX-License-Identifier: MIT
// The resampler as it was first written, kept to check the one in use
// against: every weight of every new pixel held, every old row kept in a
// queue searched from its front. Slow on tall pictures, but plainly right.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pictures/Resample.h"

namespace gq::test {

std::vector<std::uint8_t> ReferenceResample(
    PixelSize from, PixelSize to, int channels,
    const std::function<const std::uint8_t*(std::int32_t)>& row,
    std::optional<Extent> extent = std::nullopt);

}  // namespace gq::test
