// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

namespace gq {

// Input made while a run blocks the window. The window system keeps it
// queued, and it would reach the window once the run is over: a click on
// "Generate Glyphquilt!" would start a second run. While an InputDuringRun
// lives, every click, key, wheel turn or touch that reaches the application
// is dropped; when it ends, the input still queued is taken in and dropped
// as well.
class InputDuringRun : public QObject {
 public:
  InputDuringRun();
  ~InputDuringRun() override;
  InputDuringRun(const InputDuringRun&) = delete;
  InputDuringRun& operator=(const InputDuringRun&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int dropped_ = 0;
};

}  // namespace gq
