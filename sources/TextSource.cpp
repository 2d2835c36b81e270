// SPDX-License-Identifier: MIT
#include "sources/TextSource.h"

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
  } catch (const Exception&) {
    throw Exception(msg::kTextLoadError);
  } catch (const std::bad_alloc&) {
    throw Exception(msg::kTextLoadError);
  }
}

}  // namespace

std::string TextFromFileBytes(std::string_view bytes, TextLoss* loss) {
  if (loss) loss->utf16 |= HasUtf16Mark(bytes);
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

std::string UnicodeTextFromFileBytes(std::string_view bytes) {
  return CrLfLines(DecodeTextBytes(bytes));
}

std::string LoadTextFile(const std::string& path, TextLoss* loss) {
  return LoadAndDecode(path, [loss](std::string_view b) { return TextFromFileBytes(b, loss); });
}

std::string LoadUnicodeTextFile(const std::string& path) {
  return LoadAndDecode(path, UnicodeTextFromFileBytes);
}

}  // namespace gq
