// SPDX-License-Identifier: MIT
#include "ui/PreviewWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <string>

#include "ui/ToneInputs.h"

namespace gq {

// Example: main frame from x 100 to 899, room 0 to 1919, wanted width 600, least 300, margins 8
// left and right: wanted_width 616, least_width 316, right = 1919 − 899 − 8 = 1012, so the window
// is 616 wide at x = 907.
QRect PlacePreviewWindow(const QRect& main_frame, const QRect& room, const QSize& wanted,
                         const QSize& least, const QMargins& margins) {
  constexpr int kGap = 8;
  const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
  const int wanted_width = wanted.width() + frame.width();
  const int least_width = least.width() + frame.width();
  // The room beside the main window on either side.
  const int right = room.right() - main_frame.right() - kGap;
  const int left = main_frame.left() - room.left() - kGap;
  int width = 0;
  int x = 0;
  if (right >= least_width) {
    width = std::min(wanted_width, right);
    x = main_frame.right() + kGap;
  } else if (left >= least_width) {
    width = std::min(wanted_width, left);
    x = main_frame.left() - kGap - width;
  } else {
    // Neither side holds the least width: the wider side's room is taken, no less than the least
    // and no more than wanted, and the window goes against the room's right edge, over the main
    // window.
    width = std::max(least_width, std::min(wanted_width, std::max(right, left)));
    x = room.right() - width;
  }
  width = std::min(width, room.width());
  // QRect's right() is inclusive, hence the +1: the frame's last column may be the room's last one
  // but not past it.
  x = std::clamp(x, room.left(), room.right() + 1 - width);
  const int height = std::min(wanted.height() + frame.height(), room.height());
  // The top is level with the main window's, moved up where the height would pass the room's
  // bottom.
  const int y = std::clamp(main_frame.top(), room.top(), room.bottom() + 1 - height);
  return QRect(x, y, width, height);
}

PreviewWorker::PreviewWorker(std::function<void(PreviewResult)> done)
    : done_(std::move(done)), pixels_(MakePixelStore()), thread_([this] { Loop(); }) {}

PreviewWorker::~PreviewWorker() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    // Stops the drawing under way.
    newest_.fetch_add(1);
  }
  wake_.notify_one();
  thread_.join();
}

void PreviewWorker::Submit(PreviewJob job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Storing the generation first stops an older drawing at its next check; a job not yet picked
    // up is overwritten, never queued behind the new one.
    newest_.store(job.generation);
    waiting_ = std::move(job);
  }
  wake_.notify_one();
}

void PreviewWorker::Loop() {
  for (;;) {
    PreviewJob job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || waiting_; });
      if (stop_) return;
      // The job is moved out under the lock, so Submit can leave the next one while this one is
      // drawn.
      job = std::move(*waiting_);
      waiting_.reset();
    }
    // The product is taken in 64 bits; a picture of 2000 × 1000 = 2,000,000 cells is above
    // 1,000,000, so a 250,000-cell view is drawn and delivered first.
    if (job.message.empty() &&
        std::int64_t{job.picture.Width()} * job.picture.Height() > kReduceAbove) {
      PreviewJob reduced = job;
      reduced.picture = job.picture.Reduced(kReducedCells);
      // If a newer job came meanwhile, nothing is delivered and the whole drawing below stops at
      // its first check.
      std::optional<PreviewResult> first = RenderPreview(reduced, newest_, pixels_.get(), &meters_);
      if (first) {
        first->reduced = true;
        done_(std::move(*first));
      }
    }
    std::optional<PreviewResult> result = RenderPreview(job, newest_, pixels_.get(), &meters_);
    // done_ runs on the worker's thread; the window hands the result over to its own.
    if (result) done_(std::move(*result));
  }
}

PreviewView::PreviewView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PreviewView"));
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(200, 150);
  setAutoFillBackground(true);
  QPalette back = palette();
  back.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  setPalette(back);
}

// A new image drops the cached reduction and any message.
void PreviewView::SetImage(QImage image) {
  image_ = std::move(image);
  reduced_ = QImage();
  message_.clear();
  update();
}

void PreviewView::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  update();
}

