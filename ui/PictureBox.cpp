// SPDX-License-Identifier: MIT
#include "ui/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace gq {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::SetImage(QImage image) {
  image_ = std::move(image);
  shown_ = QImage();
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  // Stretched once per picture and size rather than at every paint.
  if (shown_.size() != size())
    shown_ = image_.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                 .convertToFormat(QImage::Format_RGB32);
  QPainter painter(this);
  painter.drawImage(0, 0, shown_);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit doubleClicked();
  QWidget::mouseDoubleClickEvent(event);
}

}  // namespace gq
