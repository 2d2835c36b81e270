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

// What became of a text on its way into Windows-1252.
struct TextLoss {
  std::int64_t replaced = 0;  // characters the code page lacks, and malformed ones, now '?'
  bool utf16 = false;         // the bytes start with a UTF-16 byte-order mark
  // Where the text was cut at a zero byte with more text after it; -1: not.
  std::int64_t cut_at_zero = -1;
  // The bytes look like UTF-16 without a byte-order mark: many zero bytes,
  // nearly all at even or nearly all at odd offsets.
  bool unmarked_utf16 = false;
};

// What the zero bytes of a text did to it, in the words every front end
// tells it in; empty when the text holds none, or none with text after it.
std::string ZeroBytesWarning(const TextLoss& loss);

// Turns the bytes of a text file into the text the box holds: cut at the
// first zero byte; decoded from UTF-8 when it starts with the UTF-8 mark or
// is valid UTF-8 holding a byte of 128 or more; every line break (CR LF, a
// lone CR, a lone LF) made one CR LF. Adds to *loss what was lost, when given.
std::string TextFromFileBytes(std::string_view bytes, TextLoss* loss = nullptr);

// The same for a Unicode run: the text as UTF-8, decoded from UTF-16 after
// its byte-order mark, from UTF-8 with or without its mark, or else from
// Windows-1252 (see DecodeTextBytes); every line break made one CR LF.
// Adds to *loss where the text was cut, when given.
std::string UnicodeTextFromFileBytes(std::string_view bytes, TextLoss* loss = nullptr);

// Read a text file as TextFromFileBytes and UnicodeTextFromFileBytes take its
// bytes; raise Exception "Fehler beim Laden der Datei!" when it cannot be read,
// with the system's reason as its Cause().
std::string LoadTextFile(const std::string& path, TextLoss* loss = nullptr);
std::string LoadUnicodeTextFile(const std::string& path, TextLoss* loss = nullptr);

}  // namespace gq
