// SPDX-License-Identifier: MIT
#include "ui/Glyphquilt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <vector>

#include "documents/FontChoice.h"
#include "engine/MosaicPresets.h"
#include "engine/ToneLimits.h"
#include "pictures/Picture.h"
#include "platform/Exceptions.h"
#include "sources/TextSource.h"
#include "ui/FileDrops.h"
#include "ui/InputDuringRun.h"
#include "ui/PreviewWindow.h"
#include "ui/ToneInputs.h"
#include "ui/WebAddresses.h"
#include "ui/WindowShortcuts.h"
#include "ui/qt/QtConvert.h"

namespace gq {

namespace {

template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  int width, int height, bool bold) {
  auto* label =
      Place(new QLabel(QString::fromUtf8(caption), parent), name, left, top, width, height);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width, int height) {
  auto* button =
      Place(new QPushButton(QString::fromUtf8(caption), parent), name, left, top, width, height);
  // Return presses the focused button, as Space does; outside a dialog, Qt's
  // buttons take only Space. The focused button shows as the default one.
  button->setAutoDefault(true);
  return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int left, int top,
                    int width, int height) {
  return Place(new QLineEdit(QString::fromUtf8(text), parent), name, left, top, width, height);
}

// The window's font: the platform's small sans-serif dialog font, or else a
// face of the same build at the size that fits the captions into their
// controls as that font does.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arial"), QStringLiteral("Nimbus Sans")});
  font.setPixelSize(10);
  return font;
}

}  // namespace

void ProgressBarSink::SetMaximum(std::int32_t maximum) {
  // A range of 0 to 0 makes Qt's bar a busy indicator; an empty bar of 0 to 1
  // shows what a bar of no steps shows.
  bar_.setRange(0, std::max(maximum, 1));
}

void ProgressBarSink::SetPosition(std::int32_t position) {
  position_ = position;
  const Clock::time_point now = now_();
  if (position < bar_.value() || !drawn_at_ || now - *drawn_at_ >= kFrame) Draw(now);
}

void ProgressBarSink::Flush() { Draw(now_()); }

void ProgressBarSink::Draw(Clock::time_point now) {
  drawn_at_ = now;
  if (bar_.value() == position_) return;
  bar_.setValue(position_);
  bar_.repaint();
}

TForm1::TForm1(const Application& application, ShellOpener& opener, RandomGenerator& random,
               WindowDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      application_(application),
      opener_(opener),
      random_(random),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(kMainCaption));
  setFont(WindowFont());
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  resize(kMainWidth, kMainHeight);

  CreateControls();
  SetTabOrder();
  WireHandlers();
  CreateShortcuts();
  WireDrops(*this);
  ShowChosenFont();
  memo_lines_ = std::make_unique<MemoLines>(*text_box_);
  memo_utf8_lines_ = std::make_unique<MemoLines>(*text_box_, MemoLines::Encoding::Utf8);
  progress_ = std::make_unique<ProgressBarSink>(*progress_bar_);
  ShowPicture();
}

TForm1::~TForm1() = default;

// The order of creation is the order of the window's children.
void TForm1::CreateControls() {
  CreateLoadControls();
  CreateTextBox();
  CreateFontChoice();
  CreateSettings();
  CreateRunControls();
  CreateCaseGroup();
  CreateToneControls();
  CreatePreviewButton();
  CreateUnicodeCheck();
  CreateInkControls();
}

// Beside "Export...".
void TForm1::CreatePreviewButton() {
  preview_button_ = MakeButton(this, "PreviewButton", "Preview...", 451, 464, 100, 25);
}

// In the free row above "Generate Glyphquilt!", below the tone's numbers:
// Generate keeps the text in Unicode, as "Export..." and the command line's
// --unicode do. Off, output.htm is written in Windows-1252 as it always was.
void TForm1::CreateUnicodeCheck() {
  generate_unicode_check_ = Place(new QCheckBox(QStringLiteral("Keep the text in Unicode"), this),
                                  "GenerateUnicode", 343, 575, 161, 17);
  generate_unicode_check_->setToolTip(
      QStringLiteral("\"Generate Glyphquilt!\" writes every character of the text as it is "
                     "(UTF-8), instead of in Windows-1252, where a character it lacks becomes "
                     "\"?\""));
  connect(generate_unicode_check_, &QCheckBox::toggled, this, [this] { SchedulePreview(); });
}

void TForm1::CreateLoadControls() {
  load_picture_button_ = MakeButton(this, "Button2", "Load Pic...", 8, 7, 75, 25);
  picture_hint_label_ = MakeLabel(this, "Label5", "<-- Pic has to be a 8-bit, grayscale BMP !!!",
                                  88, 13, 243, 13, true);
  load_text_button_ = MakeButton(this, "Button3", "Load Text...", 343, 8, 75, 25);
  text_hint_label_ =
      MakeLabel(this, "Label10", "<-- Text has to be a plain text!!!", 424, 13, 181, 13, true);
  picture_box_ = Place(new PictureBox(this), "Image1", 8, 40, 321, 241);
}

