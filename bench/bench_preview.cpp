// SPDX-License-Identifier: MIT
// The preview window's times, offscreen:
//  - a change to a redrawn preview at the window's fit size: the copies the
//    window takes, the pause after the change, the drawing and its display,
//    at about 40,000 and 250,000 cells, at 40,000 cells with "Fit each
//    letter's ink" and weights 200-700, and a photo of 400 x 400 pixels
//    in the flowing layout (the shared test photos' first, else waves);
//  - keys typed into a number box while a preview of about 1,000,000 cells
//    draws: the time from a key's event being posted to the box holding it.
//   bench_preview [REPETITIONS [grid|flow|keys]]   (default: all three)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "ui/Glyphquilt.h"
#include "ui/PreviewWindow.h"
#include "ui/UiSupport.h"
#include "ui/qt/Application.h"
#include "ui/qt/MessageReports.h"

namespace {

class NoReports : public gq::MessageReports {
 public:
  void ShowError(const QString&) override {}
  void ShowMessage(const QString&) override {}
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A picture of soft waves of gray, none white, so that every pixel has its
// cell: w x h cells.
void WritePicture(const std::filesystem::path& file, int w, int h) {
  QImage image(w, h, QImage::Format_Grayscale8);
  for (int y = 0; y < h; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < w; ++x) {
      row[x] = static_cast<uchar>(120 + 100 * std::sin(x * 0.05) * std::cos(y * 0.04));
    }
  }
  image.save(QString::fromStdString(file.string()));
}

// A photo of the shared folder scaled to w x h, else the waves.
void WritePhoto(const std::filesystem::path& file, int w, int h) {
  QImage photo(QStringLiteral(GQ_PHOTO_DIR "/Garden.jpg"));
  if (photo.isNull()) {
    WritePicture(file, w, h);
    return;
  }
  photo.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .save(QString::fromStdString(file.string()));
}

template <typename Condition>
bool WaitFor(Condition condition, int seconds = 120) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > seconds * 1000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
  const std::string only = argc > 2 ? argv[2] : "";
  const auto part = [&](const char* name) { return only.empty() || only == name; };
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  gq::test::TempDir dir;
  std::filesystem::current_path(dir.path());

  NoReports reports;
  const gq::Application application(reports);
  gq::test::CannedDialogs dialogs;
  gq::RecordingOpener opener;
  gq::RandomGenerator random;
  gq::TForm1 form(application, opener, random, dialogs);
  form.show();
  QCoreApplication::processEvents();
  auto* grid = form.findChild<QLineEdit*>(QStringLiteral("Edit3"));
  auto* random_extra = form.findChild<QLineEdit*>(QStringLiteral("Edit4"));

