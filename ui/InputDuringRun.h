// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

#include "engine/Progress.h"

namespace gq {

// Input made while a run blocks the window. The window system keeps it
// queued, and it would reach the window once the run is over: a click on
// "Generate Glyphquilt!" would start a second run. While an InputDuringRun
// lives, every click, key, wheel turn or touch that reaches the application
// is dropped; when it ends, the input still queued is taken in and dropped
// as well.
//
// A run that lasts disables the controls it is given, and draws them so at
// once (the event loop does not run to draw them): at its first step of
// progress after kDisableAfter, or when it asks the user something. A short
// run leaves them as they are rather than flicker. They are enabled again
// only once the queued input is dropped, and the focus goes back where it
// was.
class InputDuringRun : public QObject, public ProgressSink {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kDisableAfter = std::chrono::milliseconds(150);

  // Passes the run's progress on to `progress`.
  InputDuringRun(std::vector<QWidget*> controls, ProgressSink& progress,
                 std::function<Clock::time_point()> now = Clock::now);
  ~InputDuringRun() override;
  InputDuringRun(const InputDuringRun&) = delete;
  InputDuringRun& operator=(const InputDuringRun&) = delete;

  // Asks the user something in the middle of the run: the input queued so
  // far is dropped first, then input reaches the question (the controls stay
  // disabled) until it is answered.
  bool Ask(const std::function<bool()>& question);

  // ProgressSink
  void SetMaximum(std::int32_t maximum) override;
  void SetPosition(std::int32_t position) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Takes in the queued input, dropping it.
  void DropQueued();
  void DisableIfLasting();
  void Disable();

  ProgressSink& progress_;
  std::function<Clock::time_point()> now_;
  Clock::time_point start_;
  int dropped_ = 0;
  std::vector<QPointer<QWidget>> controls_;
  bool disabled_ = false;
  std::vector<QPointer<QWidget>> enable_after_;
  QPointer<QWidget> focus_;
};

}  // namespace gq
