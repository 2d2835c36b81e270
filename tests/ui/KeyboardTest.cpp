// SPDX-License-Identifier: MIT
// The window driven by keys as a user presses them: through the window, to
// whichever control has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "UiSupport.h"
#include "ui/PreviewWindow.h"

namespace gq {
namespace {

class KeyboardTest : public ::testing::Test, public test::WindowFixture {
 protected:
  void SetUp() override {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(form.windowHandle(), key, modifiers);
  }
  QWidget* Focus() const { return QApplication::focusWidget(); }
  std::vector<QPushButton*> Buttons() const {
    return {test::Widget<QPushButton>(form, "Button1"), test::Widget<QPushButton>(form, "Button2"),
            test::Widget<QPushButton>(form, "Button3"), test::Widget<QPushButton>(form, "Button4"),
            test::Widget<QPushButton>(form, "Button5"), test::Widget<QPushButton>(form, "Button6")};
  }
};

TEST_F(KeyboardTest, ReturnAndEnterPressTheFocusedButtonAsSpaceDoes) {
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (QPushButton* b : Buttons())
    spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
  auto clicked = [&] {
    std::vector<QPushButton*> which;
    for (std::size_t i = 0; i < spies.size(); ++i) {
      if (!spies[i]->isEmpty()) which.push_back(Buttons()[i]);
      spies[i]->clear();
    }
    return which;
  };

  for (QPushButton* button : Buttons()) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
      SCOPED_TRACE(button->objectName().toStdString() + " " + std::to_string(key));
      button->setFocus();
      ASSERT_EQ(Focus(), button);
      Press(key);
      EXPECT_EQ(clicked(), std::vector<QPushButton*>{button});
    }
  }
  // The clicks reached their handlers: a run, the donation page.
  EXPECT_EQ(opener.requests.size(), 6u);

  // The window has no default button: Return elsewhere presses none.
  for (QWidget* w : std::initializer_list<QWidget*>{test::Widget<QLineEdit>(form, "Edit1"),
                                                    test::Widget<QPlainTextEdit>(form, "Memo1"),
                                                    test::Widget<QCheckBox>(form, "CheckBox1")}) {
    SCOPED_TRACE(w->objectName().toStdString());
    w->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(clicked(), std::vector<QPushButton*>{});
  }
}

TEST_F(KeyboardTest, TabEntersTheRadioGroupAtItsCheckedButton) {
  for (QRadioButton* checked : {test::Widget<QRadioButton>(form, "RadioButton3"),
                                test::Widget<QRadioButton>(form, "RadioButton1"),
                                test::Widget<QRadioButton>(form, "RadioButton2")}) {
    SCOPED_TRACE(checked->objectName().toStdString());
    checked->click();
    // The layout box comes before the group in the tab order, the check box
    // below the group after it.
    test::Widget<QComboBox>(form, "LayoutMode")->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), checked);
    Press(Qt::Key_Space);  // on the checked button: no change
    EXPECT_TRUE(checked->isChecked());
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), test::Widget<QCheckBox>(form, "CheckBox1"));
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), checked);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), test::Widget<QComboBox>(form, "LayoutMode"));
    EXPECT_TRUE(checked->isChecked());
  }

  // A button pressed and left before the release takes the focus but not the
  // check; once the focus has left, Tab still enters at the checked button.
  test::Widget<QRadioButton>(form, "RadioButton3")->click();
  QTest::mousePress(test::Widget<QRadioButton>(form, "RadioButton1"), Qt::LeftButton);
  QTest::mouseRelease(test::Widget<QRadioButton>(form, "RadioButton1"), Qt::LeftButton, {},
                      QPoint(-20, -20));
  ASSERT_EQ(Focus(), test::Widget<QRadioButton>(form, "RadioButton1"));
  ASSERT_TRUE(test::Widget<QRadioButton>(form, "RadioButton3")->isChecked());
  test::Widget<QComboBox>(form, "LayoutMode")->setFocus();
  Press(Qt::Key_Tab);
  EXPECT_EQ(Focus(), test::Widget<QRadioButton>(form, "RadioButton3"));
}

TEST_F(KeyboardTest, ArrowKeysMoveWithinTheGroupAndCheck) {
  struct Step {
    Qt::Key key;
    const char* to;
    CaseMode mode;
  };
  // The buttons from the top: do not transform, UPPER CASE, lower case.
  const Step steps[] = {
      {Qt::Key_Down, "RadioButton1", CaseMode::Upper},
      {Qt::Key_Down, "RadioButton2", CaseMode::Lower},
      {Qt::Key_Down, "RadioButton3", CaseMode::None},  // around
      {Qt::Key_Up, "RadioButton2", CaseMode::Lower},   // around
      {Qt::Key_Up, "RadioButton1", CaseMode::Upper},
      {Qt::Key_Right, "RadioButton2", CaseMode::Lower},
      {Qt::Key_Left, "RadioButton1", CaseMode::Upper},
      {Qt::Key_Left, "RadioButton3", CaseMode::None},
  };
  test::Widget<QComboBox>(form, "LayoutMode")->setFocus();
  Press(Qt::Key_Tab);
  ASSERT_EQ(Focus(), test::Widget<QRadioButton>(form, "RadioButton3"));
  for (const Step& s : steps) {
    QRadioButton* to = test::Widget<QRadioButton>(form, s.to);
    SCOPED_TRACE(to->objectName().toStdString());
    Press(s.key);
    EXPECT_EQ(Focus(), to);
    EXPECT_TRUE(to->isChecked());
    EXPECT_EQ(form.ReadSettings().Case, s.mode);
  }
  // The new choice is where Tab enters the group next time.
  Press(Qt::Key_Down);
  Press(Qt::Key_Tab);
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Focus(), test::Widget<QRadioButton>(form, "RadioButton1"));
}