void TForm1::CreateTextBox() {
  text_box_ = Place(new QPlainTextEdit(this), "Memo1", 343, 40, 322, 241);
  text_box_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next control instead of typing a tab.
  text_box_->setTabChangesFocus(true);
  // Verdana, or else the face drawn after the same design (DejaVu Sans, of
  // Bitstream Vera), before anything the font system would guess.
  QFont memo_font;
  memo_font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
  memo_font.setPointSize(8);
  text_box_->setFont(memo_font);
  text_box_->setPlainText(TextFromCp1252(InitialText()));
}

void TForm1::CreateFontChoice() {
  choose_font_button_ = MakeButton(this, "Button4", "Choose Font...", 8, 298, 209, 25);
  chosen_font_label_ = MakeLabel(this, "Label6", "--> Chosen font:", 232, 304, 92, 13, true);
  font_name_edit_ = MakeEdit(this, "Edit5", "Verdana", 343, 300, 321, 21);
  font_name_edit_->setReadOnly(true);
  QPalette inactive = font_name_edit_->palette();
  inactive.setColor(QPalette::Base, palette().color(QPalette::Window));
  font_name_edit_->setPalette(inactive);
}

// The numbers of a run on the left, the choices of case and spaces beside
// them, row by row.
void TForm1::CreateSettings() {
  keep_case_radio_ = Place(new QRadioButton(QStringLiteral("do not transform characters"), this),
                           "RadioButton3", 346, 360, 207, 17);
  levels_label_ =
      MakeLabel(this, "Label2", "Different Font Sizes (2-255):", 24, 366, 131, 13, false);
  levels_edit_ = MakeEdit(this, "Edit2", "12", 250, 362, 33, 21);
  upper_case_radio_ =
      Place(new QRadioButton(QStringLiteral("transform characters to UPPER CASE"), this),
            "RadioButton1", 346, 384, 207, 17);
  min_size_label_ = MakeLabel(this, "Label1", "Minimum Font Size (>0):", 24, 393, 112, 13, false);
  min_size_edit_ = MakeEdit(this, "Edit1", "3", 250, 386, 33, 21);
  lower_case_radio_ =
      Place(new QRadioButton(QStringLiteral("transform characters to lower case"), this),
            "RadioButton2", 346, 408, 191, 17);
  max_size_label_ =
      MakeLabel(this, "Label4", "Maximum Font Size (>Minimum Font Size):", 24, 417, 197, 13, false);
  max_size_edit_ = MakeEdit(this, "Edit6", "15", 250, 411, 33, 21);
  skip_spaces_check_ = Place(new QCheckBox(QStringLiteral("Ignore space characters"), this),
                             "CheckBox1", 346, 434, 145, 17);
  base_extra_label_ =
      MakeLabel(this, "Label9", "Additional Base Font Size (optional):", 24, 460, 169, 13, false);
  base_extra_edit_ = MakeEdit(this, "Edit7", "0", 250, 455, 33, 21);
  random_extra_label_ =
      MakeLabel(this, "Label8", "Additional Random Font Size (optional):", 24, 484, 185, 13, false);
  random_extra_edit_ = MakeEdit(this, "Edit4", "0", 250, 479, 33, 21);
  grid_size_label_ = MakeLabel(this, "Label3", "Mosaic Grid Size (>0):", 24, 511, 103, 13, false);
  grid_size_edit_ = MakeEdit(this, "Edit3", "6", 250, 505, 33, 21);
  no_checking_label_ = MakeLabel(this, "Label7", "No range or type checking - be careful!!!", 24,
                                 541, 233, 13, true);
  // What each number does, and in which unit; the captions stay as they are.
  levels_edit_->setToolTip(
      QStringLiteral("Number of font sizes, from the lightest pixels that get a character to the "
                     "darkest"));
  min_size_edit_->setToolTip(
      QStringLiteral("Font size, in pixels, that the sizes of the lightest pixels start from"));
  max_size_edit_->setToolTip(QStringLiteral("Font size, in pixels, of the darkest pixels"));
  base_extra_edit_->setToolTip(QStringLiteral("Pixels added to the font size of every character"));
  random_extra_edit_->setToolTip(
      QStringLiteral("Up to this many pixels, drawn at random, added to the font size of each "
                     "character"));
  grid_size_edit_->setToolTip(
      QStringLiteral("Distance, in pixels, from one character to the next, across and down: one "
                     "place per pixel of the picture"));
}

void TForm1::CreateRunControls() {
  generate_button_ = MakeButton(this, "Button1", "Generate Glyphquilt!", 343, 592, 161, 25);
  progress_bar_ = Place(new QProgressBar(this), "ProgressBar1", 8, 595, 321, 21);
  progress_bar_->setTextVisible(false);
  progress_bar_->setRange(0, 100);
  progress_bar_->setValue(0);
  about_button_ = MakeButton(this, "Button6", "About...", 511, 592, 75, 25);
  donate_button_ = MakeButton(this, "Button5", "Donate...", 591, 592, 75, 25);
  // In the free area of the right column, below the choices of a run.
  export_button_ = MakeButton(this, "ExportButton", "Export...", 343, 464, 100, 25);
}

