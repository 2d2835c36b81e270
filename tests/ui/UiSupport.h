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
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "documents/DocumentMeasure.h"
#include "documents/HtmlDocument.h"
#include "engine/GenerateMosaic.h"
#include "engine/RandomGenerator.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"
#include "support/BitmapFixtures.h"
#include "support/TestSupport.h"
#include "ui/Glyphquilt.h"
#include "ui/WindowDialogs.h"
#include "ui/qt/Application.h"
#include "ui/qt/MessageReports.h"

namespace gq::test {

// The HTML document the engine alone makes of the built-in picture and text
// with these settings, in the window's document, written in dir.
inline std::string EngineHtml(const TForm1& form, const std::filesystem::path& dir,
                              const MosaicSettings& settings) {
  PictureSource sample;
  StringTextLines lines(InitialText());
  TextFeeds feeds;
  RandomGenerator fresh;
  const std::filesystem::path path = dir / "engine.htm";
  {
    const DocumentDescription document = form.ReadDocument();
    HtmlDocument sink(path.string(), document);
    DocumentMeasure measure(document, settings);
    GenerateMosaic(settings, {sample, lines}, {feeds, fresh, NoProgressSink(), nullptr, &measure},
                   sink);
  }
  return ReadFile(path);
}

// The widget of the given object name and kind within `parent`. A test that
// looks for a widget that is not there fails, and stops with an exception.
template <class W>
W* Widget(const QWidget& parent, const char* name) {
  W* widget = parent.findChild<W*>(QString::fromLatin1(name));
  if (!widget) {
    ADD_FAILURE() << "no " << W::staticMetaObject.className() << " named " << name;
    throw std::runtime_error(std::string("no widget named ") + name);
  }
  return widget;
}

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

  std::optional<PixelSize> AskScalePicture(QWidget*, PixelSize picture,
                                           const std::vector<PixelSize>& offers) override {
    scale_questions.push_back({picture, offers});
    std::optional<std::size_t> answer;
    if (!scale_answers.empty()) {
      answer = scale_answers.front();
      scale_answers.pop_front();
    }
    if (answer == kCloseQuestion) return std::nullopt;
    if (!answer || *answer >= offers.size()) return picture;
    return offers[*answer];
  }

  bool AskLargeDocument(QWidget*, const QString& cost) override {
    large_questions.push_back(cost.toStdString());
    if (large_answers.empty()) return true;
    const bool answer = large_answers.front();
    large_answers.pop_front();
    return answer;
  }

  std::optional<ExportChoice> ExportDocument(QWidget*, const LoadedFiles& loaded) override {
    export_requests.push_back(loaded);
    return Next(exports);
  }

  std::deque<std::optional<QString>> pictures;
  std::deque<std::optional<ExportChoice>> exports;
  std::vector<LoadedFiles> export_requests;  // what each export was told
  // The offer chosen, by its place; none, or none left: keep every pixel;
  // kCloseQuestion: the question closed without an answer.
  static constexpr std::size_t kCloseQuestion = static_cast<std::size_t>(-1);
  std::deque<std::optional<std::size_t>> scale_answers;
  struct ScaleQuestion {
    PixelSize picture;
    std::vector<PixelSize> offers;
  };
  std::vector<ScaleQuestion> scale_questions;
  // The answers to the question of a large document; none left: go on.
  std::deque<bool> large_answers;
  std::vector<std::string> large_questions;  // UTF-8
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

// What the chosen-font box shows for a family: the family when fontconfig
// has it, else the family and what fontconfig draws in its place.
inline std::string ChosenFontText(const std::string& family) {
  const std::string matched = Capture("fc-match -f '%{family[0]}' '" + family + "'").text;
  if (matched == family) return family;
  return family + " \u2014 not installed, " + matched + " is drawn";
}

// Records each request, as RecordingOpener does; the first request after
// `during_open` is set also runs it, and a run that opens its document is
// still going on then.
class HookedOpener : public RecordingOpener {
 public:
  std::optional<std::string> Open(const ShellRequest& request) override {
    RecordingOpener::Open(request);
    if (during_open) std::exchange(during_open, nullptr)();
    return std::nullopt;
  }
  std::function<void()> during_open;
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
  HookedOpener opener;
  RandomGenerator random;
  CannedDialogs dialogs;
  TForm1 form{application, opener, random, dialogs};
};

}  // namespace gq::test
