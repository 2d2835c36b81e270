// SPDX-License-Identifier: MIT
// The baseline of the start-up benchmark: a bare Qt window of the main
// window's size, shown and drawn, then the program ends.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare window"));
  window.resize(684, 658);
  window.show();
  QCoreApplication::processEvents();
  QTimer::singleShot(0, &qt, &QCoreApplication::quit);
  return qt.exec();
}
