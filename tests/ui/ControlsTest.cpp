// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <map>
#include <set>

#include "UiSupport.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"
#include "ui/qt/QtConvert.h"

namespace gq {
namespace {

constexpr int kNoTab = -1;

struct Control {
  const char* name;
  const char* kind;  // the Qt class standing in for the platform's control
  int left, top, width, height;
  const char* text;  // caption or initial text; nullptr where the content is checked apart
  int tab;
  bool bold = false;
};

const Control kControls[] = {
    {"Button2", "QPushButton", 8, 7, 75, 25, "Load Pic...", 0},
    {"Label5", "QLabel", 88, 13, 243, 13, "<-- Pic has to be a 8-bit, grayscale BMP !!!", kNoTab,
     true},
    {"Button3", "QPushButton", 343, 8, 75, 25, "Load Text...", 1},
    {"Label10", "QLabel", 424, 13, 181, 13, "<-- Text has to be a plain text!!!", kNoTab, true},
    {"Image1", "gq::PictureBox", 8, 40, 321, 241, nullptr, kNoTab},
    {"Memo1", "QPlainTextEdit", 343, 40, 322, 241, nullptr, 2},
    {"Button4", "QPushButton", 8, 298, 209, 25, "Choose Font...", 3},
    {"Label6", "QLabel", 232, 304, 92, 13, "--> Chosen font:", kNoTab, true},
    {"Edit5", "QLineEdit", 343, 300, 321, 21, nullptr, 4},
    {"RadioButton3", "QRadioButton", 346, 360, 207, 17, "do not transform characters", 14},
    {"Label2", "QLabel", 24, 366, 131, 13, "Different Font Sizes (2-255):", kNoTab},
    {"Edit2", "QLineEdit", 250, 362, 33, 21, "12", 7},
    {"RadioButton1", "QRadioButton", 346, 384, 207, 17, "transform characters to UPPER CASE", 15},
    {"Label1", "QLabel", 24, 393, 112, 13, "Minimum Font Size (>0):", kNoTab},
    {"Edit1", "QLineEdit", 250, 386, 33, 21, "3", 8},
    {"RadioButton2", "QRadioButton", 346, 408, 191, 17, "transform characters to lower case", 16},
    {"Label4", "QLabel", 24, 417, 197, 13, "Maximum Font Size (>Minimum Font Size):", kNoTab},
    {"Edit6", "QLineEdit", 250, 411, 33, 21, "15", 9},
    {"CheckBox1", "QCheckBox", 346, 434, 145, 17, "Ignore space characters", 17},
    {"Label9", "QLabel", 24, 460, 169, 13, "Additional Base Font Size (optional):", kNoTab},
    {"Edit7", "QLineEdit", 250, 455, 33, 21, "0", 10},
    {"Label8", "QLabel", 24, 484, 185, 13, "Additional Random Font Size (optional):", kNoTab},
    {"Edit4", "QLineEdit", 250, 479, 33, 21, "0", 11},
    {"Label3", "QLabel", 24, 511, 103, 13, "Mosaic Grid Size (>0):", kNoTab},
    {"Edit3", "QLineEdit", 250, 505, 33, 21, "6", 12},
    {"Label7", "QLabel", 24, 541, 233, 13, "No range or type checking - be careful!!!", kNoTab,
     true},
    {"Button1", "QPushButton", 343, 592, 161, 25, "Generate Glyphquilt!", 28},
    {"ProgressBar1", "QProgressBar", 8, 595, 321, 21, nullptr, 27},
    {"Button6", "QPushButton", 511, 592, 75, 25, "About...", 29},
    {"Button5", "QPushButton", 591, 592, 75, 25, "Donate...", 30},
    {"ExportButton", "QPushButton", 343, 464, 100, 25, "Export...", 18},
    // The tone stage, below "Export..." and "Preview..." in the tab order.
    {"ToneModeLabel", "QLabel", 343, 504, 115, 13, "Tone:", kNoTab},
    {"ToneMode", "QComboBox", 465, 500, 200, 21, "none (classic)", 20},
    {"BrightnessLabel", "QLabel", 343, 530, 115, 13, "Brightness (±100):", kNoTab},
    {"Brightness", "QLineEdit", 465, 526, 33, 21, "0", 21},
    {"ContrastLabel", "QLabel", 510, 530, 115, 13, "Contrast (±100):", kNoTab},
    {"Contrast", "QLineEdit", 632, 526, 33, 21, "0", 22},
    {"GammaLabel", "QLabel", 343, 556, 115, 13, "Gamma (0.1-10):", kNoTab},
    {"Gamma", "QLineEdit", 465, 552, 33, 21, "1.0", 23},
    {"ThresholdLabel", "QLabel", 510, 556, 115, 13, "Threshold (0-255):", kNoTab},
    {"Threshold", "QLineEdit", 632, 552, 33, 21, "", 24},
    // The layout, below the numbers, last of the left column in the tab order.
    {"LayoutLabel", "QLabel", 24, 568, 103, 13, "Layout:", kNoTab},
    {"LayoutMode", "QComboBox", 133, 564, 150, 21, "grid (classic)", 13},
    // Beside "Export...", after it in the tab order.
    {"PreviewButton", "QPushButton", 451, 464, 100, 25, "Preview...", 19},
    // Above "Generate Glyphquilt!", below the tone's numbers, after them in
    // the tab order.
    {"GenerateUnicode", "QCheckBox", 343, 575, 161, 17, "Keep the text in Unicode", 25},
    // The preset and the weights, in the row between the font and the
    // numbers, read before the columns below; the fitting beside Generate's
    // Unicode box, after it.
    {"PresetLabel", "QLabel", 24, 338, 103, 13, "Preset:", kNoTab},
    {"Preset", "QComboBox", 133, 334, 150, 21, "classic", 5},
    {"WeightsLabel", "QLabel", 343, 338, 115, 13, "Weights (100-900):", kNoTab},
    {"Weights", "QComboBox", 465, 334, 200, 21, "off", 6},
    {"FitInk", "QCheckBox", 510, 575, 155, 17, "Fit each letter's ink", 26},
};

class ControlsTest : public ::testing::Test, public test::WindowFixture {};

QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return {};
}

TEST_F(ControlsTest, EveryControlHasItsNameKindGeometryTextFontAndTabPlace) {
  // The window's own widgets are the controls of the table, each name once,
  // so a name finds the one control the window works with.
  std::multiset<std::string> children, names;
  for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    children.insert(w->objectName().toStdString());
  for (const Control& c : kControls) names.insert(c.name);
  EXPECT_EQ(children, names);

  std::map<int, QWidget*> by_tab;
  for (const Control& c : kControls) {
    SCOPED_TRACE(c.name);
    auto* w = form.findChild<QWidget*>(QString::fromLatin1(c.name), Qt::FindDirectChildrenOnly);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->metaObject()->className(), c.kind);
    EXPECT_EQ(w->geometry(), QRect(c.left, c.top, c.width, c.height));
    if (c.text) {
      EXPECT_EQ(TextOf(w).toStdString(), c.text);
    }
    EXPECT_EQ(w->font().bold(), c.bold);
    if (c.tab != kNoTab) by_tab[c.tab] = w;
    // Labels, the picture box and the progress bar are no tab stops; of the
    // radio buttons, only the checked one is, where Tab enters the group.
    auto* radio = qobject_cast<QRadioButton*>(w);
    const bool tab_stop = c.tab != kNoTab &&
                          w != test::Widget<QProgressBar>(form, "ProgressBar1") &&
                          (!radio || radio->isChecked());
    EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, tab_stop);
  }

  // The tab order: the focus chain meets the controls in the order of their
  // places, from the top left of the window to the bottom right.
  ASSERT_EQ(by_tab.size(), 31u);
  std::vector<std::string> expected;
  for (const auto& [tab, w] : by_tab) expected.push_back(w->objectName().toStdString());
  std::vector<std::string> chain;
  QWidget* const first = test::Widget<QPushButton>(form, "Button2");
  QWidget* w = first;
  do {
    const std::string name = w->objectName().toStdString();
    if (std::find(expected.begin(), expected.end(), name) != expected.end() &&
        std::find(chain.begin(), chain.end(), name) == chain.end())
      chain.push_back(name);
    w = w->nextInFocusChain();
  } while (w != first);
  EXPECT_EQ(chain, expected);
}

