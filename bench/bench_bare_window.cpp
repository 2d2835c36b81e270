// SPDX-License-Identifier: MIT
// The baseline of the start-up benchmark: a bare Qt window of the main
// window's size, shown and drawn; it reports when, and ends. With "--text"
// the window holds one line of text, so the start of the font system is
// paid as well.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare window"));
  window.resize(684, 658);
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
    (new QLabel(QStringLiteral("Generate Glyphquilt!"), &window))->move(8, 8);
  window.show();
  QCoreApplication::processEvents();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::printf("drawn %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
  std::fflush(stdout);
  QTimer::singleShot(0, &qt, &QCoreApplication::quit);
  return qt.exec();
}
