// SPDX-License-Identifier: MIT
// Text file bytes as the text box takes them, its lines, and the character
// feed walking a few hundred characters of a text that is not blank; then
// the same bytes as a Unicode text through the cluster feed.
#include <string>
#include <string_view>

#include "FuzzTarget.h"
#include "engine/CharacterFeed.h"
#include "engine/ClusterFeed.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "sources/TextSource.h"

namespace {

// A Unicode text is well-formed UTF-8 with CR LF line breaks; the cluster
// feed hands out clusters of it, none of them empty nor a line break, and a
// skipped space never.
void CheckUnicode(std::string_view bytes, gq::CaseMode mode, bool skip) {
  const std::string text = gq::UnicodeTextFromFileBytes(bytes);
  FUZZ_CHECK(gq::IsValidUtf8(text));
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
    if (text[i] == '\n') FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
  }
  gq::StringTextLines lines(text);
  gq::ClusterFeed feed;
  if (!gq::HasNonBlankUnicodeLine(lines)) {
    try {
      feed.Next(lines, mode, skip);
      gq::fuzz::Fail("a blank Unicode text gave a cluster", __FILE__, __LINE__);
    } catch (const gq::EEmptyText&) {
    }
    return;
  }
  for (int n = 0; n < 400; ++n) {
    const std::string_view cluster = feed.Next(lines, mode, skip);
    FUZZ_CHECK(!cluster.empty());
    FUZZ_CHECK(gq::IsValidUtf8(cluster));
    FUZZ_CHECK(cluster.find_first_of("\r\n") == std::string_view::npos);
    if (skip) FUZZ_CHECK(cluster != " " && cluster != "\xC2\xA0" && cluster != "\xE3\x80\x80");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = gq::TextFromFileBytes(bytes);
  // No zero byte survives, and every line break is one CR LF.
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
    if (text[i] == '\n') FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
  }

  gq::StringTextLines lines(text);
  std::size_t total = 0;
  for (std::int64_t i = 0; i < lines.Count(); ++i) {
    const std::string line = lines.Line(i);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    total += line.size();
  }
  FUZZ_CHECK(lines.Line(lines.Count()).empty());
  FUZZ_CHECK(total + 2 * static_cast<std::size_t>(lines.Count()) >= text.size());

  // The last input byte chooses the case mode and whether spaces are skipped.
  const unsigned char choice = size ? data[size - 1] : 0;
  const auto mode = static_cast<gq::CaseMode>(choice % 3);
  const bool skip = (choice / 3) % 2 == 1;
  CheckUnicode(bytes, mode, skip);
  gq::CharacterFeed feed;
  feed.Reset();
  if (!gq::HasNonBlankLine(lines)) {
    try {
      feed.NextChar(lines, mode, skip);
      gq::fuzz::Fail("a blank text gave a character", __FILE__, __LINE__);
    } catch (const gq::EEmptyText&) {
    }
    return 0;
  }
  // The first character is the first one above 32 of the first non-blank line.
  std::int64_t first_line = 0;
  while (gq::TrimLine(lines.LineView(first_line)).empty()) ++first_line;
  char first = gq::TrimLine(lines.LineView(first_line))[0];
  if (mode == gq::CaseMode::Upper && first >= 'a' && first <= 'z') first -= 32;
  if (mode == gq::CaseMode::Lower && first >= 'A' && first <= 'Z') first += 32;
  for (int n = 0; n < 400; ++n) {
    const char c = feed.NextChar(lines, mode, skip);
    if (n == 0) FUZZ_CHECK(c == first);
    FUZZ_CHECK(c != '\r' && c != '\n');
    if (skip) FUZZ_CHECK(c != ' ');
    if (mode == gq::CaseMode::Upper) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
    if (mode == gq::CaseMode::Lower) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
  }
  return 0;
}
