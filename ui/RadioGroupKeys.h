// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <vector>

class QRadioButton;

namespace gq {

// The keyboard in a group of radio buttons, as the desktop the window comes
// from has it: only the checked button is a tab stop, so that Tab enters the
// group at the choice in force and the next Tab leaves it; the arrow keys
// move to the previous or the next button of the group, around at the ends,
// and check it.
class RadioGroupKeys : public QObject {
 public:
  // The buttons in the order the arrow keys go through them; they must
  // outlive this object.
  explicit RadioGroupKeys(std::vector<QRadioButton*> buttons, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void KeepTabStopOnChecked();
  void Step(QRadioButton* from, int step);

  std::vector<QRadioButton*> buttons_;
};

}  // namespace gq