// The controls that take the focus, from the top left of the window to the
// bottom right: the loading buttons, the text and the font, the preset and
// the weights, the numbers of the left column and the layout, the choices
// of the right column, then the row of "Generate Glyphquilt!".
const std::vector<std::string> kTabOrder = {
    "Button2",  "Button3",    "Memo1",        "Button4",   "Edit5",        "Preset",
    "Weights",  "Edit2",      "Edit1",        "Edit6",     "Edit7",        "Edit4",
    "Edit3",    "LayoutMode", "RadioButton3", "CheckBox1", "ExportButton", "PreviewButton",
    "ToneMode", "Brightness", "Contrast",     "Gamma",     "Threshold",    "GenerateUnicode",
    "FitInk",   "Button1",    "Button6",      "Button5"};

TEST_F(KeyboardTest, TabWalksTheWindowFromTheTopLeftToTheBottomRight) {
  // The window opens with the focus on its first control.
  ASSERT_NE(Focus(), nullptr);
  EXPECT_EQ(Focus()->objectName().toStdString(), kTabOrder.front());

  auto walk = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kTabOrder.size(); ++i) {
      Press(key, modifiers);
      names.push_back(Focus() ? Focus()->objectName().toStdString() : "(none)");
    }
    return names;
  };
  // From the last control around to the first, and on to the last again.
  test::Widget<QPushButton>(form, "Button5")->setFocus();
  EXPECT_EQ(walk(Qt::Key_Tab, Qt::NoModifier), kTabOrder);
  // Shift+Tab walks back the same way, from the first around to the last.
  std::vector<std::string> back(kTabOrder.rbegin(), kTabOrder.rend());
  test::Widget<QPushButton>(form, "Button2")->setFocus();
  EXPECT_EQ(walk(Qt::Key_Backtab, Qt::ShiftModifier), back);
}

TEST_F(KeyboardTest, EachShortcutPressesItsButtonWhereverTheFocusIs) {
  struct Case {
    QKeyCombination key;
    const char* button;
    const char* tip;
  };
  const Case cases[] = {
      {Qt::CTRL | Qt::Key_O, "Button2", "Load a picture (Ctrl+O)"},
      {Qt::CTRL | Qt::Key_T, "Button3", "Load a text (Ctrl+T)"},
      {Qt::CTRL | Qt::Key_E, "ExportButton", "Export the mosaic as HTML, SVG, PDF or PNG (Ctrl+E)"},
      {Qt::CTRL | Qt::Key_G, "Button1", "Write output.htm and open it in the browser (Ctrl+G, F5)"},
      {QKeyCombination(Qt::Key_F5), "Button1",
       "Write output.htm and open it in the browser (Ctrl+G, F5)"},
      {Qt::CTRL | Qt::Key_P, "PreviewButton", "Show the mosaic in the preview window (Ctrl+P)"},
  };
  // The focus in a number box, the text box (both of which have keys of
  // their own), a button, a list box and the weights' box that is typed in.
  const char* const focused[] = {"Edit1", "Memo1", "Button4", "ToneMode", "Weights"};
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  std::vector<QPushButton*> buttons;
  for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6",
                           "ExportButton", "PreviewButton"}) {
    buttons.push_back(test::Widget<QPushButton>(form, name));
    spies.push_back(std::make_unique<QSignalSpy>(buttons.back(), &QPushButton::clicked));
  }
  auto clicked = [&] {
    std::vector<std::string> which;
    for (std::size_t i = 0; i < spies.size(); ++i) {
      for (qsizetype n = 0; n < spies[i]->size(); ++n)
        which.push_back(buttons[i]->objectName().toStdString());
      spies[i]->clear();
    }
    return which;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    EXPECT_EQ(test::Widget<QPushButton>(form, c.button)->toolTip().toStdString(), c.tip);
    for (const char* name : focused) {
      SCOPED_TRACE(name);
      form.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
      QWidget* focus = test::Widget<QWidget>(form, name);
      focus->setFocus();
      // The window is active again once the preview has gone.
      ASSERT_TRUE(QTest::qWaitFor([&] { return Focus() == focus; }));
      const std::size_t opened = opener.requests.size();
      const QString memo = test::Widget<QPlainTextEdit>(form, "Memo1")->toPlainText();
      const QString edit = test::Widget<QLineEdit>(form, "Edit1")->text();
      Press(c.key.key(), c.key.keyboardModifiers());
      // The button was pressed once, and its handler ran: the dialog asked,
      // the document written and opened, the preview shown.
      EXPECT_EQ(clicked(), std::vector<std::string>{c.button});
      const std::string button = c.button;
      if (button == "Button1") {
        EXPECT_EQ(opener.requests.size(), opened + 1);
      }
      if (button == "PreviewButton") {
        ASSERT_NE(form.Preview(), nullptr);
        EXPECT_TRUE(form.Preview()->isVisible());
        form.Preview()->hide();
      }
      // The key did nothing else in the box that had the focus.
      EXPECT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->toPlainText(), memo);
      EXPECT_EQ(test::Widget<QLineEdit>(form, "Edit1")->text(), edit);
    }
  }
  // The dialogs were asked as often as their keys were pressed.
  EXPECT_EQ(dialogs.export_requests.size(), std::size(focused));

  // Without Ctrl, the letters are typed.
  test::Widget<QLineEdit>(form, "Edit1")->setFocus();
  Press(Qt::Key_O);
  EXPECT_EQ(clicked(), std::vector<std::string>{});
  EXPECT_EQ(test::Widget<QLineEdit>(form, "Edit1")->text(), "3o");
}

}  // namespace
}  // namespace gq