void TForm1::CreateCaseGroup() {
  case_group_ = new QButtonGroup(this);
  case_group_->setObjectName(QStringLiteral("RadioGroup"));
  case_group_->addButton(upper_case_radio_);
  case_group_->addButton(lower_case_radio_);
  case_group_->addButton(keep_case_radio_);
  keep_case_radio_->setChecked(true);
  // In the order on the screen.
  radio_keys_ = std::make_unique<RadioGroupKeys>(
      std::vector<QRadioButton*>{keep_case_radio_, upper_case_radio_, lower_case_radio_});
}

// The modes in the order of ToneMode.
constexpr const char* kToneModeCaptions[] = {"none (classic)", "auto (like the photo)", "equalize"};
// The layouts in the order of LayoutMode.
constexpr const char* kLayoutCaptions[] = {"grid (classic)", "flow (lines to read)"};

// The tone stage in the free area of the right column, between "Export..."
// and "Generate Glyphquilt!": the mode, then its four numbers in two rows.
void TForm1::CreateToneControls() {
  const ToneTexts initial;
  tone_mode_label_ = MakeLabel(this, "ToneModeLabel", "Tone:", 343, 504, 115, 13, false);
  tone_mode_box_ = Place(new QComboBox(this), "ToneMode", 465, 500, 200, 21);
  for (const char* caption : kToneModeCaptions) tone_mode_box_->addItem(QString::fromUtf8(caption));
  tone_mode_box_->setCurrentIndex(static_cast<int>(initial.Mode));
  // Two numbers a row, each its caption and its box.
  for (const ToneLimit& limit : kToneLimits) {
    const auto i = static_cast<std::size_t>(limit.Number);
    const int left = 343 + 167 * static_cast<int>(i % 2);
    const int top = 526 + 26 * static_cast<int>(i / 2);
    const std::string name = ToneName(limit);
    tone_labels_[i] = MakeLabel(this, (name + "Label").c_str(), ToneCaption(limit).c_str(), left,
                                top + 4, 115, 13, false);
    tone_edits_[i] =
        MakeEdit(this, name.c_str(), initial.Text(limit.Number).c_str(), left + 122, top, 33, 21);
    // Empty, a box of a number that may be off leaves it off, and says so.
    if (MayBeOff(limit)) tone_edits_[i]->setPlaceholderText(QStringLiteral("off"));
  }
  // The layout, below the numbers on the left, level with the tone's last
  // row: the characters on the grid, or set in lines that can be read.
  layout_label_ = MakeLabel(this, "LayoutLabel", "Layout:", 24, 568, 103, 13, false);
  layout_box_ = Place(new QComboBox(this), "LayoutMode", 133, 564, 150, 21);
  for (const char* caption : kLayoutCaptions) layout_box_->addItem(QString::fromUtf8(caption));
  layout_box_->setCurrentIndex(static_cast<int>(LayoutMode::Grid));
}

// The weights the "Weights" box offers besides what is typed into it.
constexpr const char* kWeightChoices[] = {kWeightsOff, "200-700", "400-700", "100-900"};

void TForm1::CreateInkControls() {
  // In the free row between the font and the numbers: the preset, above the
  // numbers it fills, and the weights, in the columns of the tone stage.
  preset_label_ = MakeLabel(this, "PresetLabel", "Preset:", 24, 338, 103, 13, false);
  preset_box_ = Place(new QComboBox(this), "Preset", 133, 334, 150, 21);
  for (const MosaicPreset& preset : Presets()) {
    preset_box_->addItem(QString::fromUtf8(preset.Caption));
  }
  preset_box_->setCurrentIndex(0);
  preset_box_->setToolTip(
      QStringLiteral("Fills the numbers, the tone, the layout, the weights and \"Fit each "
                     "letter's ink\" with a starting point: classic as the program starts, photo "
                     "to look most like the picture, text for lines that can be read; every box "
                     "can still be changed after it"));
  weights_label_ = MakeLabel(this, "WeightsLabel", "Weights (100-900):", 343, 338, 115, 13, false);
  weights_box_ = Place(new QComboBox(this), "Weights", 465, 334, 200, 21);
  weights_box_->setEditable(true);
  weights_box_->setInsertPolicy(QComboBox::NoInsert);
  for (const char* choice : kWeightChoices) weights_box_->addItem(QString::fromUtf8(choice));
  weights_box_->setCurrentIndex(0);
  weights_box_->setToolTip(
      QStringLiteral("Darker pixels get bolder letters as well as larger ones: the lightest and "
                     "the heaviest weight, from 100 (thin) over 400 (regular) to 900 (black), "
                     "such as 200-700; off, every letter has the font's own weight"));
  // Beside "Keep the text in Unicode", below the tone stage.
  fit_ink_check_ = Place(new QCheckBox(QStringLiteral("Fit each letter's ink"), this), "FitInk",
                         510, 575, 155, 17);
  fit_ink_check_->setToolTip(
      QStringLiteral("Gives each letter the size (and weight) at which that very letter prints "
                     "the gray of its place, so that a narrow \"i\" and a wide \"m\" look "
                     "alike, and makes up what one place cannot show, such as a space, in the "
                     "places around it"));
}

