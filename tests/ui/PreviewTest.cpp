// SPDX-License-Identifier: MIT
// The preview window: what it draws against the documents a run writes, how
// it follows the controls, and that it leaves the runs as they are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "UiSupport.h"
#include "documents/DocumentMeasure.h"
#include "documents/DocumentSink.h"
#include "engine/GenerateMosaic.h"
#include "engine/MosaicPresets.h"
#include "measures/Likeness.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"
#include "ui/PreviewRender.h"
#include "ui/PreviewWindow.h"
#include "ui/ToneInputs.h"

namespace gq {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// Handles events until the condition holds; false after ten seconds.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds within = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The gray values of an image, one per pixel.
CellImage GrayOf(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  CellImage values(gray.width(), gray.height());
  for (int y = 0; y < gray.height(); ++y) {
    const uchar* row = gray.constScanLine(y);
    for (int x = 0; x < gray.width(); ++x) values.At(x, y) = row[x] / 255.0;
  }
  return values;
}

// An image reduced to `columns` across by exact area averaging, in gray.
CellImage Shrunk(const QImage& image, std::int32_t columns) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const double pitch = static_cast<double>(gray.width()) / columns;
  const auto rows = static_cast<std::int32_t>(gray.height() / pitch);
  BlockAverager blocks(gray.width(), gray.height(), 0.0, pitch, columns, rows);
  for (int y = 0; y < gray.height(); ++y) blocks.AddRow(y, gray.constScanLine(y));
  return blocks.Means();
}

// The PNG document of the window's settings at 96 pixels per inch, of the
// built-in picture or of a file.
QImage PngDocumentOf(TForm1& form, const fs::path& png, const std::string& picture_file = {}) {
  DocumentDescription document = form.ReadDocument();
  document.Format = DocumentFormat::Png;
  document.Dpi = kScreenDpi;
  PictureSource picture;
  if (!picture_file.empty()) picture.LoadFromFile(picture_file);
  StringTextLines lines(InitialText());
  TextFeeds feeds;
  RandomGenerator fresh;
  {
    const std::unique_ptr<CellSink> sink = MakeDocumentSink(document, png.string());
    const MosaicSettings settings = form.ReadSettings();
    DocumentMeasure measure(document, settings);
    GenerateMosaic(settings, {picture, lines}, {feeds, fresh, NoProgressSink(), nullptr, &measure},
                   *sink);
  }
  QImage image;
  image.load(QString::fromStdString(png.string()));
  return image;
}

class PreviewTest : public ::testing::Test, public test::WindowFixture {
 protected:
  QLineEdit* Box(const char* name) const { return test::Widget<QLineEdit>(form, name); }
  // Opens the preview and waits for its first drawing.
  PreviewWindow& Open() {
    test::Widget<QPushButton>(form, "PreviewButton")->click();
    PreviewWindow* preview = form.Preview();
    EXPECT_NE(preview, nullptr);
    EXPECT_TRUE(WaitUntilShown(*preview));
    return *preview;
  }
  // Waits for the newest request of a change made to be drawn.
  static bool WaitUntilShown(const PreviewWindow& preview, std::uint64_t after = 0,
                             std::chrono::seconds within = std::chrono::seconds(10)) {
    return WaitFor(
        [&] {
          return preview.NewestGeneration() > after &&
                 preview.ShownGeneration() == preview.NewestGeneration();
        },
        within);
  }
  fs::path Output() const { return cwd.dir.path() / kOutputFileName; }
  test::TempDir scratch;
};

