// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

namespace gq {

// The two ways the program tells the user something: the default error
// report and the simple message dialog. Windows talk to this interface so
// that tests can capture what would be shown.
class MessageReports {
 public:
  virtual ~MessageReports() = default;
  // Shows the error report with this text (the period rule already applied).
  virtual void ShowError(const QString& text) = 0;
  // Shows the simple message dialog with this text, unchanged.
  virtual void ShowMessage(const QString& text) = 0;
};

// The real reports: modal message boxes.
class DialogReports : public MessageReports {
 public:
  void ShowError(const QString& text) override;
  void ShowMessage(const QString& text) override;
};

// The error report's box: error icon, one "OK", the application's title as
// caption, owned by the given window.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& text);

// The simple message dialog: no icon, the title as caption, one "OK" that
// answers Enter and Esc, centred on the screen.
std::unique_ptr<QMessageBox> MakeMessageDialog(const QString& text);

}  // namespace gq
