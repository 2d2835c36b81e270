// SPDX-License-Identifier: MIT
// Grabs a window of the X display into a PNG file and tells its size, the
// share of its white pixels, that of its dark ones and a digest of its pixels:
//   window_grab WINDOW-ID FILE.png [X Y WIDTH HEIGHT]
// with the part of the window to grab, all of it without.
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 7) {
    std::fprintf(stderr, "usage: window_grab WINDOW-ID FILE.png [X Y WIDTH HEIGHT]\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const WId window = static_cast<WId>(std::strtoull(argv[1], nullptr, 0));
  const QImage image =
      QGuiApplication::primaryScreen()
          ->grabWindow(window, argc == 7 ? std::atoi(argv[3]) : 0,
                       argc == 7 ? std::atoi(argv[4]) : 0, argc == 7 ? std::atoi(argv[5]) : -1,
                       argc == 7 ? std::atoi(argv[6]) : -1)
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "window_grab: no picture of window %s\n", argv[1]);
    return 1;
  }
  long long dark = 0, white = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      dark += qGray(row[x]) < 128;
      white += qGray(row[x]) == 255;
    }
  }
  const QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Md5);
  const double pixels = static_cast<double>(image.width()) * image.height();
  std::printf("%d %d %.4f %.4f %s\n", image.width(), image.height(),
              static_cast<double>(white) / pixels, static_cast<double>(dark) / pixels,
              digest.toHex().constData());
  return 0;
}