TEST_F(PreviewTest, OpensBesideTheWindowAndIsRaisedAgain) {
  PreviewWindow& preview = Open();
  EXPECT_EQ(preview.windowTitle(), "Glyphquilt Preview");
  EXPECT_TRUE(preview.isVisible());
  EXPECT_FALSE(preview.isModal());
  // On the screen whole, its "Export..." too (also at a device scale of
  // 1.5, where ctest runs this on a narrow screen), and clear of the main
  // window where the screen has room.
  const QRect room = form.screen()->availableGeometry();
  const QRect main = form.frameGeometry();
  EXPECT_TRUE(room.contains(preview.frameGeometry()))
      << room.x() << "," << room.y() << " " << room.width() << "x" << room.height() << " vs "
      << preview.frameGeometry().x() << "," << preview.frameGeometry().y() << " "
      << preview.frameGeometry().width() << "x" << preview.frameGeometry().height();
  QPushButton& export_button = preview.ExportButton();
  EXPECT_TRUE(room.contains(QRect(export_button.mapToGlobal(QPoint(0, 0)), export_button.size())));
  if (room.width() >= main.width() + 2 * 408) {
    EXPECT_TRUE(preview.x() > main.right() || preview.geometry().right() < main.left());
  }
  preview.hide();
  test::Widget<QPushButton>(form, "PreviewButton")->click();
  EXPECT_EQ(form.Preview(), &preview);
  EXPECT_TRUE(preview.isVisible());
}

TEST_F(PreviewTest, DrawsWhatThePngDocumentOfTheSameSettingsDraws) {
  // The initial settings, larger letters on a wider grid, and the text set
  // in lines.
  const struct {
    const char* grid;
    int layout;
    const char* status;
  } cases[] = {{"6", 0, " cells, grid "},
               {"9", 0, " cells, grid "},
               {"6", 1, " characters in lines, page "}};
  for (const auto& [grid, layout, status] : cases) {
    Box("Edit3")->setText(QString::fromLatin1(grid));
    test::Widget<QComboBox>(form, "LayoutMode")->setCurrentIndex(layout);
    PreviewWindow& preview = Open();
    ASSERT_TRUE(WaitUntilShown(preview));
    const QImage shown = preview.View().Image();
    ASSERT_FALSE(shown.isNull());

    const QImage expected = PngDocumentOf(form, scratch.path() / "expected.png");
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(shown.size(), expected.size()) << grid;
    EXPECT_GE(Correlation(GrayOf(shown), GrayOf(expected)), 0.98) << grid;
    // The grid's pixels are the PNG document's; a flowing run's lines are
    // drawn whole, where the PNG document lays out each word again, and a
    // glyph may fall on a neighbouring shade of a pixel.
    const QImage a = shown.convertToFormat(QImage::Format_Grayscale8);
    const QImage b = expected.convertToFormat(QImage::Format_Grayscale8);
    std::int64_t differ = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) differ += a.constScanLine(y)[x] != b.constScanLine(y)[x];
    }
    if (layout == 0) {
      EXPECT_EQ(differ, 0) << grid;
    } else {
      EXPECT_LT(differ, std::int64_t{a.width()} * a.height() / 1000) << grid;
    }
    EXPECT_NE(preview.Status().indexOf(QString::fromLatin1(status)), -1)
        << preview.Status().toStdString();
  }
}

TEST_F(PreviewTest, FollowsEveryChangeWithANewImage) {
  PreviewWindow& preview = Open();
  QImage before = preview.View().Image();
  const auto changed = [&](const char* what) {
    const std::uint64_t was = preview.NewestGeneration();
    EXPECT_TRUE(WaitUntilShown(preview, was)) << what;
    const QImage now = preview.View().Image();
    EXPECT_FALSE(now.isNull()) << what;
    EXPECT_NE(now, before) << what;
    before = now;
  };
  Box("Edit3")->setText("7");
  changed("grid size");
  Box("Edit6")->setText("20");
  changed("maximum size");
  test::Widget<QPlainTextEdit>(form, "Memo1")->setPlainText("XXXX oooo");
  changed("text");
  test::Widget<QAbstractButton>(form, "RadioButton1")->click();
  changed("upper case");
  Box("Gamma")->setText("2.5");
  changed("gamma");
}

