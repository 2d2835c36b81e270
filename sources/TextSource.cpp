// SPDX-License-Identifier: MIT
#include "sources/TextSource.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/ClusterFeed.h"
#include "platform/ByteSource.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Unicode.h"

namespace gq {

const std::string& InitialText() {
  static const std::string text =
      "Generate a text mosaic from a bitmap picture and \r\n"
      "a text of your choice. Unlike ASCII-Art programs, \r\n"
      "this software uses the font size to represent \r\n"
      "different luminance levels. This way, you can use \r\n"
      "any text as source: combine the declaration of \r\n"
      "independence and a photo of a bald eagle. The \r\n"
      "Glyphquilt Generator saves the result as HTML file \r\n"
      "that you can open with any up to date browser.";
  return text;
}

namespace {

// Every line break (CR LF, a lone CR, a lone LF) made one CR LF.
std::string CrLfLines(std::string_view decoded) {
  std::string out;
  out.reserve(decoded.size() + decoded.size() / 16);
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    char c = decoded[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < decoded.size() && decoded[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Reads the file with read, raising what fails as the load message with
// its reason.
template <typename Read>
std::string LoadFrom(const std::string& path, Read read) {
  try {
    FileSource file(path);
    return read(file);
  } catch (const EFOpenError& e) {
    Exception failure(msg::kTextLoadError);
    failure.SetCause(e.Reason().empty() ? e.Message() : e.Reason());
    throw failure;
  } catch (const Exception& e) {
    Exception failure(msg::kTextLoadError);
    failure.SetCause(e.Message());
    throw failure;
  } catch (const std::bad_alloc&) {
    Exception failure(msg::kTextLoadError);
    failure.SetCause(msg::kOutOfMemory);
    throw failure;
  }
}

// What the zero bytes of a text without a UTF-16 mark say: UTF-16 without
// its mark, or a cut with text after it.
void NoteZeroBytes(std::string_view bytes, TextLoss* loss) {
  if (!loss || HasUtf16Mark(bytes)) return;
  const std::size_t zero = bytes.find('\0');
  if (zero == std::string_view::npos) return;
  std::int64_t at[2] = {0, 0};
  for (std::size_t i = zero; i < bytes.size(); ++i) at[i % 2] += bytes[i] == '\0';
  const std::int64_t units = static_cast<std::int64_t>(bytes.size() / 2);
  const std::int64_t most = std::max(at[0], at[1]), least = std::min(at[0], at[1]);
  // A Latin text in UTF-16 has a zero in every other byte; half of the units
  // is a margin for characters of other scripts mixed in.
  if (most >= 2 && most * 2 >= units && least * 8 <= most) {
    loss->unmarked_utf16 = true;
  } else if (bytes.find_first_not_of('\0', zero) != std::string_view::npos) {
    loss->cut_at_zero = static_cast<std::int64_t>(zero);
  }
}

}  // namespace

std::string ZeroBytesWarning(const TextLoss& loss) {
  if (loss.unmarked_utf16) {
    return "the text looks like UTF-16 without its byte-order mark, and is read as bytes up to "
           "its first zero byte; saved as UTF-8, or as UTF-16 with its mark, it is read whole";
  }
  if (loss.cut_at_zero >= 0) {
    return "the text holds a zero byte at byte " + std::to_string(loss.cut_at_zero) +
           "; what follows it is left out";
  }
  return {};
}

std::vector<std::string> CodePageLossWarnings(const TextLoss& loss) {
  std::vector<std::string> warnings;
  if (loss.utf16) {
    warnings.push_back(
        "the text is UTF-16, read here byte by byte as Windows-1252; "
        "--unicode reads it as UTF-16");
  }
  if (loss.replaced > 0) {
    warnings.push_back(
        std::to_string(loss.replaced) +
        (loss.replaced == 1 ? " character of the text is" : " characters of the text are") +
        " not in Windows-1252 and became '?'; --unicode keeps them");
  }
  return warnings;
}

std::string TextFromFileBytes(std::string_view bytes, TextLoss* loss) {
  if (loss) loss->utf16 |= HasUtf16Mark(bytes);
  NoteZeroBytes(bytes, loss);
  std::size_t zero = bytes.find('\0');
  if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);

  std::int64_t* replaced = loss ? &loss->replaced : nullptr;
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (bytes.substr(0, 3) == kMark) return CrLfLines(Utf8ToCp1252(bytes.substr(3), replaced));
  bool high = false;
  for (char c : bytes) high |= static_cast<unsigned char>(c) >= 128;
  if (high && IsValidUtf8(bytes)) return CrLfLines(Utf8ToCp1252(bytes, replaced));
  return CrLfLines(bytes);
}

std::string UnicodeTextFromFileBytes(std::string_view bytes, TextLoss* loss) {
  NoteZeroBytes(bytes, loss);
  return CrLfLines(DecodeTextBytes(bytes));
}

namespace {

template <typename Decode>
std::string LoadAndDecode(const std::string& path, Decode decode) {
  return LoadFrom(path, [&](FileSource& file) {
    std::vector<std::uint8_t> bytes = file.ReadAll();
    return decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  });
}

// The first look at a text, in bytes; each further look reads as much again.
constexpr std::size_t kFirstLook = std::size_t{64} << 10;
// What is read past a zero byte that ends the text, to tell what follows.
constexpr std::size_t kPastZero = std::size_t{64} << 10;
constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// Where the text of the bytes ends at a zero: the first zero byte, or for a
// Unicode run of UTF-16 the first zero code unit; npos: nowhere.
std::size_t ZeroEnd(std::string_view bytes, bool unicode) {
  if (!unicode || !HasUtf16Mark(bytes)) return bytes.find('\0');
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i;
  }
  return std::string_view::npos;
}

// The length of the bytes without a character cut at their end: a UTF-16
// code unit or surrogate pair for a Unicode run of UTF-16, else a UTF-8
// sequence (bytes of Windows-1252 lose at most three, which the next look
// reads again).
std::size_t WholeCharacters(std::string_view bytes, bool unicode) {
  std::size_t n = bytes.size();
  if (unicode && HasUtf16Mark(bytes)) {
    n &= ~std::size_t{1};
    const bool little = bytes[0] == '\xFF';
    const auto high = static_cast<unsigned char>(little ? bytes[n - 1] : bytes[n - 2]);
    if (n >= 4 && high >= 0xD8 && high <= 0xDB) n -= 2;
    return n;
  }
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(bytes[n - back]);
    if (c < 0x80) break;
    if (c >= 0xC0) {
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (length > back) n -= back;
      break;
    }
  }
  return n;
}

// A UTF-8 text whose last line goes on beyond it, cut before the last
// white space of that line, or before the line where it has none: Unicode
// lowers a capital sigma as the letters after it say, up to the next
// character that is neither a letter with a case nor ignored by case, and
// white space is such a character.
void CutBeforeLastSpace(std::string& text) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) return;
  const std::size_t line = text.rfind("\r\n");
  const std::size_t start = line == std::string::npos ? 0 : line + 2;
  std::size_t cut = start;
  for (std::size_t i = start; i < text.size();) {
    if (IsWhiteSpace(FirstCodePoint(std::string_view(text).substr(i)))) cut = i;
    const auto c = static_cast<unsigned char>(text[i]);
    i += c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  text.resize(cut);
}

// The characters of a text, a line break (CR LF) counting as one.
std::int64_t Characters(std::string_view text, bool utf8) {
  std::int64_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    n += !utf8 || (c & 0xC0) != 0x80;
  }
  return n;
}