void TForm1::SetTabOrder() {
  // From the top left to the bottom right: the rows of the loading buttons,
  // the text box, the font, and the preset and the weights; the numbers of
  // the left column and the layout below them, then the choices of the right
  // column, "Export...", "Preview...", the tone stage, Generate's Unicode box
  // and the fitting beside it; last the row of "Generate Glyphquilt!".
  std::vector<QWidget*> order = {load_picture_button_,
                                 load_text_button_,
                                 text_box_,
                                 choose_font_button_,
                                 font_name_edit_,
                                 preset_box_,
                                 weights_box_,
                                 levels_edit_,
                                 min_size_edit_,
                                 max_size_edit_,
                                 base_extra_edit_,
                                 random_extra_edit_,
                                 grid_size_edit_,
                                 layout_box_,
                                 keep_case_radio_,
                                 upper_case_radio_,
                                 lower_case_radio_,
                                 skip_spaces_check_,
                                 export_button_,
                                 preview_button_,
                                 tone_mode_box_,
                                 generate_unicode_check_,
                                 fit_ink_check_,
                                 progress_bar_,
                                 generate_button_,
                                 about_button_,
                                 donate_button_};
  // The tone stage's numbers after its mode.
  const auto mode = std::find(order.begin(), order.end(), tone_mode_box_);
  order.insert(mode + 1, tone_edits_.begin(), tone_edits_.end());
  // The progress bar has its place in the order but is no tab stop; Qt
  // orders only widgets that take the focus, so it takes it for the moment.
  progress_bar_->setFocusPolicy(Qt::TabFocus);
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  progress_bar_->setFocusPolicy(Qt::NoFocus);
}

template <typename Sender, typename Signal>
void TForm1::Wire(Sender* sender, Signal signal, void (TForm1::*handler)()) {
  connect(sender, signal, this,
          [this, handler] { application_.Run([this, handler] { (this->*handler)(); }); });
}

void TForm1::WireHandlers() {
  Wire(generate_button_, &QPushButton::clicked, &TForm1::Button1Click);
  Wire(load_picture_button_, &QPushButton::clicked, &TForm1::Button2Click);
  Wire(load_text_button_, &QPushButton::clicked, &TForm1::Button3Click);
  Wire(choose_font_button_, &QPushButton::clicked, &TForm1::Button4Click);
  Wire(donate_button_, &QPushButton::clicked, &TForm1::Button5Click);
  Wire(about_button_, &QPushButton::clicked, &TForm1::Button6Click);
  Wire(export_button_, &QPushButton::clicked, &TForm1::ExportButtonClick);
  Wire(picture_box_, &PictureBox::doubleClicked, &TForm1::Image1DblClick);
  Wire(preview_button_, &QPushButton::clicked, &TForm1::PreviewButtonClick);
  WirePreview();
}

void TForm1::WirePreview() {
  preview_timer_.setSingleShot(true);
  preview_timer_.setInterval(kPreviewPause);
  connect(&preview_timer_, &QTimer::timeout, this, [this] { RefreshPreview(); });
  std::vector<QLineEdit*> edits = {levels_edit_,     min_size_edit_,     max_size_edit_,
                                   base_extra_edit_, random_extra_edit_, grid_size_edit_};
  edits.insert(edits.end(), tone_edits_.begin(), tone_edits_.end());
  edits.push_back(font_name_edit_);
  for (QLineEdit* edit : edits) {
    connect(edit, &QLineEdit::textChanged, this, [this] { SchedulePreview(); });
  }
  connect(text_box_, &QPlainTextEdit::textChanged, this, [this] { SchedulePreview(); });
  connect(case_group_, &QButtonGroup::buttonToggled, this, [this] { SchedulePreview(); });
  connect(skip_spaces_check_, &QCheckBox::toggled, this, [this] { SchedulePreview(); });
  connect(tone_mode_box_, &QComboBox::currentIndexChanged, this, [this] { SchedulePreview(); });
  connect(layout_box_, &QComboBox::currentIndexChanged, this, [this] {
    FollowLayoutWithTone();
    SchedulePreview();
  });
  connect(tone_mode_box_, &QComboBox::activated, this, [this] { tone_set_by_layout_ = false; });
  connect(weights_box_, &QComboBox::editTextChanged, this, [this] { SchedulePreview(); });
  connect(fit_ink_check_, &QCheckBox::toggled, this, [this] { SchedulePreview(); });
  // Chosen, even once more: the boxes changed since are filled again.
  connect(preset_box_, &QComboBox::activated, this,
          [this](int index) { ApplyPresetToBoxes(index); });
}

