// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gq {

// Converts a setting text to a signed 32-bit integer: leading spaces, one
// optional sign, then decimal digits or a hexadecimal number introduced by
// "$", "x", "X", "0x" or "0X"; nothing may follow. A hexadecimal value is a
// 32-bit pattern ($FFFFFFFF is -1). Returns nothing for any other text.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// As TryStrToInt, raising EConvertError "'<text>' ist kein gültiger
// Integerwert" on failure. The text is UTF-8.
std::int32_t StrToInt(std::string_view text);

}  // namespace gq
