// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace gq {

// Files dropped on a window: a drag that carries a local file is taken by
// whichever of the window's widgets it is over, before the widget's own
// handling (a text box would insert the file's address), and the first of
// its files is handed on with the widget it was dropped on, once the drop
// has ended. Other drags,
// such as a text dragged from one box to another, go on as before.
class FileDrops : public QObject {
 public:
  using Handler = std::function<void(const QString& path, const QObject* target)>;
  explicit FileDrops(Handler handler) : handler_(std::move(handler)) {}

  // Takes the files dropped anywhere on the window: on the widgets it holds
  // now, and on the window itself for the widgets that take no drops.
  void Watch(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Handler handler_;
};

}  // namespace gq
