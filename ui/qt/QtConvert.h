// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>
#include <string>
#include <string_view>

#include "pictures/Bitmap.h"

namespace gq {

// Bridges between Qt's Unicode strings and the program's Windows-1252 bytes.
// Line breaks: the program's CR LF is Qt's "\n".
QString FromCp1252(std::string_view bytes);
QString TextFromCp1252(std::string_view text);  // CR LF -> "\n"
std::string ToCp1252(const QString& text);      // '?' for what the code page lacks

// A file name for the system calls, in the local 8-bit file-name encoding.
std::string LocalFileName(const QString& path);

// The picture as shown: RGB888, or a null image for an empty bitmap. With a
// limit, a picture wider or higher than it is sampled down (nearest pixel)
// to at most the limit in each direction, for a box that stretches it anyway.
QImage ToQImage(const Bitmap& bitmap, QSize limit = QSize());

}  // namespace gq
