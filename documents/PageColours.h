// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gq {

// A colour as 0xRRGGBB.
using RgbValue = std::uint32_t;

// Reads "#rgb", "#rrggbb" (either case) or one of CSS's sixteen basic colour
// names (any case); nothing for anything else.
std::optional<RgbValue> ParseColour(std::string_view text);

// "#rrggbb" in lower-case hexadecimal.
std::string ColourHex(RgbValue colour);

}  // namespace gq