const QImage& PreviewView::Reduced(const QSize& size) {
  // The reduction is cached by size alone; SetImage clears it when the picture changes.
  if (reduced_.size() != size) {
    // Qt's smooth reduction averages every pixel under a pixel of the
    // result; a reduction by sampling shows the glyphs' pattern instead of
    // their tone.
    reduced_ = image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return reduced_;
}

void PreviewView::SetMessage(const QString& message) {
  message_ = message;
  update();
}

double PreviewView::FitScale() const {
  if (image_.isNull()) return 1.0;
  // The smaller ratio fits the whole image: a 400 × 300 view and an 800 × 400 image give min(0.5,
  // 0.75) = 0.5.
  return std::min(static_cast<double>(width()) / image_.width(),
                  static_cast<double>(height()) / image_.height());
}

double PreviewView::Scale() const { return zoom_ ? *zoom_ : FitScale(); }

void PreviewView::ZoomBy(double factor) {
  const double scale = std::clamp(Scale() * factor, 0.01, 32.0);
  // The pan is scaled with the zoom so that the image point under the view's centre stays there.
  pan_ *= scale / Scale();
  zoom_ = scale;
  update();
}

void PreviewView::ZoomActual() {
  // Divided by the old scale and multiplied by the new 1.0, for the same reason as in ZoomBy.
  pan_ *= 1.0 / Scale();
  zoom_ = 1.0;
  update();
}

void PreviewView::ZoomFit() {
  zoom_.reset();
  // Fitting also centres the image again.
  pan_ = QPointF();
  update();
}

QPointF PreviewView::Origin() const {
  const double scale = Scale();
  // The image is centred in the view and then moved by the pan.
  return QPointF((width() - image_.width() * scale) / 2 + pan_.x(),
                 (height() - image_.height() * scale) / 2 + pan_.y());
}

QRectF PreviewView::ImageRect() const {
  const double scale = Scale();
  return QRectF(Origin(), QSizeF(image_.width() * scale, image_.height() * scale));
}

void PreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!image_.isNull()) {
    const double scale = Scale();
    const QRectF target = ImageRect();
    const double ratio = devicePixelRatioF();
    // Only an image shown smaller than the device's pixels is reduced; at scale 0.5 on a ratio of
    // 2 it is drawn as it is.
    if (scale * ratio < 1.0) {
      // Reduced once to the device pixels it covers, and drawn pixel for
      // pixel.
      const QRect device(
          QPoint(static_cast<int>(std::lround(target.left() * ratio)),
                 static_cast<int>(std::lround(target.top() * ratio))),
          QSize(std::max(1, static_cast<int>(std::lround(target.width() * ratio))),
                std::max(1, static_cast<int>(std::lround(target.height() * ratio)))));
      // The rectangle rounded in device pixels, at least one each way, is divided back by the
      // ratio so each reduced pixel lands on one device pixel.
      painter.drawImage(QRectF(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio),
                        Reduced(device.size()));
    } else {
      painter.drawImage(target, image_);
    }
    // The busy veil is drawn only over an image, over the whole view, with the caption padded 12
    // by 6 and centred.
    if (busy_) {
      painter.fillRect(rect(), QColor(0x80, 0x80, 0x80, 0x90));
      const QString caption = QStringLiteral("Drawing...");
      const QRect box = painter.fontMetrics().boundingRect(caption).adjusted(-12, -6, 12, 6);
      const QRect at(rect().center() - box.center(), box.size());
      painter.fillRect(at, QColor(0xFF, 0xFF, 0xE0));
      painter.setPen(Qt::black);
      painter.drawRect(at);
      painter.drawText(at, Qt::AlignCenter, caption);
    }
  }
  // SetMessage leaves the image in place, so the message box is drawn over the last image shown.
  if (!message_.isEmpty()) {
    const QRect box = rect().adjusted(20, 20, -20, -20);
    painter.fillRect(box, QColor(0xFF, 0xFF, 0xE0));
    painter.setPen(Qt::black);
    painter.drawRect(box);
    painter.drawText(box.adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap, message_);
  }
}

void PreviewView::wheelEvent(QWheelEvent* event) {
  // A wheel notch is 120 units and zooms by 1.25, back by 0.8; the smaller deltas of touchpads
  // give fractional powers.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps != 0) ZoomBy(std::pow(1.25, steps));
  event->accept();
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
  drag_from_ = event->position();
  setFocus();
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Dragging a fitted image first fixes the zoom at the fit scale, so the pan holds and the image
  // no longer refits to the view.
  if (!zoom_) zoom_ = FitScale();
  pan_ += event->position() - drag_from_;
  drag_from_ = event->position();
  update();
}

void PreviewView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomIn();
      break;
    case Qt::Key_Minus:
      ZoomOut();
      break;
    case Qt::Key_1:
      ZoomActual();
      break;
    case Qt::Key_0:
    case Qt::Key_F:
      ZoomFit();
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

