// SPDX-License-Identifier: MIT
#include "ui/WindowGeometry.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace gq {

void WindowGeometry::Shown() {
  if (shown_once_) return;
  shown_once_ = true;
  // Under some window managers the window is first exposed in its frame,
  // and no move, resize or activation follows.
  if (QWindow* window = window_.windowHandle()) window->installEventFilter(this);
  Center();
}

void WindowGeometry::Handled(const QEvent& event) {
  switch (event.type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
      FitIfDue();
      break;
    default:
      break;
  }
}

bool WindowGeometry::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == window_.windowHandle()) FitIfDue();
  return QObject::eventFilter(watched, event);
}

// The frame as the window system has it now. QWidget::frameGeometry() keeps
// the first frame it reads, which under some window managers is none.
QMargins WindowGeometry::Frame() const {
  const QWindow* window = window_.windowHandle();
  return window ? window->frameMargins() : QMargins();
}

void WindowGeometry::Center() {
  const QScreen* where = window_.screen();
  if (!where) return;
  const QMargins frame = Frame();
  QRect outer = window_.rect().marginsAdded(frame);
  outer.moveCenter(where->availableGeometry().center());
  window_.setGeometry(outer.marginsRemoved(frame));
}

void WindowGeometry::FitIfDue() {
  if (!outer_fitted_ && window_.isVisible()) FitOuterSize();
}

void WindowGeometry::FitOuterSize() {
  const QMargins frame = Frame();
  if (frame.isNull()) return;
  outer_fitted_ = true;
  window_.resize(outer_.width() - frame.left() - frame.right(),
                 outer_.height() - frame.top() - frame.bottom());
  Center();
}

}  // namespace gq
