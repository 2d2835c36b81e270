// SPDX-License-Identifier: MIT
#include "ui/WindowShortcuts.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QShortcut>
#include <QStringList>
#include <QWidget>
#include <algorithm>

namespace gq {

WindowShortcuts::WindowShortcuts(QWidget& window) : QObject(&window), window_(window) {
  // Only widgets that exist at this point get the filter; a widget made later sees the key first
  // and may keep it.
  for (QWidget* widget : window.findChildren<QWidget*>()) widget->installEventFilter(this);
}

void WindowShortcuts::Add(QAbstractButton& button, const QString& description,
                          const std::vector<QKeySequence>& keys) {
  QStringList names;
  for (const QKeySequence& key : keys) {
    auto* shortcut = new QShortcut(key, &window_);
    // QAbstractButton::click does nothing on a disabled button, so the key has no effect while the
    // button is disabled.
    connect(shortcut, &QShortcut::activated, &button, &QAbstractButton::click);
    keys_.push_back(key);
    names << key.toString(QKeySequence::NativeText);
  }
  const QString tip = button.toolTip().isEmpty() ? description : button.toolTip();
  // Several keys are joined with commas, as in "Load a picture (Ctrl+O, F3)".
  button.setToolTip(QStringLiteral("%1 (%2)").arg(tip, names.join(QStringLiteral(", "))));
}

bool WindowShortcuts::eventFilter(QObject*, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
  // Only registered keys are handled; any other override reaches the widget unchanged.
  if (std::find(keys_.begin(), keys_.end(), pressed) == keys_.end()) return false;
  // Not taken by the focused widget: the window's shortcut follows.
  event->ignore();
  // Returning true keeps the widget from seeing the override and claiming the key after all.
  return true;
}

}  // namespace gq