void TForm1::ApplyPresetToBoxes(int index) {
  if (index < 0 || index >= static_cast<int>(Presets().size())) return;
  const MosaicPreset& preset = Presets()[static_cast<std::size_t>(index)];
  const SettingTexts& texts = preset.Texts;
  const std::pair<QLineEdit*, const std::string*> numbers[] = {
      {levels_edit_, &texts.Levels},
      {min_size_edit_, &texts.MinSize},
      {max_size_edit_, &texts.MaxSize},
      {base_extra_edit_, &texts.BaseExtra},
      {random_extra_edit_, &texts.RandomExtra},
      {grid_size_edit_, &texts.GridSize}};
  for (const auto& [box, text] : numbers) box->setText(QString::fromStdString(*text));
  // The layout first: the tone it moves is then set to the preset's.
  layout_box_->setCurrentIndex(static_cast<int>(preset.Layout));
  const ToneSettings tone = PresetTone(preset);
  tone_mode_box_->setCurrentIndex(static_cast<int>(tone.Mode));
  tone_set_by_layout_ = false;
  for (const ToneLimit& limit : kToneLimits) {
    ToneEdit(limit.Number)
        ->setText(QString::fromStdString(ToneBoxText(limit, ToneValue(tone, limit.Number))));
  }
  weights_box_->setEditText(
      QString::fromStdString(WeightsBoxText(preset.WeightLow, preset.WeightHigh)));
  fit_ink_check_->setChecked(preset.FitInk);
}

// Lines of text look like the photo with the tone matched to their ink, as
// the command line's --layout flow does unless --tone is given: choosing flow
// with the classic tone moves the tone to auto, and choosing the grid again
// moves it back, unless the user chose a tone meanwhile.
void TForm1::FollowLayoutWithTone() {
  const bool flow = layout_box_->currentIndex() == static_cast<int>(LayoutMode::Flow);
  const int grid_tone = static_cast<int>(DefaultToneMode(LayoutMode::Grid));
  const int flow_tone = static_cast<int>(DefaultToneMode(LayoutMode::Flow));
  if (flow && tone_mode_box_->currentIndex() == grid_tone) {
    tone_mode_box_->setCurrentIndex(flow_tone);
    tone_set_by_layout_ = true;
  } else if (!flow && tone_set_by_layout_ && tone_mode_box_->currentIndex() == flow_tone) {
    tone_mode_box_->setCurrentIndex(grid_tone);
    tone_set_by_layout_ = false;
  }
}

void TForm1::SchedulePreview() {
  if (preview_ && preview_->isVisible()) preview_timer_.start();
}

void TForm1::RefreshPreview() {
  preview_timer_.stop();
  if (preview_) preview_->Show(MakePreviewJob());
}

PreviewJob TForm1::MakePreviewJob() {
  PreviewJob job;
  try {
    job.settings = ReadSettings();
  } catch (const Exception& e) {
    job.message = ReportText(e.Message());
  }
  job.document = ReadDocument();
  try {
    job.picture = HeldPicture(picture_);
  } catch (const Exception& e) {
    if (job.message.empty()) job.message = ReportText(e.Message());
  }
  job.text = HeldTextLines(TextLinesOfMemo(job.settings.Unicode));
  job.random = random_;
  job.missing = job.settings.Unicode ? 0 : CountMissingInCp1252(text_box_->toPlainText());
  return job;
}

