// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace gq {

// Input made while a run blocks the window. The window system keeps it
// queued, and it would reach the window once the run is over: a click on
// "Generate Glyphquilt!" would start a second run. While an InputDuringRun
// lives, the controls it is given are disabled, and drawn so at once (the
// event loop does not run to draw them), and every click, key, wheel turn
// or touch that reaches the application is dropped; when it ends, the input
// still queued is taken in and dropped as well, and only then are the
// controls enabled again, the focus back where it was.
class InputDuringRun : public QObject {
 public:
  explicit InputDuringRun(std::vector<QWidget*> controls = {});
  ~InputDuringRun() override;
  InputDuringRun(const InputDuringRun&) = delete;
  InputDuringRun& operator=(const InputDuringRun&) = delete;

  // Asks the user something in the middle of the run: the input queued so
  // far is dropped first, then input reaches the question (the controls stay
  // disabled) until it is answered.
  bool Ask(const std::function<bool()>& question);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Takes in the queued input, dropping it.
  void DropQueued();

  int dropped_ = 0;
  std::vector<QPointer<QWidget>> disabled_;
  QPointer<QWidget> focus_;
};

}  // namespace gq
