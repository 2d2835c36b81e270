// SPDX-License-Identifier: MIT
// The preview window: what it draws against the documents a run writes, how
// it follows the controls, and that it leaves the runs as they are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "UiSupport.h"
#include "documents/DocumentSink.h"
#include "documents/Likeness.h"
#include "engine/GenerateMosaic.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"
#include "ui/PreviewRender.h"
#include "ui/PreviewWindow.h"

namespace gq {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// Handles events until the condition holds; false after ten seconds.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
  static bool WaitUntilShown(const PreviewWindow& preview, std::uint64_t after = 0) {
    return WaitFor([&] {
      return preview.NewestGeneration() > after &&
             preview.ShownGeneration() == preview.NewestGeneration();
    });
  }
  fs::path Output() const { return cwd.dir.path() / kOutputFileName; }
  test::TempDir scratch;
};

TEST_F(PreviewTest, OpensBesideTheWindowAndIsRaisedAgain) {
  PreviewWindow& preview = Open();
  EXPECT_EQ(preview.windowTitle(), "Glyphquilt Preview");
  EXPECT_TRUE(preview.isVisible());
  EXPECT_FALSE(preview.isModal());
  // On the screen, and clear of the main window where the screen has room.
  const QRect room = form.screen()->availableGeometry();
  const QRect main = form.frameGeometry();
  EXPECT_TRUE(room.contains(preview.geometry().topLeft()));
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

    DocumentDescription document = form.ReadDocument();
    document.Format = DocumentFormat::Png;
    document.Dpi = kScreenDpi;
    const fs::path png = scratch.path() / "expected.png";
    {
      PictureSource picture;
      StringTextLines lines(InitialText());
      TextFeeds feeds;
      RandomGenerator fresh;
      const std::unique_ptr<CellSink> sink = MakeDocumentSink(document, png.string());
      GenerateMosaic(form.ReadSettings(), {picture, lines}, {feeds, fresh}, *sink);
    }
    QImage expected;
    ASSERT_TRUE(expected.load(QString::fromStdString(png.string())));
    ASSERT_EQ(shown.size(), expected.size()) << grid;
    EXPECT_GE(Correlation(GrayOf(shown), GrayOf(expected)), 0.98) << grid;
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

TEST_F(PreviewTest, ToneControlsAreTheWindowsOwnAndExportIsAtHand) {
  PreviewWindow& preview = Open();
  // The preview's sliders set the window's boxes, and so the run's settings.
  std::uint64_t was = preview.NewestGeneration();
  preview.Brightness().setValue(-40);
  preview.Gamma().setValue(25);
  preview.Threshold().setValue(200);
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
  EXPECT_EQ(preview.Contrast().value(), 35);
  EXPECT_EQ(preview.Threshold().value(), -1);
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