TEST_F(PreviewTest, ABadNumberShowsTheRunsMessageInsteadOfADialog) {
  PreviewWindow& preview = Open();
  for (const char* name : {"Edit3", "Edit2", "Gamma"}) {
    SCOPED_TRACE(name);
    const QString good = Box(name)->text();
    const std::uint64_t was = preview.NewestGeneration();
    Box(name)->setText("abc");
    ASSERT_TRUE(WaitUntilShown(preview, was));
    EXPECT_TRUE(reports.errors.empty());
    test::Widget<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(reports.errors.size(), 1u);
    EXPECT_EQ(preview.View().Message().toStdString(), reports.errors[0]);
    reports.errors.clear();
    const std::uint64_t bad = preview.NewestGeneration();
    Box(name)->setText(good);
    ASSERT_TRUE(WaitUntilShown(preview, bad));
    EXPECT_TRUE(preview.View().Message().isEmpty());
  }
}

TEST_F(PreviewTest, GenerateAfterPreviewsWritesWhatItWritesWithout) {
  // Without previews, in a second window of its own generator.
  RandomGenerator alone_random;
  TForm1 alone{application, opener, alone_random, dialogs};
  alone.show();
  std::string first, second;
  Box("Edit4")->setText("5");  // random sizes: the generator matters
  test::Widget<QLineEdit>(alone, "Edit4")->setText("5");
  test::Widget<QPushButton>(alone, "Button1")->click();
  first = ReadFile(Output());
  test::Widget<QPushButton>(alone, "Button1")->click();
  second = ReadFile(Output());
  ASSERT_NE(first, second);

  PreviewWindow& preview = Open();
  for (const char* grid : {"5", "8", "6"}) {
    const std::uint64_t was = preview.NewestGeneration();
    Box("Edit3")->setText(QString::fromLatin1(grid));
    ASSERT_TRUE(WaitUntilShown(preview, was));
  }
  EXPECT_EQ(random.State(), 0u);
  const QString status = preview.Status();
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_TRUE(ReadFile(Output()) == first);
  // The status line tells the size of the document the run wrote.
  EXPECT_NE(status.indexOf(QStringLiteral("HTML %1 bytes").arg(first.size())), -1)
      << status.toStdString() << " vs " << first.size();
  // A preview after a run draws from the generator where the run left it.
  const std::uint32_t after_run = random.State();
  ASSERT_NE(after_run, 0u);
  const std::uint64_t was = preview.NewestGeneration();
  Box("Edit3")->setText("7");
  ASSERT_TRUE(WaitUntilShown(preview, was));
  Box("Edit3")->setText("6");
  ASSERT_TRUE(WaitUntilShown(preview, was + 1));
  EXPECT_EQ(random.State(), after_run);
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_TRUE(ReadFile(Output()) == second);
  EXPECT_TRUE(reports.errors.empty());
}

TEST_F(PreviewTest, TheStatusCountsWhatWindows1252Lacks) {
  PreviewWindow& preview = Open();
  EXPECT_EQ(preview.Status().indexOf(QStringLiteral("Windows-1252")), -1);
  const std::uint64_t was = preview.NewestGeneration();
  test::Widget<QPlainTextEdit>(form, "Memo1")
      ->setPlainText(QString::fromUtf8("Αθήνα ist schön, 5 € ?"));
  ASSERT_TRUE(WaitUntilShown(preview, was));
  EXPECT_NE(
      preview.Status().indexOf(QStringLiteral("5 characters of the text are not in Windows-1252")),
      -1)
      << preview.Status().toStdString();
  EXPECT_NE(preview.Status().indexOf(QStringLiteral("\"Keep the text in Unicode\" keeps them")),
            -1);
}

