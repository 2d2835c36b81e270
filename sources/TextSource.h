// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/MosaicSettings.h"
#include "engine/TextLines.h"  // StringTextLines
#include "engine/TextReach.h"
#include "platform/ByteSource.h"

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
// What a classic (Windows-1252) run's text lost: a UTF-16 text read byte by
// byte, characters the code page lacks; each a warning, none for nothing
// lost.
std::vector<std::string> CodePageLossWarnings(const TextLoss& loss);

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

// How far a run's text was read.
struct TextReading {
  // Only a part of the text was read: as far as the run reads it.
  bool cut = false;
  // The characters of the part kept, a line break counting as one.
  std::int64_t characters = 0;
};

// The text of a run of the settings, read from in as TextFromFileBytes (for
// a Unicode run UnicodeTextFromFileBytes) takes its bytes, but with a reach
// (see RunTextReach) no further than the run reads it: once the part read
// holds more units and letters than the reach, the rest is left unread, and
// the part kept hands the run the same units as the whole text. Its last
// line may be cut: before a character the feed would not make a unit of
// its own, or, where the case of a Unicode text is lowered, before white
// space (a Greek capital sigma lowers as the letters after it say). Whether
// the text is UTF-8 is judged from what is read; a zero byte ends the text
// there, and what follows it is read only so far as to tell of it. Says in
// *reading how far it read, when given; raises as in does.
std::string ReadRunText(ByteStream& in, const MosaicSettings& settings,
                        const std::optional<TextUnits>& reach, TextLoss* loss = nullptr,
                        TextReading* reading = nullptr);

// The same from standard input, which is left unread once the reach is
// read; a failure to read it raises the text's load error with the
// system's reason as its cause.
std::string ReadRunTextFromStandardInput(const MosaicSettings& settings,
                                         const std::optional<TextUnits>& reach, TextLoss* loss,
                                         TextReading* reading);

// The same from a file, raising as LoadTextFile does.
std::string LoadRunText(const std::string& path, const MosaicSettings& settings,
                        const std::optional<TextUnits>& reach, TextLoss* loss = nullptr,
                        TextReading* reading = nullptr);

}  // namespace gq
