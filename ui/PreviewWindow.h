// SPDX-License-Identifier: MIT
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMargins>
#include <QPointF>
#include <QPushButton>
#include <QRect>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/ToneLimits.h"
#include "ui/PreviewRender.h"

namespace gq {

inline constexpr const char* kPreviewCaption = "Glyphquilt Preview";
// A drawing that takes longer than this shows that the preview is at work.
inline constexpr int kPreviewBusyAfter = 333;  // ms

// Where the preview window's frame goes beside the main window's frame,
// inside the screen's room: on the main window's right where the room
// there holds the least size, else on its left, else over the main window's
// right edge; as wide as wanted where the room beside allows, and never past
// the room. wanted and least are the window's sizes without its frame,
// whose margins are given.
QRect PlacePreviewWindow(const QRect& main_frame, const QRect& room, const QSize& wanted,
                         const QSize& least, const QMargins& margins);

// Draws previews on a thread of its own, one at a time: a newer job stops
// the one being drawn and takes the place of one waiting; done is called on
// that thread with each result drawn to its end.
class PreviewWorker {
 public:
  explicit PreviewWorker(std::function<void(PreviewResult)> done);
  ~PreviewWorker();
  PreviewWorker(const PreviewWorker&) = delete;
  PreviewWorker& operator=(const PreviewWorker&) = delete;

  // Takes the job, its generation the newest.
  void Submit(PreviewJob job);

 private:
  void Loop();

  std::function<void(PreviewResult)> done_;
  std::atomic<std::uint64_t> newest_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<PreviewJob> waiting_;
  bool stop_ = false;
  // Declared before the thread, so that it outlives every drawing; the
  // images shown keep their own buffers.
  std::shared_ptr<PixelStore> pixels_;
  KeptInkMeter meters_;  // the drawings', on the worker's thread
  std::thread thread_;
};

// The mosaic's image fitted to the widget, or zoomed and panned.
class PreviewView : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewView(QWidget* parent = nullptr);
  void SetImage(QImage image);
  void SetMessage(const QString& message);
  // A drawing under way: the image shown is dimmed and says so.
  void SetBusy(bool busy);
  bool Busy() const { return busy_; }
  const QImage& Image() const { return image_; }
  const QString& Message() const { return message_; }
  // Pixels of the screen per pixel of the image.
  double Scale() const;
  bool Fitted() const { return !zoom_; }
  // Where the image is shown, in the view's pixels.
  QRectF ImageRect() const;

 public slots:
  void ZoomIn() { ZoomBy(1.25); }
  void ZoomOut() { ZoomBy(0.8); }
  void ZoomActual();
  void ZoomFit();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double FitScale() const;
  void ZoomBy(double factor);
  QPointF Origin() const;
  // The image reduced to the device pixels it covers at the scale, each the
  // mean of the image's pixels under it.
  const QImage& Reduced(const QSize& size);

  QImage image_;
  QImage reduced_;
  QString message_;
  bool busy_ = false;
  std::optional<double> zoom_;  // none: fitted
  QPointF pan_;                 // of the image's centre from the view's, in screen pixels
  QPointF drag_from_;
};

// The preview window: the mosaic, its zoom buttons, the status line.
class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewWindow(QWidget* parent = nullptr);
  ~PreviewWindow() override;

  // Draws the job, off this thread, in place of any drawn before.
  void Show(PreviewJob job);
  PreviewView& View() { return *view_; }
  // The tone stage's controls and "Export...", for the main window to tie
  // to its own.
  QComboBox& ToneMode() { return *tone_mode_; }
  // A number's slider, in steps of its last decimal (the gamma's in
  // tenths), one step below its range for off (the threshold's -1).
  QSlider& Slider(ToneNumber number) { return *sliders_[static_cast<std::size_t>(number)]; }
  // The weights and the fitting of the ink, below the sliders.
  QComboBox& Weights() { return *weights_; }
  QCheckBox& FitInk() { return *fit_ink_; }
  QPushButton& ExportButton() { return *export_; }
  QString Status() const { return status_->text(); }
  // The generation of the result shown; 0 before the first.
  std::uint64_t ShownGeneration() const { return shown_; }
  std::uint64_t NewestGeneration() const { return generation_; }

 signals:
  void shown(quint64 generation);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Take(PreviewResult result);

  PreviewView* view_;
  QLabel* status_;
  QComboBox* tone_mode_;
  std::array<QSlider*, kToneNumberCount> sliders_;  // in the order of kToneLimits
  QComboBox* weights_;
  QCheckBox* fit_ink_;
  QPushButton* export_;
  std::uint64_t generation_ = 0;
  std::uint64_t shown_ = 0;
  QTimer busy_;
  std::unique_ptr<PreviewWorker> worker_;
};

}  // namespace gq
