// SPDX-License-Identifier: MIT
#pragma once

#include <QFileDialog>

class QLabel;

namespace gq {

// Options shared by the window's file-open dialogs: Qt's own dialog (so it
// can hold a preview), the filters (separated by ";;"), the current
// directory, and any typed name accepted.
void ConfigureOpenDialog(QFileDialog& dialog, const QString& filter);

// The filters of the picture-open dialog: "Bitmaps (*.bmp)" first, then
// "Alle Bilder (...)" with every kind the registry reads.
QString PictureFilter();
// The second of them, on which the dialog opens.
QString AllPicturesFilter();

// The picture-open dialog with the filters above, opened on every picture,
// and a pane that previews
// the selected file as the picture box would show it.
class OpenPictureDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit OpenPictureDialog(QWidget* parent = nullptr);
  QLabel* Preview() const { return preview_; }

 private:
  void ShowPreview(const QString& path);

  QLabel* preview_;
};

// The picture of a file as the picture box would show it, fitted into the
// given size with its proportions kept, or a null image when the file cannot
// be read as a picture.
QImage PreviewImage(const QString& path, QSize size);

}  // namespace gq
