// SPDX-License-Identifier: MIT
#include "ui/FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace gq {

namespace {

// The first local file a drag carries; empty when it carries none.
QString FirstLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

}  // namespace

void FileDrops::Watch(QWidget& window) {
  window.setAcceptDrops(true);
  window.installEventFilter(this);
  for (QWidget* widget : window.findChildren<QWidget*>()) widget->installEventFilter(this);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (FirstLocalFile(drag->mimeData()).isEmpty()) return false;
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString path = FirstLocalFile(drop->mimeData());
      if (path.isEmpty()) return false;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // Loaded once the drop is over: the file's questions and messages
      // would otherwise hold the program the file came from until answered.
      QMetaObject::invokeMethod(
          this, [this, path, target = QPointer<QObject>(watched)] { handler_(path, target); },
          Qt::QueuedConnection);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace gq