TEST_F(PreviewTest, TheSlidersSpanTheRangesTheBoxesTake) {
  PreviewWindow& preview = Open();
  const struct {
    QSlider* slider;
    const char* box;
    int low, high, initial;
    const char* low_text;  // the box with the slider at its low end
    const char* high_text;
    const char* initial_text;
  } sliders[] = {
      {&preview.Slider(ToneNumber::Brightness), "Brightness", -100, 100, 0, "-100", "100", "0"},
      {&preview.Slider(ToneNumber::Contrast), "Contrast", -100, 100, 0, "-100", "100", "0"},
      {&preview.Slider(ToneNumber::Gamma), "Gamma", 1, 100, 10, "0.1", "10.0", "1.0"},  // in tenths
      {&preview.Slider(ToneNumber::Threshold), "Threshold", -1, 255, -1, "", "255", ""},  // -1: off
  };
  for (const auto& s : sliders) {
    SCOPED_TRACE(s.box);
    EXPECT_EQ(s.slider->minimum(), s.low);
    EXPECT_EQ(s.slider->maximum(), s.high);
    EXPECT_EQ(s.slider->value(), s.initial);
    // Either end is a text the box takes, and the run too.
    s.slider->setValue(s.low);
    EXPECT_EQ(Box(s.box)->text(), s.low_text);
    EXPECT_NO_THROW(form.ReadSettings());
    s.slider->setValue(s.high);
    EXPECT_EQ(Box(s.box)->text(), s.high_text);
    EXPECT_NO_THROW(form.ReadSettings());
    // An empty box puts the slider back at its start, as the initial text
    // does.
    Box(s.box)->setText("");
    EXPECT_EQ(s.slider->value(), s.initial);
    s.slider->setValue(s.high);
    Box(s.box)->setText(s.initial_text);
    EXPECT_EQ(s.slider->value(), s.initial);
  }
}

TEST_F(PreviewTest, ToneControlsAreTheWindowsOwnAndExportIsAtHand) {
  PreviewWindow& preview = Open();
  // The preview's sliders set the window's boxes, and so the run's settings.
  std::uint64_t was = preview.NewestGeneration();
  preview.Slider(ToneNumber::Brightness).setValue(-40);
  preview.Slider(ToneNumber::Gamma).setValue(25);
  preview.Slider(ToneNumber::Threshold).setValue(200);
  preview.ToneMode().setCurrentIndex(2);
  EXPECT_EQ(Box("Brightness")->text(), "-40");
  EXPECT_EQ(Box("Gamma")->text(), "2.5");
  EXPECT_EQ(Box("Threshold")->text(), "200");
  EXPECT_EQ(test::Widget<QComboBox>(form, "ToneMode")->currentIndex(), 2);
  const ToneSettings tone = form.ReadSettings().Tone;
  EXPECT_EQ(tone.Brightness, -40);
  EXPECT_EQ(tone.Gamma, 2.5);
  EXPECT_EQ(tone.Mode, ToneMode::Equalize);
  ASSERT_TRUE(WaitUntilShown(preview, was));
  // The window's boxes move the sliders; an empty threshold is off.
  Box("Contrast")->setText("35");
  Box("Threshold")->setText("");
  test::Widget<QComboBox>(form, "ToneMode")->setCurrentIndex(1);
  EXPECT_EQ(preview.Slider(ToneNumber::Contrast).value(), 35);
  EXPECT_EQ(preview.Slider(ToneNumber::Threshold).value(), -1);
  EXPECT_EQ(preview.ToneMode().currentIndex(), 1);
  EXPECT_FALSE(form.ReadSettings().Tone.Threshold);
  // "Export..." of the preview exports as the window's does.
  ExportChoice choice;
  choice.document.Path = (scratch.path() / "from-preview.htm").string();
  dialogs.exports.push_back(choice);
  preview.ExportButton().click();
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_TRUE(fs::exists(scratch.path() / "from-preview.htm"));
}

