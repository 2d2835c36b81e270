// SPDX-License-Identifier: MIT
#include "ui/InputDuringRun.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>

namespace gq {

namespace {

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::NativeGesture:
      return true;
    default:
      return false;
  }
}

// Input passes from the window system to the widgets in stages (the
// platform's reader, its queue, the posted events), each a pass of the event
// loop: passes until one finds no more input, at most this many while the
// user goes on typing.
constexpr int kMaxPasses = 16;

}  // namespace

InputDuringRun::InputDuringRun(std::vector<QWidget*> controls, ProgressSink& progress,
                               std::function<Clock::time_point()> now)
    : progress_(progress),
      now_(std::move(now)),
      start_(now_()),
      controls_(controls.begin(), controls.end()),
      focus_(QApplication::focusWidget()) {
  QCoreApplication::instance()->installEventFilter(this);
}

InputDuringRun::~InputDuringRun() {
  DropQueued();
  QCoreApplication::instance()->removeEventFilter(this);
  if (!disabled_) return;
  for (const QPointer<QWidget>& control : enable_after_) {
    if (control) control->setEnabled(true);
  }
  if (focus_ && focus_->isEnabled() && focus_->isVisible()) focus_->setFocus(Qt::OtherFocusReason);
}

void InputDuringRun::SetMaximum(std::int32_t maximum) {
  progress_.SetMaximum(maximum);
  DisableIfLasting();
}

void InputDuringRun::SetPosition(std::int32_t position) {
  progress_.SetPosition(position);
  DisableIfLasting();
}

void InputDuringRun::DisableIfLasting() {
  if (!disabled_ && now_() - start_ >= kDisableAfter) Disable();
}

void InputDuringRun::Disable() {
  disabled_ = true;
  std::vector<QWidget*> windows;
  for (const QPointer<QWidget>& control : controls_) {
    // Those disabled already stay so after the run.
    if (!control || !control->isEnabled()) continue;
    control->setEnabled(false);
    enable_after_.push_back(control);
    QWidget* window = control->window();
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) {
      windows.push_back(window);
    }
  }
  for (QWidget* window : windows) {
    if (window->isVisible()) window->repaint();
  }
}

void InputDuringRun::DropQueued() {
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const int before = dropped_;
    QCoreApplication::processEvents();
    if (pass > 0 && dropped_ == before) break;
  }
}

bool InputDuringRun::Ask(const std::function<bool()>& question) {
  if (!disabled_) Disable();
  DropQueued();
  QCoreApplication::instance()->removeEventFilter(this);
  bool answer = false;
  try {
    answer = question();
  } catch (...) {
    QCoreApplication::instance()->installEventFilter(this);
    throw;
  }
  QCoreApplication::instance()->installEventFilter(this);
  return answer;
}

bool InputDuringRun::eventFilter(QObject*, QEvent* event) {
  if (!IsInput(event->type())) return false;
  // Accepted, a key is taken by its widget instead of firing a shortcut; the
  // key itself is dropped next.
  if (event->type() == QEvent::ShortcutOverride) event->accept();
  ++dropped_;
  return true;
}

}  // namespace gq
