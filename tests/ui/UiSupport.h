// SPDX-License-Identifier: MIT
// Doubles for the window's reports and dialogs, and a window fixture.
#pragma once

#include <unistd.h>

#include <QFont>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/RandomGenerator.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageReports.h"
#include "ui/Glyphquilt.h"
#include "ui/WindowDialogs.h"

namespace gq::test {

class RecordingReports : public MessageReports {
 public:
  void ShowError(const QString& text) override { errors.push_back(text.toStdString()); }
  void ShowMessage(const QString& text) override { messages.push_back(text.toStdString()); }
  std::vector<std::string> errors;    // UTF-8
  std::vector<std::string> messages;  // UTF-8
};

// Answers each dialog with the next canned answer; no answer left is a cancel.
class CannedDialogs : public WindowDialogs {
 public:
  std::optional<QString> OpenPictureFileName(QWidget*) override { return Next(pictures); }
  std::optional<QString> OpenTextFileName(QWidget*) override { return Next(texts); }
  std::optional<QFont> ChooseFont(QWidget*, const QFont& initial) override {
    font_requests.push_back(initial);
    return Next(fonts);
  }

  bool AskScalePicture(QWidget*, int width, int height, int fit_width, int fit_height) override {
    scale_questions.push_back({width, height, fit_width, fit_height});
    const bool yes = !scale_answers.empty() && scale_answers.front();
    if (!scale_answers.empty()) scale_answers.pop_front();
    return yes;
  }

  std::deque<std::optional<QString>> pictures;
  std::deque<bool> scale_answers;  // none left: keep every pixel
  std::vector<std::array<int, 4>> scale_questions;
  std::deque<std::optional<QString>> texts;
  std::deque<std::optional<QFont>> fonts;
  std::vector<QFont> font_requests;

 private:
  template <typename T>
  static std::optional<T> Next(std::deque<std::optional<T>>& answers) {
    std::optional<T> a;
    if (!answers.empty()) {
      a.swap(answers.front());
      answers.pop_front();
    }
    return a;
  }
};

// Runs the test in a fresh current directory and restores the old one.
class InTempDir {
 public:
  InTempDir() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir.path()); }
  ~InTempDir() { std::filesystem::current_path(old_); }
  TempDir dir;

 private:
  std::filesystem::path old_;
};

// The real window, shown offscreen, with doubles around it.
struct WindowFixture {
  WindowFixture() { form.show(); }

  InTempDir cwd;
  RecordingReports reports;
  Application application{reports};
  RecordingOpener opener;
  RandomGenerator random;
  CannedDialogs dialogs;
  TForm1 form{application, opener, random, dialogs};
};

// An 8-bit bitmap file with the gray palette, rows given top to bottom and
// stored bottom-up.
inline std::string GrayBmp(const std::vector<std::vector<std::uint8_t>>& rows) {
  const std::uint32_t w = static_cast<std::uint32_t>(rows[0].size());
  const std::uint32_t h = static_cast<std::uint32_t>(rows.size());
  const std::uint32_t stride = (w + 3) & ~3u;
  const std::uint32_t offset = 14 + 40 + 1024;
  std::string b;
  auto u16 = [&b](std::uint32_t v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
  auto u32 = [&u16](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b += "BM";
  u32(offset + stride * h), u32(0), u32(offset);
  u32(40), u32(w), u32(h), u16(1), u16(8), u32(0), u32(stride * h), u32(2835), u32(2835), u32(256),
      u32(0);
  for (int i = 0; i < 256; ++i) b += char(i), b += char(i), b += char(i), b += char(0);
  for (std::uint32_t y = h; y-- > 0;) {
    for (std::uint8_t v : rows[y]) b += char(v);
    b.append(stride - w, '\0');
  }
  return b;
}

}  // namespace gq::test
