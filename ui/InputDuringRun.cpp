// SPDX-License-Identifier: MIT
#include "ui/InputDuringRun.h"

#include <QCoreApplication>
#include <QEvent>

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

InputDuringRun::InputDuringRun() { QCoreApplication::instance()->installEventFilter(this); }

InputDuringRun::~InputDuringRun() {
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const int before = dropped_;
    QCoreApplication::processEvents();
    if (pass > 0 && dropped_ == before) break;
  }
  QCoreApplication::instance()->removeEventFilter(this);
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
