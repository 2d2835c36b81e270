// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gq {

// The program holds all text as single bytes of Windows-1252.

// The Unicode code point of a Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of
// the same value, so every byte survives a round trip.
char32_t Cp1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte for a code point, or '?' when the code page lacks it.
unsigned char CodePointToCp1252(char32_t cp);

std::string Cp1252ToUtf8(std::string_view bytes);

// Decodes UTF-8 into Windows-1252, '?' for every character the code page
// lacks and for every malformed sequence; adds the number of those to
// *replaced when given.
std::string Utf8ToCp1252(std::string_view utf8, std::int64_t* replaced = nullptr);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);

}  // namespace gq