namespace {

QPushButton* ZoomButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  // With Tab focus only, a click on a zoom button leaves the keyboard focus where it was, on the
  // view for its keys.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

// Named after its number: "PreviewGamma".
QSlider* ToneSlider(QWidget* parent, const ToneLimit& limit) {
  const ToneSliderSteps range = SliderOf(limit);
  auto* slider = new QSlider(Qt::Horizontal, parent);
  // Each number's slider gets its range and start from SliderOf.
  slider->setObjectName(QString::fromStdString("Preview" + ToneName(limit)));
  slider->setRange(range.low, range.high);
  slider->setValue(range.initial);
  return slider;
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setWindowTitle(QString::fromUtf8(kPreviewCaption));
  view_ = new PreviewView(this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("PreviewStatus"));
  status_->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  QPushButton* out = ZoomButton(this, "ZoomOut", "−");
  QPushButton* in = ZoomButton(this, "ZoomIn", "+");
  QPushButton* actual = ZoomButton(this, "ZoomActual", "1:1");
  QPushButton* fit = ZoomButton(this, "ZoomFit", "Fit");
  for (QPushButton* button : {out, in, actual, fit}) buttons->addWidget(button);
  buttons->addStretch();
  connect(out, &QPushButton::clicked, view_, &PreviewView::ZoomOut);
  connect(in, &QPushButton::clicked, view_, &PreviewView::ZoomIn);
  connect(actual, &QPushButton::clicked, view_, &PreviewView::ZoomActual);
  connect(fit, &QPushButton::clicked, view_, &PreviewView::ZoomFit);
  export_ = ZoomButton(this, "PreviewExport", "Export...");
  buttons->addWidget(export_);
  // The tone stage, as below "Export..." in the main window.
  tone_mode_ = new QComboBox(this);
  tone_mode_->setObjectName(QStringLiteral("PreviewToneMode"));
  // Two sliders a row below the mode, so that the window stays narrow.
  auto* tone = new QGridLayout;
  tone->addWidget(new QLabel(QStringLiteral("Tone:"), this), 0, 0);
  tone->addWidget(tone_mode_, 0, 1, 1, 3);
  for (const ToneLimit& limit : kToneLimits) {
    const int i = static_cast<int>(limit.Number);
    sliders_[static_cast<std::size_t>(i)] = ToneSlider(this, limit);
    // Two numbers a row: number i is in row 1 + i / 2, its label in column 0 or 2 and its slider
    // beside it; number 3 goes in row 2, columns 2 and 3.
    tone->addWidget(new QLabel(QString::fromStdString(ToneName(limit)), this), 1 + i / 2,
                    2 * (i % 2));
    tone->addWidget(sliders_[static_cast<std::size_t>(i)], 1 + i / 2, 2 * (i % 2) + 1);
  }
  // The weights and the fitting, a row below the sliders, as the main
  // window has them.
  weights_ = new QComboBox(this);
  weights_->setObjectName(QStringLiteral("PreviewWeights"));
  weights_->setEditable(true);
  weights_->setInsertPolicy(QComboBox::NoInsert);
  fit_ink_ = new QCheckBox(QStringLiteral("Fit each letter's ink"), this);
  fit_ink_->setObjectName(QStringLiteral("PreviewFitInk"));
  // The row after the last slider row: with 5 numbers, 1 + 6 / 2 = 4, the sliders filling rows 1
  // to 3.
  const int below = 1 + static_cast<int>(kToneNumberCount + 1) / 2;
  tone->addWidget(new QLabel(QStringLiteral("Weights:"), this), below, 0);
  tone->addWidget(weights_, below, 1);
  tone->addWidget(fit_ink_, below, 2, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addLayout(tone);
  layout->addWidget(view_, 1);
  layout->addWidget(status_);
  resize(640, 560);
  busy_.setSingleShot(true);
  // Single-shot, so the busy veil appears only when a drawing lasts beyond kPreviewBusyAfter.
  busy_.setInterval(kPreviewBusyAfter);
  connect(&busy_, &QTimer::timeout, view_, [this] { view_->SetBusy(true); });
  worker_ = std::make_unique<PreviewWorker>([this](PreviewResult result) {
    // Handed to the window's thread; dropped if the window is gone by then
    // (the worker ends before the window does).
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)]() mutable { Take(std::move(result)); },
        Qt::QueuedConnection);
  });
}

// The worker is reset first, so its thread has ended before the window's other members are
// destroyed.
PreviewWindow::~PreviewWindow() { worker_.reset(); }

void PreviewWindow::Show(PreviewJob job) {
  // Each job gets a new generation; Take drops results of older ones.
  job.generation = ++generation_;
  worker_->Submit(std::move(job));
  // A running timer is not restarted, so a stream of jobs still shows the veil once a drawing
  // lasts long enough.
  if (!busy_.isActive() && !view_->Busy()) busy_.start();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PreviewWindow::Take(PreviewResult result) {
  // Results of jobs replaced meanwhile are dropped.
  if (result.generation != generation_) return;
  if (result.reduced) {
    // Shown until the whole drawing comes; the view's zoom stays.
    if (result.message.empty()) {
      busy_.stop();
      view_->SetBusy(false);
      view_->SetImage(result.image);
      status_->setText(PreviewStatus(result));
    }
    return;
  }
  busy_.stop();
  view_->SetBusy(false);
  // Only whole results count as shown, and only they emit shown.
  shown_ = result.generation;
  if (result.message.empty()) {
    view_->SetImage(result.image);
  } else {
    view_->SetMessage(QString::fromStdString(result.message));
  }
  status_->setText(PreviewStatus(result));
  emit shown(result.generation);
}

}  // namespace gq