// Beside the main window, on the screen whole, its frame included (at a
// large device scale the screen's room is narrow).
void TForm1::PlacePreview() {
  constexpr int kLeast = 400;
  const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  preview_->ensurePolished();
  const QSize hint = preview_->minimumSizeHint();
  const QSize least(std::max(kLeast, hint.width()), hint.height());
  // Before it is shown the preview has no frame: the main window's tells.
  const QMargins margins(
      geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
      frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
  const QRect place = PlacePreviewWindow(frameGeometry(), room, preview_->size(), least, margins);
  preview_->resize(place.size().shrunkBy(margins));
  preview_->move(place.topLeft());
}

namespace {

// The number of a tone box, for its slider; none when it holds none.
std::optional<double> BoxNumber(const QLineEdit& box) {
  try {
    return StrToFloat(box.text().toStdString());
  } catch (const Exception&) {
    return std::nullopt;
  }
}

// Sets the slider from the box, without the slider's own signals; an empty
// box sets the default, or off.
void FollowBox(QSlider& slider, const QLineEdit& box, const ToneLimit& limit) {
  const QSignalBlocker quiet(slider);
  if (box.text().trimmed().isEmpty()) {
    slider.setValue(SliderOf(limit).initial);
  } else if (const std::optional<double> value = BoxNumber(box)) {
    slider.setValue(SliderStep(limit, *value));
  }
}

}  // namespace

void TForm1::WirePreviewTone() {
  for (int i = 0; i < tone_mode_box_->count(); ++i) {
    preview_->ToneMode().addItem(tone_mode_box_->itemText(i));
  }
  preview_->ToneMode().setCurrentIndex(tone_mode_box_->currentIndex());
  connect(&preview_->ToneMode(), &QComboBox::currentIndexChanged, tone_mode_box_,
          &QComboBox::setCurrentIndex);
  connect(tone_mode_box_, &QComboBox::currentIndexChanged, &preview_->ToneMode(),
          &QComboBox::setCurrentIndex);
  struct Tie {
    QSlider* slider;
    QLineEdit* box;
    const ToneLimit* limit;
  };
  for (const ToneLimit& limit : kToneLimits) {
    const Tie tie{&preview_->Slider(limit.Number), ToneEdit(limit.Number), &limit};
    FollowBox(*tie.slider, *tie.box, *tie.limit);
    connect(tie.box, &QLineEdit::textChanged, tie.slider,
            [tie] { FollowBox(*tie.slider, *tie.box, *tie.limit); });
    connect(tie.slider, &QSlider::valueChanged, tie.box, [tie](int value) {
      const std::string text = ToneBoxText(*tie.limit, SliderValue(*tie.limit, value));
      tie.box->setText(QString::fromStdString(text));
    });
  }
  // The weights and the fitting, the same boxes in both windows.
  QComboBox& weights = preview_->Weights();
  for (int i = 0; i < weights_box_->count(); ++i) weights.addItem(weights_box_->itemText(i));
  weights.setEditText(weights_box_->currentText());
  weights.setToolTip(weights_box_->toolTip());
  const auto same_text = [](QComboBox* to) {
    return [to](const QString& text) {
      if (to->currentText() != text) to->setEditText(text);
    };
  };
  connect(&weights, &QComboBox::editTextChanged, weights_box_, same_text(weights_box_));
  connect(weights_box_, &QComboBox::editTextChanged, &weights, same_text(&weights));
  QCheckBox& fit = preview_->FitInk();
  fit.setChecked(fit_ink_check_->isChecked());
  fit.setToolTip(fit_ink_check_->toolTip());
  connect(&fit, &QCheckBox::toggled, fit_ink_check_, &QCheckBox::setChecked);
  connect(fit_ink_check_, &QCheckBox::toggled, &fit, &QCheckBox::setChecked);
  Wire(&preview_->ExportButton(), &QPushButton::clicked, &TForm1::ExportButtonClick);
}

void TForm1::PreviewButtonClick() {
  if (!preview_) {
    preview_ = new PreviewWindow(this);
    PlacePreview();
    WirePreviewTone();
    WireDrops(*preview_);
  }
  preview_->show();
  preview_->raise();
  preview_->activateWindow();
  RefreshPreview();
}

void TForm1::Button1Click() { RunMosaic(); }
void TForm1::Button2Click() { LoadPicture(); }
void TForm1::Button3Click() { LoadText(); }
void TForm1::Button4Click() { ChooseFont(); }
void TForm1::Button5Click() { OpenPage(web::kDonationPage); }
void TForm1::Image1DblClick() { OpenPage(web::kProductPage); }

void TForm1::Button6Click() {
  if (!config_) return;
  config_->show();
  config_->raise();
  config_->activateWindow();
}

MosaicSettings TForm1::ReadSettings() const {
  MosaicSettings settings;
  settings.Texts.MinSize = min_size_edit_->text().toStdString();
  settings.Texts.MaxSize = max_size_edit_->text().toStdString();
  settings.Texts.Levels = levels_edit_->text().toStdString();
  settings.Texts.GridSize = grid_size_edit_->text().toStdString();
  settings.Texts.RandomExtra = random_extra_edit_->text().toStdString();
  settings.Texts.BaseExtra = base_extra_edit_->text().toStdString();
  settings.Case = upper_case_radio_->isChecked()   ? CaseMode::Upper
                  : lower_case_radio_->isChecked() ? CaseMode::Lower
                                                   : CaseMode::None;
  settings.SkipSpaces = skip_spaces_check_->isChecked();
  settings.Unicode = generate_unicode_check_->isChecked();
  ToneTexts tone;
  tone.Mode = static_cast<ToneMode>(std::max(tone_mode_box_->currentIndex(), 0));
  for (const ToneLimit& limit : kToneLimits) {
    tone.Text(limit.Number) = ToneEdit(limit.Number)->text().toStdString();
  }
  settings.Tone = ParseToneTexts(tone);
  settings.Layout = layout_box_->currentIndex() == static_cast<int>(LayoutMode::Flow)
                        ? LayoutMode::Flow
                        : LayoutMode::Grid;
  const WeightsBoxRange weights = ParseWeightsBox(weights_box_->currentText().toStdString());
  settings.WeightLow = weights.Low;
  settings.WeightHigh = weights.High;
  settings.FitInk = fit_ink_check_->isChecked();
  return settings;
}

DocumentDescription TForm1::ReadDocument() const {
  DocumentDescription document;
  document.FontName = font_name_.toStdString();
  return document;
}

void TForm1::ExportButtonClick() {
  const std::optional<ExportChoice> choice =
      dialogs_.ExportDocument(this, {picture_file_, text_file_});
  if (choice) RunExport(*choice);
}

void TForm1::RunExport(const ExportChoice& choice) {
  MosaicRequest request;
  request.Run = ReadSettings();
  request.Document = ReadDocument();
  choice.ApplyTo(request);
  request.HeldPictureFile = picture_file_;
  request.HeldTextFile = text_file_;
  try {
    RunInto(std::move(request));
  } catch (const EOverwritesInput& e) {
    // Refused in the command-line tool's words, the document named first.
    throw Exception(e.Report());
  }
}

void TForm1::RunMosaic() {
  MosaicRequest request;
  request.Run = ReadSettings();
  request.Document = ReadDocument();
  // output.htm is written in place, as the window always did.
  request.WriteWhole = false;
  RunInto(std::move(request));
}

void TForm1::RunInto(MosaicRequest request) {
  request.Open = true;
  // A document the command line would warn of is asked about first.
  request.WarnOfLargeDocument = true;
  RequestResult result;
  std::vector<std::string> warnings;
  {
    // The run blocks the window: what the user clicks or types meanwhile is
    // dropped, not done after the run, and the controls of a run that lasts
    // are disabled until it ends.
    InputDuringRun dropped(RunControls(), *progress_, run_clock_);
    RequestServices services{picture_, feeds_, random_, &TextLinesOfMemo(request.Run.Unicode),
                             dropped,  opener_};
    services.ask_large = [this, &dropped](const std::string& cost) {
      return dropped.Ask([&] { return AskLargeDocument(cost); });
    };
    services.warning = [&warnings](const std::string& warning) { warnings.push_back(warning); };
    try {
      result = RunRequest(request, services);
      // The next run carries on from the generator where this one left it.
      if (!result.cancelled) SchedulePreview();
    } catch (...) {
      // A failed run leaves the bar where the run stopped.
      progress_->Flush();
      throw;
    }
  }
  TellRunResult(result, warnings);
}

// All but the labels and the progress bar, which shows the run; the preview
// window with them, whose sliders and Export button act on this window.
std::vector<QWidget*> TForm1::RunControls() const {
  std::vector<QWidget*> controls;
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child == progress_bar_ || child->isWindow() || qobject_cast<QLabel*>(child)) continue;
    controls.push_back(child);
  }
  if (preview_) controls.push_back(preview_);
  return controls;
}

