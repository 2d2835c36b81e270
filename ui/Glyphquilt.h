// SPDX-License-Identifier: MIT
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/MosaicRequest.h"
#include "engine/Progress.h"
#include "engine/RandomGenerator.h"
#include "engine/TextFeeds.h"
#include "engine/ToneLimits.h"
#include "glyphquilt/Version.h"
#include "platform/ShellOpen.h"
#include "sources/PictureSource.h"
#include "ui/MemoLines.h"
#include "ui/PictureBox.h"
#include "ui/PreviewRender.h"
#include "ui/RadioGroupKeys.h"
#include "ui/WindowDialogs.h"
#include "ui/WindowGeometry.h"
#include "ui/qt/Application.h"

namespace gq {

class FileDrops;
class PreviewWindow;

// The caption of the main window.
// A picture of more pixels than this is offered to be scaled to one of the
// widths of kScaleWidths narrower than it: a browser shows a mosaic of some
// hundred thousand cells only after many seconds. The built-in picture has
// 56,700 pixels.
inline constexpr std::int64_t kAskToScaleAbove = 120000;
inline constexpr std::int32_t kScaleWidths[] = {150, 250, 400};
// The pause after a change before the preview is drawn again, so that a
// burst of keys asks for one drawing (a drawing under way stops anyway).
inline constexpr int kPreviewPause = 40;  // ms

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

  // The settings of a run as the controls hold them. The tone boxes and the
  // weights are read here: one that holds no number, or a number out of its
  // range, raises its error before anything of the run is done.
  MosaicSettings ReadSettings() const;
  // The document "Generate Glyphquilt!" writes: output.htm, in the font of
  // the font box.
  DocumentDescription ReadDocument() const;
  // The text box's lines for the feed: Windows-1252, or UTF-8 for a
  // Unicode run.
  const TextLines& TextLinesOfMemo(bool unicode = false) const {
    return unicode ? *memo_utf8_lines_ : *memo_lines_;
  }
  PictureSource& Picture() { return picture_; }
  const CharacterFeed& Feed() const { return feeds_.bytes; }
  // What the preview draws: copies of all that "Generate Glyphquilt!" would
  // read now, or the message it would give for settings that do not parse.
  PreviewJob MakePreviewJob();
  // The preview window; none until "Preview..." is first pressed.
  PreviewWindow* Preview() const { return preview_; }
  // The clock by which a run is found to last (and its controls disabled);
  // tests set their own.
  void SetRunClock(std::function<std::chrono::steady_clock::time_point()> now) {
    run_clock_ = std::move(now);
  }

 public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void ExportButtonClick();
  void PreviewButtonClick();
  void Image1DblClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void CreateControls();
  void CreateLoadControls();
  void CreateTextBox();
  void CreateFontChoice();
  void CreateSettings();
  void CreateRunControls();
  void CreateCaseGroup();
  void CreateToneControls();
  // The preset and the weights, in the free row above the numbers and the
  // choices; the fitting of the ink below the tone stage.
  void CreateInkControls();
  void FollowLayoutWithTone();
  // Fills the boxes with the preset's numbers, tone, layout, weights and
  // fitting.
  void ApplyPresetToBoxes(int index);
  void CreatePreviewButton();
  void CreateUnicodeCheck();
  void SetTabOrder();
  // The keys of the main actions, named in their buttons' tooltips.
  void CreateShortcuts();
  // Redraws the preview a moment after the last of a burst of changes.
  void WirePreview();
  void SchedulePreview();
  void RefreshPreview();
  void PlacePreview();
  // Ties the preview's tone controls to the window's boxes, both ways.
  void WirePreviewTone();
  void WireHandlers();
  // Connects a signal to a handler that runs through the application.
  template <typename Sender, typename Signal>
  void Wire(Sender* sender, Signal signal, void (TForm1::*handler)());

  void RunMosaic();
  void RunExport(const ExportChoice& choice);
  // One run of the request with the window's picture and text, reporting
  // on the progress bar.
  void RunInto(MosaicRequest request);
  // The controls a run disables while it lasts.
  std::vector<QWidget*> RunControls() const;
  // Whether a run goes on to write a document that costs this much.
  bool AskLargeDocument(const std::string& cost);
  // What a run found out and the user is told once it is over.
  void TellRunResult(const RequestResult& result, const std::vector<std::string>& warnings);
  void LoadPicture();
  // The size a picture just loaded is taken at: its own, or the size the
  // user chose for a large one; none when the user closed the question.
  std::optional<PixelSize> AskPictureScale(const PictureSource& loaded);
  void LoadText();
  // Load a file as "Load Pic..." and "Load Text..." load the chosen one.
  void LoadPictureFile(const QString& path);
  void LoadTextFile(const QString& path);
  // A file dropped on the window or the preview: a text on the text box
  // (unless it is a picture), else a picture.
  void WireDrops(QWidget& window);
  void LoadDroppedFile(const QString& path, const QObject* target);
  void ChooseFont();
  // Shows the chosen font in its box, and the font drawn in its place when
  // it is not installed.
  void ShowChosenFont();
  void OpenPage(const char* address);
  void ShowPicture();