TEST_F(PreviewTest, TheWeightsAndTheFittingAreTheWindowsOwnAndRedrawIt) {
  PreviewWindow& preview = Open();
  QComboBox* weights = test::Widget<QComboBox>(form, "Weights");
  QCheckBox* fit = test::Widget<QCheckBox>(form, "FitInk");
  // The same choices, the same state.
  ASSERT_EQ(preview.Weights().count(), weights->count());
  for (int i = 0; i < weights->count(); ++i) {
    EXPECT_EQ(preview.Weights().itemText(i), weights->itemText(i));
  }
  EXPECT_EQ(preview.Weights().currentText(), "off");
  EXPECT_FALSE(preview.FitInk().isChecked());
  EXPECT_FALSE(preview.Weights().toolTip().isEmpty());
  EXPECT_FALSE(preview.FitInk().toolTip().isEmpty());

  // Each change, in either window, moves the other's and draws the preview
  // again from the settings the run would take.
  const struct {
    const char* what;
    std::function<void()> change;
    std::int32_t low, high;
    bool fit;
  } steps[] = {
      {"the window's weights", [&] { weights->setEditText("200-700"); }, 200, 700, false},
      {"the window's fitting", [&] { fit->setChecked(true); }, 200, 700, true},
      {"the preview's weights", [&] { preview.Weights().setEditText("300-800"); }, 300, 800, true},
      {"the preview's fitting", [&] { preview.FitInk().click(); }, 300, 800, false},
      {"a weight picked in the preview", [&] { preview.Weights().setCurrentIndex(0); }, 0, 0,
       false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const std::uint64_t was = preview.NewestGeneration();
    step.change();
    EXPECT_EQ(weights->currentText(), preview.Weights().currentText());
    EXPECT_EQ(fit->isChecked(), step.fit);
    EXPECT_EQ(preview.FitInk().isChecked(), step.fit);
    ASSERT_TRUE(WaitUntilShown(preview, was));
    const MosaicSettings drawn = form.MakePreviewJob().settings;
    EXPECT_EQ(drawn.WeightLow, step.low);
    EXPECT_EQ(drawn.WeightHigh, step.high);
    EXPECT_EQ(drawn.FitInk, step.fit);
  }

  // Weights the run refuses show its message in the preview, as a bad
  // number does, and the preview draws again once they are put right.
  std::uint64_t was = preview.NewestGeneration();
  preview.Weights().setEditText("900-100");
  ASSERT_TRUE(WaitUntilShown(preview, was));
  EXPECT_EQ(preview.View().Message().toStdString(),
            "Weights takes off or two weights from 100 to 900, the lighter first (200-700), not "
            "'900-100'");
  was = preview.NewestGeneration();
  weights->setEditText("100-900");
  ASSERT_TRUE(WaitUntilShown(preview, was));
  EXPECT_TRUE(preview.View().Message().isEmpty());

  // A preset moves them too.
  test::Widget<QComboBox>(form, "Preset")->setCurrentIndex(1);
  emit test::Widget<QComboBox>(form, "Preset")->activated(1);
  const MosaicPreset& preset = Presets()[1];
  EXPECT_EQ(preview.Weights().currentText().toStdString(),
            WeightsBoxText(preset.WeightLow, preset.WeightHigh));
  EXPECT_EQ(preview.FitInk().isChecked(), preset.FitInk);
  EXPECT_EQ(preview.ToneMode().currentIndex(), static_cast<int>(PresetTone(preset).Mode));
}

TEST(PlacePreviewWindow, StaysOnTheScreenBesideTheWindow) {
  const QSize wanted(640, 560), least(400, 300);
  const QMargins frame(2, 24, 2, 2);
  const struct {
    const char* name;
    QRect room, main;
    int side;  // 1 right of the main window, -1 left, 0 over it
  } cases[] = {
      {"wide screen", QRect(0, 0, 1920, 1040), QRect(100, 100, 600, 650), 1},
      {"main window on the right", QRect(0, 0, 1920, 1040), QRect(1250, 100, 600, 650), -1},
      // 1600 x 900 pixels at a device scale of 1.5.
      {"scaled screen", QRect(0, 0, 1067, 600), QRect(200, 50, 600, 560), 0},
      {"scaled, main window at the left", QRect(0, 0, 1067, 600), QRect(0, 0, 600, 560), 1},
      // Room for the least width on the right, more on the left: the right
      // is taken, no wider than its room.
      {"more room on the left", QRect(0, 0, 1920, 1040), QRect(700, 100, 700, 650), 1},
      {"second screen", QRect(1920, 0, 1280, 1024), QRect(1930, 10, 600, 650), 1},
      {"tiny screen", QRect(0, 0, 640, 480), QRect(0, 0, 600, 560), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect place = PlacePreviewWindow(c.main, c.room, wanted, least, frame);
    EXPECT_TRUE(c.room.contains(place))
        << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
    EXPECT_GE(place.width(), std::min(least.width() + 4, c.room.width()));
    EXPECT_LE(place.width(), wanted.width() + 4);
    EXPECT_LE(place.height(), wanted.height() + 26);
    if (c.side > 0) {
      EXPECT_GT(place.left(), c.main.right());
    } else if (c.side < 0) {
      EXPECT_LT(place.right(), c.main.left());
    } else {
      EXPECT_TRUE(place.intersects(c.main));
    }
  }
}

TEST_F(PreviewTest, EscapeClosesIt) {
  PreviewWindow& preview = Open();
  QTest::keyClick(&preview.View(), Qt::Key_Escape);
  EXPECT_FALSE(preview.isVisible());
  test::Widget<QPushButton>(form, "PreviewButton")->click();
  ASSERT_TRUE(preview.isVisible());
  // From a slider of the window too; other keys leave it open.
  QTest::keyClick(&preview.Slider(ToneNumber::Brightness), Qt::Key_Right);
  EXPECT_TRUE(preview.isVisible());
  QTest::keyClick(&preview.Slider(ToneNumber::Brightness), Qt::Key_Escape);
  EXPECT_FALSE(preview.isVisible());
}

// The Fit view as a user sees it: the view's pixels where the image is,
// reduced further, against the PNG document reduced the same way; on the
// built-in picture and on a photo of 400 pixels across. At 1:1 the view
// shows the drawing's own pixels.
TEST_F(PreviewTest, TheFitViewLooksLikeThePngDocument) {
  const fs::path photo = fs::path(GQ_PHOTO_DIR) / "Garden.jpg";
  std::vector<std::string> pictures = {""};
  if (fs::exists(photo)) {
    const fs::path small = scratch.path() / "photo.png";
    ASSERT_TRUE(QImage(QString::fromStdString(photo.string()))
                    .scaledToWidth(400, Qt::SmoothTransformation)
                    .save(QString::fromStdString(small.string())));
    pictures.push_back(small.string());
  }
  for (const std::string& file : pictures) {
    SCOPED_TRACE(file.empty() ? "built-in picture" : file);
    if (!file.empty()) form.Picture().LoadFromFile(file);
    PreviewWindow& preview = Open();
    preview.resize(640, 560);
    preview.View().ZoomFit();
    QApplication::processEvents();
    ASSERT_TRUE(WaitUntilShown(preview));
    const QImage drawn = preview.View().Image();
    const QImage expected = PngDocumentOf(form, scratch.path() / "fit.png", file);
    ASSERT_EQ(drawn.size(), expected.size());
    ASSERT_LT(preview.View().Scale(), 0.5);

    const QImage view = preview.View().grab().toImage();
    const double ratio = view.devicePixelRatio();
    const QRectF at = preview.View().ImageRect();
    const QRect shown(static_cast<int>(std::lround(at.left() * ratio)),
                      static_cast<int>(std::lround(at.top() * ratio)),
                      static_cast<int>(std::lround(at.width() * ratio)),
                      static_cast<int>(std::lround(at.height() * ratio)));
    const QImage fitted = view.copy(shown);
    const std::int32_t across = std::min(300, fitted.width());
    const CellImage a = Shrunk(fitted, across), b = Shrunk(expected, across);
    ASSERT_EQ(a.height, b.height);
    EXPECT_GE(Correlation(a, b), 0.95);

    // 1:1 at the image's top left corner.
    preview.View().ZoomActual();
    const QRectF actual = preview.View().ImageRect();
    const QImage one = preview.View().grab().toImage();
    if (one.devicePixelRatio() == 1.0) {
      const QPoint corner(static_cast<int>(std::lround(actual.left())),
                          static_cast<int>(std::lround(actual.top())));
      const QRect inside = QRect(corner, drawn.size()).intersected(one.rect());
      ASSERT_FALSE(inside.isEmpty());
      EXPECT_EQ(one.copy(inside).convertToFormat(QImage::Format_RGB32),
                drawn.copy(inside.translated(-corner)).convertToFormat(QImage::Format_RGB32));
    }
    preview.View().ZoomFit();
  }
  // A machine without the shared photos compares the built-in picture only.
  if (!fs::exists(photo)) GTEST_SKIP() << "no photo at " << photo;
}

// How long a drawing of a million cells may take: seconds in a build for
// speed, minutes under the sanitizers.
constexpr std::chrono::seconds kMillionCells{240};

// A drawing that takes long dims the image shown and says so, until the
// new one is there.
TEST_F(PreviewTest, ALongDrawingShowsThatItIsAtWork) {
  PreviewWindow& preview = Open();
  EXPECT_FALSE(preview.View().Busy());
  // A million cells take seconds to draw.
  const fs::path large = scratch.path() / "large.png";
  QImage picture(1000, 1000, QImage::Format_Grayscale8);
  picture.fill(90);
  ASSERT_TRUE(picture.save(QString::fromStdString(large.string())));
  form.Picture().LoadFromFile(large.string());
  const std::uint64_t was = preview.NewestGeneration();
  Box("Edit4")->setText("1");
  ASSERT_TRUE(WaitFor([&] { return preview.NewestGeneration() > was; }));
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([&] {
    return preview.View().Busy() || preview.ShownGeneration() == preview.NewestGeneration();
  }));
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_TRUE(preview.View().Busy());
  EXPECT_GE(waited, 0.25);
  ASSERT_TRUE(WaitFor([&] { return preview.ShownGeneration() == preview.NewestGeneration(); },
                      kMillionCells));
  EXPECT_FALSE(preview.View().Busy());
}

// A picture of more than a million cells is shown first from a reduced
// view, then whole.
TEST_F(PreviewTest, MillionsOfCellsAreShownReducedFirst) {
  Box("Edit3")->setText("2");
  PreviewWindow& preview = Open();
  const fs::path large = scratch.path() / "large.png";
  QImage picture(1100, 1000, QImage::Format_Grayscale8);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      picture.scanLine(y)[x] = static_cast<uchar>(60 + (x / 100 + y / 100) % 2 * 100);
    }
  }
  ASSERT_TRUE(picture.save(QString::fromStdString(large.string())));
  form.Picture().LoadFromFile(large.string());
  const std::uint64_t was = preview.NewestGeneration();
  Box("Edit4")->setText("1");
  ASSERT_TRUE(WaitFor([&] { return preview.NewestGeneration() > was; }));
  const QImage before = preview.View().Image();
  ASSERT_TRUE(WaitFor(
      [&] {
        return preview.View().Image() != before ||
               preview.ShownGeneration() == preview.NewestGeneration();
      },
      kMillionCells));
  EXPECT_NE(preview.ShownGeneration(), preview.NewestGeneration());
  const QImage reduced = preview.View().Image();
  EXPECT_NE(preview.Status().indexOf(QStringLiteral("reduced view")), -1)
      << preview.Status().toStdString();
  EXPECT_NE(preview.Status().indexOf(QStringLiteral("cells, grid ")), -1);
  ASSERT_TRUE(WaitUntilShown(preview, was, kMillionCells));
  const QImage whole = preview.View().Image();
  EXPECT_EQ(preview.Status().indexOf(QStringLiteral("reduced view")), -1);
  EXPECT_NE(preview.Status().indexOf(QStringLiteral("1100000 cells, grid 1100 × 1000")), -1)
      << preview.Status().toStdString();
  ASSERT_FALSE(reduced.isNull());
  ASSERT_FALSE(whole.isNull());
  EXPECT_LT(std::int64_t{reduced.width()} * reduced.height(),
            std::int64_t{whole.width()} * whole.height() / 3);
  // The same picture at a glance.
  EXPECT_NEAR(double(reduced.width()) / reduced.height(), double(whole.width()) / whole.height(),
              0.05);
}