TEST_F(ControlsTest, InitialContentAndStates) {
  EXPECT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->toPlainText(),
            TextFromCp1252(InitialText()));
  EXPECT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->verticalScrollBarPolicy(),
            Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->horizontalScrollBarPolicy(),
            Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->lineWrapMode(),
            QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->font().family(), "Verdana");
  EXPECT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->font().pointSize(), 8);

  PictureSource sample;
  EXPECT_EQ(test::Widget<PictureBox>(form, "Image1")->Image(), ToQImage(*sample.Display()));
  EXPECT_EQ(test::Widget<PictureBox>(form, "Image1")->Image().size(), QSize(300, 189));

  // The chosen font, and the one drawn in its place where it is missing.
  EXPECT_EQ(test::Widget<QLineEdit>(form, "Edit5")->text().toStdString(),
            test::ChosenFontText("Verdana"));
  EXPECT_TRUE(test::Widget<QLineEdit>(form, "Edit5")->isReadOnly());
  EXPECT_NE(test::Widget<QLineEdit>(form, "Edit5")->palette().color(QPalette::Base),
            test::Widget<QLineEdit>(form, "Edit1")->palette().color(QPalette::Base));
  for (QLineEdit* e :
       {test::Widget<QLineEdit>(form, "Edit1"), test::Widget<QLineEdit>(form, "Edit2"),
        test::Widget<QLineEdit>(form, "Edit3"), test::Widget<QLineEdit>(form, "Edit4"),
        test::Widget<QLineEdit>(form, "Edit6"), test::Widget<QLineEdit>(form, "Edit7")})
    EXPECT_FALSE(e->isReadOnly());

  EXPECT_TRUE(test::Widget<QRadioButton>(form, "RadioButton3")->isChecked());
  EXPECT_FALSE(test::Widget<QRadioButton>(form, "RadioButton1")->isChecked());
  EXPECT_FALSE(test::Widget<QRadioButton>(form, "RadioButton2")->isChecked());
  EXPECT_FALSE(test::Widget<QCheckBox>(form, "CheckBox1")->isChecked());
  QButtonGroup* group = test::Widget<QRadioButton>(form, "RadioButton1")->group();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->exclusive());
  EXPECT_EQ(test::Widget<QRadioButton>(form, "RadioButton2")->group(), group);
  EXPECT_EQ(test::Widget<QRadioButton>(form, "RadioButton3")->group(), group);
  test::Widget<QRadioButton>(form, "RadioButton1")->click();
  EXPECT_FALSE(test::Widget<QRadioButton>(form, "RadioButton3")->isChecked());

  EXPECT_EQ(test::Widget<QProgressBar>(form, "ProgressBar1")->value(), 0);
  EXPECT_FALSE(test::Widget<QProgressBar>(form, "ProgressBar1")->isTextVisible());
}

