// SPDX-License-Identifier: MIT
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "engine/GenerateMosaic.h"
#include "engine/Progress.h"
#include "engine/RandomGenerator.h"
#include "engine/TextFeeds.h"
#include "glyphquilt/Version.h"
#include "platform/ShellOpen.h"
#include "platform/qt/Application.h"
#include "sources/PictureSource.h"
#include "ui/MemoLines.h"
#include "ui/PictureBox.h"
#include "ui/RadioGroupKeys.h"
#include "ui/WindowDialogs.h"

namespace gq {

// The caption of the main window.
// A picture of more pixels than this is offered to be scaled to fit
// kScaledFit: a browser shows a mosaic of some hundred thousand cells only
// after many seconds. The built-in picture has 56,700 pixels.
inline constexpr std::int64_t kAskToScaleAbove = 120000;
inline constexpr PixelSize kScaledFit{400, 300};

inline constexpr const char* kMainCaption =
    "Glyphquilt Generator " GLYPHQUILT_VERSION " [typographic mosaics]";
// Its outer size, frame included.
inline constexpr int kMainWidth = 684;
inline constexpr int kMainHeight = 658;

// The window's progress bar as a run's progress display. A run blocks the
// event loop, so the bar is drawn at once when its position is set; a
// screen shows no more than a few dozen frames a second, so forward steps
// within one frame's time of the last drawing are only noted, and drawn with
// the next step after that time (a step back, as at the end of a run, is
// drawn at once).
class ProgressBarSink : public ProgressSink {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kFrame = std::chrono::milliseconds(20);

  explicit ProgressBarSink(QProgressBar& bar, std::function<Clock::time_point()> now = Clock::now)
      : bar_(bar), now_(std::move(now)) {}
  void SetMaximum(std::int32_t maximum) override;
  void SetPosition(std::int32_t position) override;
  // Draws the last position set, if the bar does not show it yet.
  void Flush();

 private:
  void Draw(Clock::time_point now);

  QProgressBar& bar_;
  std::function<Clock::time_point()> now_;
  std::int32_t position_ = 0;
  std::optional<Clock::time_point> drawn_at_;
};

// The main window: the picture, the text, the font, the settings of a run,
// its progress, and the links.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  TForm1(const Application& application, ShellOpener& opener, RandomGenerator& random,
         WindowDialogs& dialogs, QWidget* parent = nullptr);
  ~TForm1() override;

  // The about dialog that "About..." shows; none until it is set.
  void SetConfig(QWidget* config) { config_ = config; }

  // The settings of a run as the controls hold them; the font name in
  // UTF-8 for a Unicode run.
  MosaicJob ReadJob(bool unicode = false) const;
  // The text box's lines for the feed: Windows-1252, or UTF-8 for a
  // Unicode run.
  const TextLines& TextLinesOfMemo(bool unicode = false) const {
    return unicode ? *memo_utf8_lines_ : *memo_lines_;
  }
  PictureSource& Picture() { return picture_; }
  const CharacterFeed& Feed() const { return feeds_.bytes; }

  QPushButton* ExportButton;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button6;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  QLabel* Label10;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QLineEdit* Edit6;
  QLineEdit* Edit7;
  PictureBox* Image1;
  QPlainTextEdit* Memo1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  QButtonGroup* RadioGroup;
  QCheckBox* CheckBox1;
  QProgressBar* ProgressBar1;

 public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void ExportButtonClick();
  void Image1DblClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void WireHandlers();
  // Connects a signal to a handler that runs through the application.
  template <typename Sender, typename Signal>
  void Wire(Sender* sender, Signal signal, void (TForm1::*handler)());

  void RunMosaic();
  void RunExport(const ExportChoice& choice);
  // One run of the job into the sink, reporting on the progress bar.
  void RunInto(const MosaicJob& job, CellSink& sink);
  void LoadPicture();
  void LoadText();
  void ChooseFont();
  void OpenPage(const char* address);
  void ShowPicture();
  QMargins Frame() const;
  void Center();
  void FitOuterSize();

  const Application& application_;
  ShellOpener& opener_;
  RandomGenerator& random_;
  WindowDialogs& dialogs_;
  QWidget* config_ = nullptr;

  PictureSource picture_;
  TextFeeds feeds_;
  std::unique_ptr<MemoLines> memo_lines_;
  std::unique_ptr<MemoLines> memo_utf8_lines_;
  std::unique_ptr<ProgressBarSink> progress_;
  // Ends before the buttons it watches.
  std::unique_ptr<RadioGroupKeys> radio_keys_;
  bool shown_once_ = false;
  bool outer_fitted_ = false;
};

}  // namespace gq
