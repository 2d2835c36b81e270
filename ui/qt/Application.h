// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "glyphquilt/Version.h"
#include "ui/qt/MessageReports.h"

namespace gq {

// The caption of the task-bar button and of every message box.
inline constexpr const char* kApplicationTitle = "Glyphquilt-Generator " GLYPHQUILT_VERSION;

// The application object: the title and the reports, and the one place where
// the handlers of the windows run, so that no failure crosses Qt's event loop.
class Application {
 public:
  explicit Application(MessageReports& reports) : reports_(reports) {}

  QString Title() const { return QString::fromUtf8(kApplicationTitle); }
  MessageReports& Reports() const { return reports_; }

  // Runs one handler. A failure ends it and reaches the error report; the
  // program then goes on as before.
  void Run(const std::function<void()>& handler) const noexcept;

  // The default error report for a message (UTF-8, without the period).
  void ReportError(const std::string& message) const noexcept;

 private:
  MessageReports& reports_;
};

}  // namespace gq
