// SPDX-License-Identifier: MIT
#include "ui/qt/QtConvert.h"

#include <QFile>
#include <algorithm>
#include <vector>

#include "platform/CodePage.h"

namespace gq {

QString FromCp1252(std::string_view bytes) {
  const std::string utf8 = Cp1252ToUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Only CR LF pairs become "\n"; a lone CR stays as it is.
QString TextFromCp1252(std::string_view text) {
  QString s = FromCp1252(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

// Qt's text goes out as UTF-8, and Utf8ToCp1252 maps that to the code page.
std::string ToCp1252(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::string LocalFileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

QImage ToQImage(const Bitmap& bitmap, QSize limit) {
  if (bitmap.Empty()) return {};
  const std::int64_t w = bitmap.Width(), h = bitmap.Height();
  std::int64_t tw = w, th = h;
  // An invalid or empty limit, such as the default QSize(), keeps the full size.
  if (limit.isValid() && !limit.isEmpty()) {
    tw = std::min<std::int64_t>(w, limit.width());
    th = std::min<std::int64_t>(h, limit.height());
  }
  QImage image(static_cast<int>(tw), static_cast<int>(th), QImage::Format_RGB888);
  if (image.isNull()) return {};
  // At full size each bitmap row is written straight into the scan line of the same index.
  if (tw == w && th == h) {
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) bitmap.RgbRow(y, image.scanLine(y));
    return image;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(3 * w));
  for (std::int64_t ty = 0; ty < th; ++ty) {
    // Takes the source row under the centre of target row ty: with h = 10 and th = 4, ty = 1 gives
    // 3 * 10 / 8 = 3.
    bitmap.RgbRow(static_cast<std::int32_t>((2 * ty + 1) * h / (2 * th)), row.data());
    std::uint8_t* out = image.scanLine(static_cast<int>(ty));
    for (std::int64_t tx = 0; tx < tw; ++tx) {
      // The same centre rule across the row: with w = 10 and tw = 3, tx = 2 gives 5 * 10 / 6 = 8,
      // so bytes 24 to 26.
      const std::uint8_t* px = row.data() + 3 * ((2 * tx + 1) * w / (2 * tw));
      out[3 * tx] = px[0];
      out[3 * tx + 1] = px[1];
      out[3 * tx + 2] = px[2];
    }
  }
  return image;
}

}  // namespace gq