bool TForm1::AskLargeDocument(const std::string& cost) {
  return dialogs_.AskLargeDocument(this, QString::fromStdString(ReportText(cost)));
}

// A document without a cell is written and opened as any other, and then
// explained in the command line's words.
void TForm1::TellRunResult(const RequestResult& result, const std::vector<std::string>& warnings) {
  if (result.no_cell) {
    application_.Reports().ShowMessage(QString::fromStdString(ReportText(*result.no_cell)));
  }
  // The run's other warnings, in one message after it: a poster's sheets left
  // out, a text cut. The font box already says when the font is drawn in
  // another, and the cells' absence was told above.
  std::string font_told;
  try {
    const FontChoice drawn = gq::ChooseFont(font_name_.toStdString());
    if (drawn.substituted) font_told = SubstitutionWarning(drawn);
  } catch (const Exception&) {
  }
  std::string told;
  for (const std::string& warning : warnings) {
    if (result.no_cell && warning == *result.no_cell) continue;
    if (!font_told.empty() && warning == font_told) continue;
    told += (told.empty() ? "" : "\n") + ReportText(warning);
  }
  if (!told.empty()) application_.Reports().ShowMessage(QString::fromStdString(told));
}

namespace {

// The file dialogs leave the current directory at the chosen file's folder.
QString EnterFolderOf(const QString& path) {
  const QFileInfo file(path);
  QDir::setCurrent(file.absolutePath());
  return file.absoluteFilePath();
}

}  // namespace

void TForm1::LoadPicture() {
  const std::optional<QString> path = dialogs_.OpenPictureFileName(this);
  if (!path) return;
  LoadPictureFile(*path);
}

void TForm1::LoadPictureFile(const QString& path) {
  const QString file = EnterFolderOf(path);
  PictureSource loaded;
  loaded.LoadFromFile(LocalFileName(file));
  const std::optional<PixelSize> size = AskPictureScale(loaded);
  if (!size) return;  // the picture before stays
  picture_ = std::move(loaded);
  if (*size != picture_.OriginalSize()) picture_.ScaleTo(size->width, size->height);
  picture_file_ = LocalFileName(file);
  ShowPicture();
  SchedulePreview();
}

