// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TextLines.h"  // StringTextLines

namespace gq {

// The built-in text: eight lines joined by CR LF.
const std::string& InitialText();

// Turns the bytes of a text file into the text the box holds: cut at the
// first zero byte; decoded from UTF-8 when it starts with the UTF-8 mark or
// is valid UTF-8 holding a byte of 128 or more; every line break (CR LF, a
// lone CR, a lone LF) made one CR LF.
std::string TextFromFileBytes(std::string_view bytes);

// Reads a text file as above; raises Exception "Fehler beim Laden der
// Datei!" when it cannot be read.
std::string LoadTextFile(const std::string& path);

}  // namespace gq