// A flowing run, as the window will ask for it: the preview draws it and
// measures its likeness like any other.
TEST(RenderPreview, DrawsAFlowingRun) {
  test::RowsPicture picture(std::vector<std::vector<std::uint8_t>>(
      40, std::vector<std::uint8_t>(60, static_cast<std::uint8_t>(60))));
  StringTextLines text("one two three four");
  PreviewJob job;
  job.generation = 1;
  job.settings.Layout = LayoutMode::Flow;
  job.document.FontName = "DejaVu Sans";
  job.picture = HeldPicture(picture);
  job.text = HeldTextLines(text);
  const std::atomic<std::uint64_t> newest{1};
  const std::optional<PreviewResult> result = RenderPreview(job, newest);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message, "");
  EXPECT_GT(result->cells, 100);
  ASSERT_FALSE(result->image.isNull());
  EXPECT_EQ(result->image.width(), 60 * 6 + 12);
  EXPECT_FALSE(std::isnan(result->likeness.correlation));
}

// Drawings that share a store of pixels: a new one takes a buffer only
// when no image holds it, and draws the same as one without the store.
TEST(RenderPreview, ReusesPixelsNoImageHolds) {
  const std::shared_ptr<PixelStore> store = MakePixelStore();
  const auto render = [&](std::uint8_t gray, PixelStore* pixels) {
    test::RowsPicture picture(std::vector<std::vector<std::uint8_t>>(
        30, std::vector<std::uint8_t>(40, static_cast<std::uint8_t>(gray))));
    StringTextLines text("one two three four");
    PreviewJob job;
    job.generation = 1;
    job.document.FontName = "DejaVu Sans";
    job.picture = HeldPicture(picture);
    job.text = HeldTextLines(text);
    const std::atomic<std::uint64_t> newest{1};
    std::optional<PreviewResult> result = RenderPreview(job, newest, pixels);
    EXPECT_TRUE(result && !result->image.isNull());
    return result ? result->image : QImage();
  };
  QImage dark = render(20, store.get());
  const QImage dark_copy = dark.copy();
  // Drawn while the dark image is held: its pixels stay.
  QImage light = render(200, store.get());
  EXPECT_EQ(dark, dark_copy);
  EXPECT_NE(light, dark_copy);
  EXPECT_EQ(light, render(200, nullptr));
  // Let go, its buffer is drawn on again; the new drawing is whole.
  const uchar* was = dark.constBits();
  dark = QImage();
  const QImage again = render(20, store.get());
  EXPECT_EQ(again.constBits(), was);
  EXPECT_EQ(again, dark_copy);
  EXPECT_NE(light, again);
}

TEST(CountMissingInCp1252, CountsCodePointsTheCodePageLacks) {
  const struct {
    const char* text;
    std::int64_t missing;
  } cases[] = {
      {"plain ASCII ?", 0}, {"€ ž Ÿ ß ÿ", 0}, {"Ω", 1}, {"😀x😀", 2}, {"日本語", 3}, {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountMissingInCp1252(QString::fromUtf8(c.text)), c.missing) << c.text;
  }
}

}  // namespace
}  // namespace gq
