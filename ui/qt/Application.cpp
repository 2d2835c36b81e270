// SPDX-License-Identifier: MIT
#include "ui/qt/Application.h"

#include <new>

#include "platform/Exceptions.h"

namespace gq {

void Application::Run(const std::function<void()>& handler) const noexcept {
  try {
    handler();
  } catch (const Exception& e) {
    ReportError(e.Message());
  } catch (const std::bad_alloc&) {
    ReportError(msg::kOutOfMemory);
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

void Application::ReportError(const std::string& message) const noexcept {
  try {
    reports_.ShowError(QString::fromStdString(ReportText(message)));
  } catch (...) {
    // Nothing is left to tell the user with; the program goes on.
  }
}

}  // namespace gq
