// SPDX-License-Identifier: MIT
// The window driven by keys as a user presses them: through the window, to
// whichever control has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "UiSupport.h"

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
    // Edit4 comes before the group in the tab order, Button4 after it.
    test::Widget<QLineEdit>(form, "Edit4")->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), checked);
    Press(Qt::Key_Space);  // on the checked button: no change
    EXPECT_TRUE(checked->isChecked());
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), test::Widget<QPushButton>(form, "Button4"));
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), checked);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), test::Widget<QLineEdit>(form, "Edit4"));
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
  test::Widget<QLineEdit>(form, "Edit4")->setFocus();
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
  test::Widget<QLineEdit>(form, "Edit4")->setFocus();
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

}  // namespace
}  // namespace gq
