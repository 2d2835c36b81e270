// SPDX-License-Identifier: MIT
#include "ui/OpenPictureDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

#include "pictures/Picture.h"
#include "ui/qt/QtConvert.h"

namespace gq {

namespace {
// A file-open dialog for pictures with a square preview pane beside the file list. Its filters
// list every extension that GraphicKinds reports as readable. Each time the highlighted file
// changes, ShowPreview asks PreviewImage for a copy fitted to the pane. PreviewImage returns a
// null image for anything that is not a readable, non-empty picture, and the pane is then cleared.
constexpr int kPreviewSize = 160;
}

// Each readable extension becomes "*." plus the extension, and the patterns are joined with spaces
// inside one filter.
QString AllPicturesFilter() {
  QStringList patterns;
  for (const std::string& ext : GraphicKinds::Instance().ReadExtensions())
    patterns << QStringLiteral("*.") + QString::fromStdString(ext);
  return QStringLiteral("Alle Bilder (%1)").arg(patterns.join(u' '));
}

QString PictureFilter() { return QStringLiteral("Bitmaps (*.bmp);;") + AllPicturesFilter(); }

void ConfigureOpenDialog(QFileDialog& dialog, const QString& filter) {
  // The Qt dialog, rather than the native one, has a layout() to which the preview pane can be
  // added.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  dialog.setDirectory(QDir::currentPath());
}

OpenPictureDialog::OpenPictureDialog(QWidget* parent) : QFileDialog(parent) {
  setObjectName(QStringLiteral("OpenPictureDialog1"));
  ConfigureOpenDialog(*this, PictureFilter());
  // Opened on every picture the program reads, so that a folder of photos
  // does not look empty.
  selectNameFilter(AllPicturesFilter());

  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("Preview"));
  preview_->setFixedSize(kPreviewSize, kPreviewSize);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::StyledPanel);
  // The pane takes a new column to the right of the others, spanning all rows. If the layout is
  // not a grid, the label is never placed.
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(preview_, 0, grid->columnCount(), grid->rowCount(), 1);
  connect(this, &QFileDialog::currentChanged, this, &OpenPictureDialog::ShowPreview);
}

void OpenPictureDialog::ShowPreview(const QString& path) {
  // The target is the label's contents rect, which is 160 by 160 less the frame.
  const QImage image = PreviewImage(path, preview_->contentsRect().size());
  if (image.isNull()) {
    preview_->clear();
    return;
  }
  preview_->setPixmap(QPixmap::fromImage(image));
}

QImage PreviewImage(const QString& path, QSize size) {
  if (!QFileInfo(path).isFile()) return {};
  try {
    Picture picture;
    picture.LoadFromFile(LocalFileName(path));
    const Bitmap& bitmap = *picture.GetGraphic().Display();
    if (bitmap.Empty()) return {};
    // A 400x200 bitmap in a 160x160 pane gives 160x80. For 1000x1, scaling gives 160x0, and
    // expandedTo raises it to 160x1.
    const QSize fitted =
        QSize(bitmap.Width(), bitmap.Height()).scaled(size, Qt::KeepAspectRatio).expandedTo({1, 1});
    const QImage image = ToQImage(bitmap, fitted);
    // A picture smaller than the pane is enlarged to fill it.
    return image.size() == fitted ? image : image.scaled(fitted);
  } catch (...) {
    // A file that does not read as a picture simply shows nothing.
    return {};
  }
}

}  // namespace gq
