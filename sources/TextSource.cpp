// SPDX-License-Identifier: MIT
#include "sources/TextSource.h"

#include <algorithm>
#include <cstring>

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

template <typename Decode>
std::string LoadAndDecode(const std::string& path, Decode decode) {
  try {
    FileSource file(path);
    std::vector<std::uint8_t> bytes = file.ReadAll();
    return decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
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

std::string LoadTextFile(const std::string& path, TextLoss* loss) {
  return LoadAndDecode(path, [loss](std::string_view b) { return TextFromFileBytes(b, loss); });
}

std::string LoadUnicodeTextFile(const std::string& path, TextLoss* loss) {
  return LoadAndDecode(path,
                       [loss](std::string_view b) { return UnicodeTextFromFileBytes(b, loss); });
}

}  // namespace gq
