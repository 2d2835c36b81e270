// SPDX-License-Identifier: MIT
// The program's main block: the application object, the main window, the
// event loop.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstring>

#include "engine/RandomGenerator.h"
#include "platform/ShellOpen.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageReports.h"
#include "ui/Glyphquilt.h"
#include "ui/WindowDialogs.h"
#include "ui/_Config.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("org.glyphquilt.Glyphquilt"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/glyphquilt.png")));

  gq::DialogReports reports;
  const gq::Application application(reports);
  gq::StandardDialogs dialogs;
  gq::RandomGenerator random;  // the program's one generator, from 0

  gq::TForm1 form(application, gq::DefaultShellOpener(), random, dialogs);
  gq::TConfig config(gq::DefaultShellOpener(), &form);  // the about dialog, hidden
  form.SetConfig(&config);
  form.show();

  // For the start-up benchmark: end as soon as the window has been drawn.
  if (argc > 1 && std::strcmp(argv[1], "--bench-startup") == 0) {
    QCoreApplication::processEvents();
    QTimer::singleShot(0, &qt, &QCoreApplication::quit);
  }
  return qt.exec();
}
