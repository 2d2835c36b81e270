// SPDX-License-Identifier: MIT
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <vector>

class QAbstractButton;
class QWidget;

namespace gq {

// The keys of a window's main actions. Each presses its button wherever the
// focus is in the window, before a box's own use of the key (on X11 a line
// edit takes Ctrl+E to the end of its line), and is named at the end of
// the button's tooltip.
class WindowShortcuts : public QObject {
 public:
  // The window's widgets must be made: the keys are taken from each of them.
  explicit WindowShortcuts(QWidget& window);

  // The keys press the button as a click does, not while it is disabled.
  // Its tooltip becomes its own text, or else the description, followed by
  // the keys: "Load a picture (Ctrl+O)".
  void Add(QAbstractButton& button, const QString& description,
           const std::vector<QKeySequence>& keys);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  std::vector<QKeySequence> keys_;
};

}  // namespace gq
