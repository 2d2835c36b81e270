// SPDX-License-Identifier: MIT
// The about dialog: tips pointing to programs that help, and the about text.
#pragma once

#include <QDialog>
#include <QLabel>
#include <functional>

#include "platform/ShellOpen.h"

class QFrame;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace gq {

// A picture or a text that reacts to a click of the left button: pressed and
// released over it.
class TClickLabel : public QLabel {
 public:
  explicit TClickLabel(QWidget* parent) : QLabel(parent) {}
  std::function<void()> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

class TConfig : public QDialog {
  Q_OBJECT

 public:
  TConfig(ShellOpener& opener, QWidget* parent = nullptr);

  QTabWidget* PageControl1;
  QWidget* t2;
  QLabel* Image2;
  TClickLabel* Image9;
  TClickLabel* Image5;
  TClickLabel* Image3;
  QWidget* t3;
  QFrame* AboutShape4;
  QTextEdit* Memo1;
  TClickLabel* StaticText2;
  TClickLabel* StaticText5;
  TClickLabel* Image10;
  QFrame* Panel1;
  QPushButton* Button9;

  void FormCreate();
  void Button9Click();
  void StaticText2Click();
  void StaticText5Click();
  void Image9Click();
  void Image5Click();
  void Image3Click();

  void setVisible(bool visible) override;
  // The dialog has no cancel and no close button: OK hides it, and so does
  // Escape, as it would press a cancel button.
  void reject() override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OpenPage(const char* address);
  void FillTipsPage(QWidget* page);
  void FillAboutPage(QWidget* page);
  void CreateButtonPanel();
  void FillAboutText();
  void PlaceLink(TClickLabel* link, int line, int height);

  ShellOpener& opener_;
};

}  // namespace gq
