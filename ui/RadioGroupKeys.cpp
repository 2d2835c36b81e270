// SPDX-License-Identifier: MIT
#include "ui/RadioGroupKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <algorithm>

namespace gq {

RadioGroupKeys::RadioGroupKeys(std::vector<QRadioButton*> buttons, QObject* parent)
    : QObject(parent), buttons_(std::move(buttons)) {
  for (QRadioButton* button : buttons_) {
    button->installEventFilter(this);
    connect(button, &QAbstractButton::toggled, this, &RadioGroupKeys::KeepTabStopOnChecked);
  }
  KeepTabStopOnChecked();
}

void RadioGroupKeys::KeepTabStopOnChecked() {
  const bool any_checked =
      std::any_of(buttons_.begin(), buttons_.end(), [](auto* b) { return b->isChecked(); });
  for (QRadioButton* button : buttons_) {
    // With none checked, the group is entered at its first button.
    const bool stop = any_checked ? button->isChecked() : button == buttons_.front();
    const int policy = button->focusPolicy();
    button->setFocusPolicy(
        static_cast<Qt::FocusPolicy>(stop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
  }
}

bool RadioGroupKeys::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QRadioButton*>(watched);
  if (!button) return false;
  if (event->type() == QEvent::FocusOut) {
    // Qt hands the tab stop to whichever button of a group takes the focus,
    // a button pressed but not released included; it goes back to the
    // checked one when the focus leaves.
    KeepTabStopOnChecked();
  } else if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Left:
        Step(button, -1);
        return true;
      case Qt::Key_Down:
      case Qt::Key_Right:
        Step(button, 1);
        return true;
      default:
        break;
    }
  }
  return false;
}

void RadioGroupKeys::Step(QRadioButton* from, int step) {
  const int count = static_cast<int>(buttons_.size());
  const int at =
      static_cast<int>(std::find(buttons_.begin(), buttons_.end(), from) - buttons_.begin());
  for (int k = 1; k < count; ++k) {
    QRadioButton* next =
        buttons_[static_cast<std::size_t>(((at + step * k) % count + count) % count)];
    if (!next->isEnabled() || !next->isVisible()) continue;
    next->click();
    next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return;
  }
}

}  // namespace gq