// The box shows the new picture while it is asked about, and the picture
// before again when the question is closed.
std::optional<PixelSize> TForm1::AskPictureScale(const PictureSource& loaded) {
  const PixelSize size = loaded.OriginalSize();
  if (std::int64_t{size.width} * size.height <= kAskToScaleAbove) return size;
  std::vector<PixelSize> offers;
  for (const std::int32_t width : kScaleWidths) {
    if (width < size.width) offers.push_back(FitSize(size, width, std::nullopt));
  }
  if (offers.empty()) return size;
  picture_box_->SetImage(ToQImage(*loaded.Display(), picture_box_->size()));
  const std::optional<PixelSize> chosen = dialogs_.AskScalePicture(this, size, offers);
  if (!chosen) ShowPicture();
  return chosen;
}

void TForm1::LoadText() {
  const std::optional<QString> path = dialogs_.OpenTextFileName(this);
  if (!path) return;
  LoadTextFile(*path);
}

void TForm1::LoadTextFile(const QString& path) {
  const QString file = EnterFolderOf(path);
  QString text;
  TextLoss loss;
  try {
    // The box holds every character of the file; a classic run takes from
    // it what Windows-1252 has.
    const std::string utf8 = LoadUnicodeTextFile(LocalFileName(file), &loss);
    text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  } catch (const Exception&) {
    application_.Reports().ShowMessage(QString::fromUtf8(msg::kTextLoadError));
    return;
  } catch (const std::bad_alloc&) {
    application_.Reports().ShowMessage(QString::fromUtf8(msg::kTextLoadError));
    return;
  }
  text_box_->setPlainText(text);
  text_file_ = LocalFileName(file);
  // A file that is no text, such as a picture, is loaded as far as its
  // first zero byte, and told as the command line tells it.
  const std::string warning = ZeroBytesWarning(loss);
  if (!warning.empty()) {
    application_.Reports().ShowMessage(file + QStringLiteral(": ") +
                                       QString::fromStdString(ReportText(warning)));
  }
}

void TForm1::ChooseFont() {
  const std::optional<QFont> chosen = dialogs_.ChooseFont(this, text_box_->font());
  if (chosen) {
    QFont font = text_box_->font();
    font.setFamily(chosen->family());
    if (chosen->pointSize() > 0) font.setPointSize(chosen->pointSize());
    font.setBold(chosen->weight() > QFont::Normal);
    font.setItalic(chosen->italic());
    text_box_->setFont(font);
  }
  font_name_ = text_box_->font().family();
  ShowChosenFont();
}

void TForm1::OpenPage(const char* address) {
  ShellRequest request;
  request.file = address;
  request.parameters = "";
  opener_.Open(request);
}

void TForm1::ShowPicture() {
  picture_box_->SetImage(ToQImage(*picture_.Display(), picture_box_->size()));
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  geometry_.Shown();
}

bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  geometry_.Handled(*event);
  return handled;
}

// ---- The keys of the main actions, dropped files and the chosen font ----

void TForm1::CreateShortcuts() {
  auto* keys = new WindowShortcuts(*this);
  keys->Add(*load_picture_button_, QStringLiteral("Load a picture"),
            {QKeySequence(Qt::CTRL | Qt::Key_O)});
  keys->Add(*load_text_button_, QStringLiteral("Load a text"),
            {QKeySequence(Qt::CTRL | Qt::Key_T)});
  keys->Add(*export_button_, QStringLiteral("Export the mosaic as HTML, SVG, PDF or PNG"),
            {QKeySequence(Qt::CTRL | Qt::Key_E)});
  keys->Add(*preview_button_, QStringLiteral("Show the mosaic in the preview window"),
            {QKeySequence(Qt::CTRL | Qt::Key_P)});
  keys->Add(*generate_button_, QStringLiteral("Write output.htm and open it in the browser"),
            {QKeySequence(Qt::CTRL | Qt::Key_G), QKeySequence(Qt::Key_F5)});
}

void TForm1::WireDrops(QWidget& window) {
  if (!drops_) {
    drops_ = std::make_unique<FileDrops>([this](const QString& path, const QObject* target) {
      application_.Run([this, &path, target] { LoadDroppedFile(path, target); });
    });
  }
  drops_->Watch(window);
}

void TForm1::LoadDroppedFile(const QString& path, const QObject* target) {
  // The box, its page or its scroll bar.
  const auto* widget = qobject_cast<const QWidget*>(target);
  const bool on_text_box = widget && (widget == text_box_ || text_box_->isAncestorOf(widget));
  const std::string local = LocalFileName(path);
  if (on_text_box && !GraphicKinds::Instance().Find(FileExtension(local))) {
    LoadTextFile(path);
  } else {
    LoadPictureFile(path);
  }
}

void TForm1::ShowChosenFont() {
  QString shown = font_name_;
  try {
    const FontChoice drawn = gq::ChooseFont(font_name_.toStdString());
    if (drawn.substituted) {
      shown = QStringLiteral("%1 — not installed, %2 is drawn")
                  .arg(font_name_, QString::fromStdString(drawn.family));
    }
  } catch (const Exception&) {
    // No font at all: the documents say so when they are drawn.
  }
  font_name_edit_->setText(shown);
}

}  // namespace gq