TEST_F(ControlsTest, EachNumberBoxSaysInATooltipWhatItDoesAndInWhichUnit) {
  const std::pair<const char*, const char*> tips[] = {
      {"Edit2",
       "Number of font sizes, from the lightest pixels that get a character to the darkest"},
      {"Edit1", "Font size, in pixels, that the sizes of the lightest pixels start from"},
      {"Edit6", "Font size, in pixels, of the darkest pixels"},
      {"Edit7", "Pixels added to the font size of every character"},
      {"Edit4",
       "Up to this many pixels, drawn at random, added to the font size of each character"},
      {"Edit3",
       "Distance, in pixels, from one character to the next, across and down: one place per "
       "pixel of the picture"},
  };
  for (const auto& [name, tip] : tips) {
    SCOPED_TRACE(name);
    EXPECT_EQ(test::Widget<QLineEdit>(form, name)->toolTip().toStdString(), tip);
  }
  // The captions beside them say no more than they did (their texts are in
  // the table of controls); besides them, only the buttons of the main
  // actions have a tooltip, which names their keys (KeyboardTest).
  std::set<std::string> with_tip;
  for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->toolTip().isEmpty()) with_tip.insert(w->objectName().toStdString());
  }
  EXPECT_EQ(with_tip,
            (std::set<std::string>{"Edit1", "Edit2", "Edit3", "Edit4", "Edit6", "Edit7", "Button1",
                                   "Button2", "Button3", "ExportButton", "PreviewButton",
                                   "GenerateUnicode", "Preset", "Weights", "FitInk"}));
}

TEST_F(ControlsTest, WindowCaptionSizeAndPlace) {
  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_EQ(form.windowTitle(), "Glyphquilt Generator 1.10 [typographic mosaics]");
  // The offscreen platform draws a thin frame; the client leaves it room.
  QCoreApplication::processEvents();
  EXPECT_EQ(form.frameGeometry().size(), QSize(684, 658));
  const QSize frame = form.frameGeometry().size() - form.geometry().size();
  EXPECT_EQ(form.size(), QSize(684, 658) - frame);
  const QPoint screen_centre = form.screen()->availableGeometry().center();
  EXPECT_LE((form.frameGeometry().center() - screen_centre).manhattanLength(), 1);
  EXPECT_EQ(application.Title(), "Glyphquilt-Generator 1.10");
}

}  // namespace
}  // namespace gq
