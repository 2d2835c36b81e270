// SPDX-License-Identifier: MIT
// The program's main block: the application object, the main window, the
// about dialog, the event loop.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/RandomGenerator.h"
#include "platform/ShellOpen.h"
#include "ui/Glyphquilt.h"
#include "ui/WindowDialogs.h"
#include "ui/_Config.h"
#include "ui/qt/Application.h"
#include "ui/qt/MessageReports.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("org.glyphquilt.Glyphquilt"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/glyphquilt.png")));
  // For the start-up benchmark: report when the window has been drawn, and
  // end at once.
  const bool bench = argc > 1 && std::strcmp(argv[1], "--bench-startup") == 0;

  gq::DialogReports reports;
  const gq::Application application(reports);
  gq::StandardDialogs dialogs;
  gq::RandomGenerator random;  // the program's one generator, from 0

  gq::TForm1 form(application, gq::DefaultShellOpener(), random, dialogs);
  form.show();
  // The window is drawn before the hidden about dialog is built.
  QCoreApplication::processEvents();
  if (bench) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("drawn %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
  }

  gq::TConfig config(gq::DefaultShellOpener(), &form);  // the about dialog, hidden
  form.SetConfig(&config);

  if (bench) QTimer::singleShot(0, &qt, &QCoreApplication::quit);
  return qt.exec();
}
