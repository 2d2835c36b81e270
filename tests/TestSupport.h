// SPDX-License-Identifier: MIT
// Doubles and small helpers shared by the test programs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessStats.h"
#include "engine/GrayPicture.h"
#include "engine/Progress.h"
#include "platform/ShellOpen.h"

namespace gq::test {

class RecordingProgress : public ProgressSink {
 public:
  void SetMaximum(std::int32_t m) override { events.push_back("max " + std::to_string(m)); }
  void SetPosition(std::int32_t p) override { events.push_back("pos " + std::to_string(p)); }
  std::vector<std::string> events;
};

// A gray picture given row by row.
class RowsPicture : public GrayPicture {
 public:
  explicit RowsPicture(std::vector<std::vector<std::uint8_t>> rows) : rows_(std::move(rows)) {}
  std::int32_t Width() const override {
    return rows_.empty() ? 0 : static_cast<std::int32_t>(rows_[0].size());
  }
  std::int32_t Height() const override { return static_cast<std::int32_t>(rows_.size()); }
  const std::uint8_t* Row(std::int32_t y) override { return rows_[y].data(); }

 private:
  std::vector<std::vector<std::uint8_t>> rows_;
};

// A picture given row by row with its colours, 0xRRGGBB, beside the gray
// values; counts the rows of colours asked for.
class ColourRowsPicture : public RowsPicture {
 public:
  ColourRowsPicture(std::vector<std::vector<std::uint8_t>> gray,
                    const std::vector<std::vector<std::uint32_t>>& colours)
      : RowsPicture(std::move(gray)) {
    for (const auto& row : colours) {
      std::vector<std::uint8_t>& bytes = colours_.emplace_back();
      for (std::uint32_t c : row) {
        bytes.insert(bytes.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
      }
    }
  }
  const std::uint8_t* ColourRow(std::int32_t y) override {
    ++colour_rows_asked;
    return colours_[y].data();
  }
  int colour_rows_asked = 0;

 private:
  std::vector<std::vector<std::uint8_t>> colours_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gqtest.XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A folder that even root may not write into: chattr +i where the file
// system allows it, else a plain read-only mode when not running as root.
class LockedDir {
 public:
  explicit LockedDir(const std::filesystem::path& p) : path_(p) {
    std::filesystem::create_directory(p);
    std::string cmd = "chattr +i '" + p.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) == 0) {
      immutable_ = true;
    } else if (::geteuid() != 0) {
      std::filesystem::permissions(
          p, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
      locked_by_mode_ = true;
    }
  }
  ~LockedDir() {
    if (immutable_) (void)std::system(("chattr -i '" + path_.string() + "'").c_str());
    if (locked_by_mode_) std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  bool Locked() const { return immutable_ || locked_by_mode_; }

 private:
  std::filesystem::path path_;
  bool immutable_ = false;
  bool locked_by_mode_ = false;
};

// A binary PPM (P6) or PGM (P5) file with 8-bit values, as the scripts
// that made the reference pictures write them.
struct Pnm {
  int width = 0, height = 0, channels = 0;
  std::string data;
};

inline Pnm ReadPnm(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  Pnm pnm;
  in >> magic >> pnm.width >> pnm.height >> maxval;
  in.get();
  EXPECT_TRUE(magic == "P5" || magic == "P6") << path;
  EXPECT_EQ(maxval, 255) << path;
  pnm.channels = magic == "P6" ? 3 : 1;
  pnm.data = in ? bytes.substr(static_cast<std::size_t>(in.tellg())) : std::string();
  EXPECT_EQ(pnm.data.size(), std::size_t(pnm.width) * pnm.height * pnm.channels) << path;
  return pnm;
}

// Pearson's correlation of two series of the same length.
inline double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= a.size();
  mb /= b.size();
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// Splits a document into its lines, each without its CR LF.
inline std::vector<std::string> DocumentLines(const std::string& doc) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < doc.size()) {
    std::size_t e = doc.find("\r\n", start);
    if (e == std::string::npos) e = doc.size();
    lines.push_back(doc.substr(start, e - start));
    start = e + 2;
  }
  return lines;
}

// The glyphs of an HTML document's cells, in the order of its lines.
inline std::vector<std::string> CellGlyphs(const std::string& doc) {
  std::vector<std::string> glyphs;
  for (const std::string& line : DocumentLines(doc)) {
    const std::size_t open = line.find("px;\">");
    const std::size_t close = line.rfind("</div>");
    if (line.rfind("<div style=", 0) != 0 || open == std::string::npos ||
        close == std::string::npos)
      continue;
    glyphs.push_back(line.substr(open + 5, close - open - 5));
  }
  return glyphs;
}

// The bytes of UTF-16 text, with or without its byte-order mark.
inline std::string Utf16Bytes(const std::u16string& text, bool big_endian, bool mark = true) {
  std::string bytes;
  auto put = [&](char16_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  };
  if (mark) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return bytes;
}

// A text in several scripts, with combining accents and emoji sequences,
// as UTF-8 and UTF-16, and its grapheme clusters in reading order (the
// lines trimmed, nothing for a line break).
struct ScriptSample {
  std::string utf8;
  std::u16string utf16;
  std::vector<std::string> clusters;
};
inline const ScriptSample& Scripts() {
  static const ScriptSample sample{
      "  \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u041C\u0438\u0440\r\n"
      "\u0645\u0631\u062D\u0628\u0627 \u4F60\u597D\u3000\r\n"
      "e\u0301\U0001F1E9\U0001F1EA\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467&<>"
      "\r\n",
      u"  \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u041C\u0438\u0440\r\n"
      u"\u0645\u0631\u062D\u0628\u0627 \u4F60\u597D\u3000\r\n"
      u"e\u0301\U0001F1E9\U0001F1EA\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467&<"
      u">\r\n",
      {"\u039A",
       "\u03B1",
       "\u03BB",
       "\u03B7",
       "\u03BC",
       "\u03AD",
       "\u03C1",
       "\u03B1",
       " ",
       "\u041C",
       "\u0438",
       "\u0440",
       "\u0645",
       "\u0631",
       "\u062D",
       "\u0628",
       "\u0627",
       " ",
       "\u4F60",
       "\u597D",
       "e\u0301",
       "\U0001F1E9\U0001F1EA",
       "\U0001F44D\U0001F3FD",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467",
       "&",
       "<",
       ">"}};
  return sample;
}

}  // namespace gq::test
