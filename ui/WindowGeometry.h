// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QObject>
#include <QSize>

class QEvent;
class QWidget;

namespace gq {

// Keeps a top-level window at its outer size, frame included, centred on its
// screen. A window manager adds its frame around the client area; the outer
// size is what the window must keep, so the client gives up the frame's
// share once the frame is known. Without a window manager there is no
// frame, and the client area is the whole outer size.
//
// The window passes on its show event and its other events, each after
// QWidget has handled it.
class WindowGeometry : public QObject {
 public:
  WindowGeometry(QWidget& window, QSize outer) : window_(window), outer_(outer) {}

  // The first show centres the window and watches its exposes.
  void Shown();
  // A move, resize, show or activation fits the outer size until it fits.
  void Handled(const QEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMargins Frame() const;
  void Center();
  void FitIfDue();
  void FitOuterSize();

  QWidget& window_;
  const QSize outer_;
  bool shown_once_ = false;
  bool outer_fitted_ = false;
};

}  // namespace gq