  const Application& application_;
  ShellOpener& opener_;
  RandomGenerator& random_;
  WindowDialogs& dialogs_;
  QWidget* config_ = nullptr;

  // The controls, each with its object name (Button1, Edit1, ...) by which
  // tests and tools find it.
  QPushButton* load_picture_button_;  // Button2
  QLabel* picture_hint_label_;        // Label5
  QPushButton* load_text_button_;     // Button3
  QLabel* text_hint_label_;           // Label10
  PictureBox* picture_box_;           // Image1
  QPlainTextEdit* text_box_;          // Memo1
  QPushButton* choose_font_button_;   // Button4
  QLabel* chosen_font_label_;         // Label6
  QLineEdit* font_name_edit_;         // Edit5
  QLabel* levels_label_;              // Label2
  QLineEdit* levels_edit_;            // Edit2
  QLabel* min_size_label_;            // Label1
  QLineEdit* min_size_edit_;          // Edit1
  QLabel* max_size_label_;            // Label4
  QLineEdit* max_size_edit_;          // Edit6
  QLabel* base_extra_label_;          // Label9
  QLineEdit* base_extra_edit_;        // Edit7
  QLabel* random_extra_label_;        // Label8
  QLineEdit* random_extra_edit_;      // Edit4
  QLabel* grid_size_label_;           // Label3
  QLineEdit* grid_size_edit_;         // Edit3
  QLabel* no_checking_label_;         // Label7
  QRadioButton* keep_case_radio_;     // RadioButton3
  QRadioButton* upper_case_radio_;    // RadioButton1
  QRadioButton* lower_case_radio_;    // RadioButton2
  QButtonGroup* case_group_;          // RadioGroup
  QCheckBox* skip_spaces_check_;      // CheckBox1
  QPushButton* export_button_;        // ExportButton
  QPushButton* generate_button_;      // Button1
  QProgressBar* progress_bar_;        // ProgressBar1
  QPushButton* about_button_;         // Button6
  QPushButton* donate_button_;        // Button5
  // The tone stage, below "Export...".
  QLabel* tone_mode_label_;   // ToneModeLabel
  QComboBox* tone_mode_box_;  // ToneMode
  // Its numbers in the order of kToneLimits: the box named after the
  // number ("Gamma"), its caption with "Label" after ("GammaLabel").
  std::array<QLabel*, kToneNumberCount> tone_labels_;
  std::array<QLineEdit*, kToneNumberCount> tone_edits_;
  QLineEdit* ToneEdit(ToneNumber number) const {
    return tone_edits_[static_cast<std::size_t>(number)];
  }
  QLabel* layout_label_;   // LayoutLabel
  QComboBox* layout_box_;  // LayoutMode
  // The starting points, and the weights and fitting of each letter's ink.
  QLabel* preset_label_;      // PresetLabel
  QComboBox* preset_box_;     // Preset
  QLabel* weights_label_;     // WeightsLabel
  QComboBox* weights_box_;    // Weights
  QCheckBox* fit_ink_check_;  // FitInk
  // The tone box moved to auto when the flowing layout was chosen.
  bool tone_set_by_layout_ = false;
  QPushButton* preview_button_;  // PreviewButton
  // Above "Generate Glyphquilt!": its text kept in Unicode.
  QCheckBox* generate_unicode_check_;  // GenerateUnicode
  PreviewWindow* preview_ = nullptr;
  QTimer preview_timer_;

  PictureSource picture_;
  // The files the picture and the text box's lines were last loaded from,
  // which "Export..." does not write over; none for the built-in ones.
  std::optional<std::string> picture_file_;
  std::optional<std::string> text_file_;
  // The family chosen, which the documents name; the box may say more.
  QString font_name_ = QStringLiteral("Verdana");
  TextFeeds feeds_;
  std::unique_ptr<MemoLines> memo_lines_;
  std::unique_ptr<MemoLines> memo_utf8_lines_;
  std::unique_ptr<ProgressBarSink> progress_;
  std::function<std::chrono::steady_clock::time_point()> run_clock_ =
      std::chrono::steady_clock::now;
  // Ends before the buttons it watches.
  std::unique_ptr<RadioGroupKeys> radio_keys_;
  // Ends before the windows it watches.
  std::unique_ptr<FileDrops> drops_;
  WindowGeometry geometry_{*this, QSize(kMainWidth, kMainHeight)};
};

}  // namespace gq