  std::printf("preview at the window's fit size (%d ms pause after a change included)\n",
              gq::kPreviewPause);
  auto* layout = form.findChild<QComboBox*>(QStringLiteral("LayoutMode"));
  auto* brightness = form.findChild<QLineEdit*>(QStringLiteral("Brightness"));
  auto* fit_ink = form.findChild<QCheckBox*>(QStringLiteral("FitInk"));
  auto* weights = form.findChild<QComboBox*>(QStringLiteral("Weights"));
  const struct {
    int side;
    bool flow, fit;
  } cases[] = {{200, false, false}, {500, false, false}, {200, false, true}, {400, true, false}};
  for (const auto& [side, flow, fit] : cases) {
    if (!part(flow ? "flow" : "grid")) continue;
    fit_ink->setChecked(fit);
    weights->setEditText(fit ? QStringLiteral("200-700") : QString());
    const std::filesystem::path file =
        dir.path() / ((flow ? "photo" : "picture") + std::to_string(side) + ".png");
    if (flow) {
      WritePhoto(file, side, side);
    } else {
      WritePicture(file, side, side);
    }
    form.Picture().LoadFromFile(file.string());
    grid->setText(QStringLiteral("6"));
    random_extra->setText(QStringLiteral("0"));
    layout->setCurrentIndex(flow ? 1 : 0);
    brightness->setText(QStringLiteral("0"));
    form.PreviewButtonClick();
    gq::PreviewWindow& preview = *form.Preview();
    WaitFor([&] { return preview.ShownGeneration() == preview.NewestGeneration(); });
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
      const std::uint64_t was = preview.NewestGeneration();
      QElapsedTimer timer;
      timer.start();
      // The grid: a change of the random sizes, the same grid, new cells.
      // In lines: a move of the brightness, as of its slider.
      if (flow) {
        brightness->setText(QString::number(10 * (1 - i % 2)));
      } else {
        random_extra->setText(QString::number(1 - i % 2));
      }
      if (!WaitFor([&] {
            return preview.NewestGeneration() > was &&
                   preview.ShownGeneration() == preview.NewestGeneration();
          })) {
        std::printf("timed out\n");
        return 1;
      }
      preview.View().repaint();
      times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("  %s%s: change to redrawn preview median %.0f ms, worst %.0f ms\n",
                flow  ? "flowing, photo 400 x 400, "
                : fit ? "fitted inks, weights 200-700, "
                      : "",
                preview.Status().section(QLatin1Char(','), 0, flow ? 1 : 0).toUtf8().constData(),
                Median(times), *std::max_element(times.begin(), times.end()));
  }
  layout->setCurrentIndex(0);
  brightness->setText(QStringLiteral("0"));
  fit_ink->setChecked(false);
  weights->setEditText(QString());

  // Keys while a million cells draw: one key every 150 ms, each asking for a
  // new drawing after the pause, which stops the one under way.
  if (part("keys")) {
    const std::filesystem::path file = dir.path() / "picture1000.png";
    WritePicture(file, 1000, 1000);
    form.Picture().LoadFromFile(file.string());
    grid->setText(QStringLiteral("6"));
    gq::PreviewWindow& preview = *form.Preview();
    QApplication::processEvents();
    random_extra->setFocus();
    std::vector<double> latencies;
    QElapsedTimer posted;
    int keys = 0;
    QObject::connect(random_extra, &QLineEdit::textEdited,
                     [&] { latencies.push_back(posted.nsecsElapsed() / 1e6); });
    QTimer typist;
    typist.setInterval(150);
    QObject::connect(&typist, &QTimer::timeout, [&] {
      const bool erase = keys % 2 == 1;
      const int key = erase ? Qt::Key_Backspace : Qt::Key_1;
      posted.start();
      QApplication::postEvent(random_extra, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier,
                                                          erase ? QString() : QStringLiteral("1")));
      QApplication::postEvent(random_extra, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier,
                                                          erase ? QString() : QStringLiteral("1")));
      ++keys;
    });
    random_extra->setText(QStringLiteral("0"));
    random_extra->setCursorPosition(1);
    typist.start();
    WaitFor([&] { return keys >= 30; });
    typist.stop();
    // The longest the window's thread is kept from its events while the
    // last drawing ends and is shown: a key then waits as long.
    QElapsedTimer whole, tick;
    whole.start();
    tick.start();
    double stall = 0;
    WaitFor([&] {
      stall = std::max(stall, tick.nsecsElapsed() / 1e6);
      tick.start();
      return preview.ShownGeneration() == preview.NewestGeneration() &&
             whole.elapsed() > 3 * gq::kPreviewPause;
    });
    preview.View().repaint();
    stall = std::max(stall, tick.nsecsElapsed() / 1e6);
    std::printf(
        "keys while %s draw: %zu keys, latency median %.1f ms, worst %.1f ms; "
        "the last drawing shown %.0f ms after typing ended, the window's thread held at most "
        "%.1f ms meanwhile\n",
        preview.Status().section(QLatin1Char(','), 0, 0).toUtf8().constData(), latencies.size(),
        Median(latencies), *std::max_element(latencies.begin(), latencies.end()),
        whole.nsecsElapsed() / 1e6, stall);
  }
  std::filesystem::current_path("/");
  return 0;
}