std::int64_t PlusMargin(std::int64_t count, std::int64_t margin) {
  return count > std::numeric_limits<std::int64_t>::max() - margin
             ? std::numeric_limits<std::int64_t>::max()
             : count + margin;
}

}  // namespace

std::string LoadTextFile(const std::string& path, TextLoss* loss) {
  return LoadAndDecode(path, [loss](std::string_view b) { return TextFromFileBytes(b, loss); });
}

std::string LoadUnicodeTextFile(const std::string& path, TextLoss* loss) {
  return LoadAndDecode(path,
                       [loss](std::string_view b) { return UnicodeTextFromFileBytes(b, loss); });
}

std::string ReadRunText(ByteStream& in, const MosaicSettings& settings,
                        const std::optional<TextUnits>& reach, TextLoss* loss,
                        TextReading* reading) {
  const bool unicode = settings.Unicode;
  const auto decode = [unicode](std::string_view bytes, TextLoss* lost) {
    return unicode ? UnicodeTextFromFileBytes(bytes, lost) : TextFromFileBytes(bytes, lost);
  };
  // The units the part kept holds beyond the reach: the last may be cut (a
  // cluster whose marks are not read yet), and for the letters the spaces
  // after the last one read must be those of the whole text too.
  std::optional<TextUnits> enough;
  if (reach) {
    enough = TextUnits{PlusMargin(reach->units, 1),
                       reach->letters > 0 ? PlusMargin(reach->letters, 2) : 0};
  }
  std::string bytes;
  std::size_t look = kFirstLook;
  for (;;) {
    bool end = false;
    while (!end && bytes.size() < look) {
      const std::size_t had = bytes.size();
      const std::size_t want = std::min(look - had, kReadBlock);
      bytes.resize(had + want);
      const std::size_t got = in.Read(bytes.data() + had, want);
      bytes.resize(had + got);
      end = got == 0;
    }
    if (end) break;
    if (enough) {
      const std::size_t zero = ZeroEnd(bytes, unicode);
      if (zero != std::string::npos) {
        // The text ends there: what follows only for the warning.
        if (bytes.size() - zero >= kPastZero) break;
      } else {
        const std::string_view whole(bytes.data(), WholeCharacters(bytes, unicode));
        TextLoss lost;
        std::string text = decode(whole, &lost);
        if (unicode && settings.Case == CaseMode::Lower) CutBeforeLastSpace(text);
        const StringTextLines lines(std::move(text));
        const TextUnits count = CountTextUnits(settings, lines, *enough);
        if (count.units >= enough->units && count.letters >= enough->letters) {
          if (loss) {
            loss->replaced += lost.replaced;
            loss->utf16 |= lost.utf16;
            loss->cut_at_zero = lost.cut_at_zero;
            loss->unmarked_utf16 |= lost.unmarked_utf16;
          }
          if (reading) {
            reading->cut = true;
            reading->characters = Characters(lines.Text(), unicode);
          }
          return lines.Text();
        }
      }
    }
    look = look > std::numeric_limits<std::size_t>::max() / 2 ? look : look * 2;
  }
  if (reading) *reading = {};
  return decode(bytes, loss);
}

std::string LoadRunText(const std::string& path, const MosaicSettings& settings,
                        const std::optional<TextUnits>& reach, TextLoss* loss,
                        TextReading* reading) {
  return LoadFrom(path, [&](FileSource& file) {
    SourceStream in(file);
    return ReadRunText(in, settings, reach, loss, reading);
  });
}

std::string ReadRunTextFromStandardInput(const MosaicSettings& settings,
                                         const std::optional<TextUnits>& reach, TextLoss* loss,
                                         TextReading* reading) {
  TextReading read;
  if (!reading) reading = &read;
  try {
    DescriptorStream in(STDIN_FILENO);
    std::string text = ReadRunText(in, settings, reach, loss, reading);
    if (reading->cut) in.StopReading();
    return text;
  } catch (const Exception& e) {
    Exception failure(msg::kTextLoadError);
    failure.SetCause(e.Message());
    throw failure;
  }
}

}  // namespace gq
