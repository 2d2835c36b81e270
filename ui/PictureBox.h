// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QWidget>

namespace gq {

// The picture box: shows its picture stretched to its whole size,
// proportions not kept, and reports a double-click.
class PictureBox : public QWidget {
  Q_OBJECT

 public:
  explicit PictureBox(QWidget* parent = nullptr);
  void SetImage(QImage image);
  const QImage& Image() const { return image_; }

 signals:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QImage image_;
  QImage shown_;  // image_ stretched to the box, in the painter's own format
};

}  // namespace gq
