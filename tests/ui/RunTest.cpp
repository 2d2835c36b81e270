// SPDX-License-Identifier: MIT
// The window around a run: the questions before it, the controls during it,
// what it tells after it, and the export dialog from one run to the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "UiSupport.h"
#include "documents/DocumentErrors.h"
#include "documents/PageSetup.h"
#include "platform/Exceptions.h"
#include "ui/PreviewWindow.h"

namespace gq {
namespace {

using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// A bitmap of one gray value.
std::string GrayBmp(int width, int height, std::uint8_t gray) {
  // The vector holds `height` rows of `width` bytes each, e.g. 20 rows of 30 for GrayBmp(30, 20,
  // 0), all set to `gray`.
  const auto bmp = test::BmpFile(test::Indexed8Fields(
      std::vector<std::vector<std::uint8_t>>(height, std::vector<std::uint8_t>(width, gray))));
  // Copied into a std::string so it can be passed to WriteFile and compared with what ReadFile
  // returns.
  return std::string(bmp.begin(), bmp.end());
}

class RunTest : public ::testing::Test, public test::WindowFixture {
 protected:
  // Files live in the fixture's temporary working directory, where the run also writes
  // kOutputFileName for the tests to read back.
  fs::path Here(const std::string& name) const { return cwd.dir.path() / name; }
  void LoadPicture(const fs::path& file) {
    // Queued before the click: the load button takes the next canned picture answer from this
    // queue.
    dialogs.pictures.push_back(QString::fromStdString(file.string()));
    test::Widget<QPushButton>(form, "Button2")->click();
  }
  void Generate() { test::Widget<QPushButton>(form, "Button1")->click(); }
};

TEST_F(RunTest, ClosingTheScaleQuestionCancelsTheLoadingAndKeepsThePictureBefore) {
  WriteFile(Here("small.bmp"), GrayBmp(30, 20, 0));
  WriteFile(Here("large.bmp"), GrayBmp(500, 301, 0));
  LoadPicture(Here("small.bmp"));
  const QImage small = test::Widget<PictureBox>(form, "Image1")->Image();

  // kCloseQuestion is queued as the answer of closing the scale question window, read by the next
  // load.
  dialogs.scale_answers = {test::CannedDialogs::kCloseQuestion};
  LoadPicture(Here("large.bmp"));
  // Only the large picture raised the question; the 30x20 load before it asked nothing.
  ASSERT_EQ(dialogs.scale_questions.size(), 1u);
  // The cancelled load left both the picture model and the shown image at the small picture.
  EXPECT_EQ(form.Picture().OriginalSize(), (PixelSize{30, 20}));
  EXPECT_EQ(test::Widget<PictureBox>(form, "Image1")->Image(), small);
  // The run takes the picture before; and it is still the file "Export..."
  // must not write over.
  Generate();
  // 30 * 20 = 600 cells, one per pixel of the picture that was kept.
  EXPECT_EQ(test::CellGlyphs(ReadFile(Here(kOutputFileName))).size(), 30u * 20u);
  ExportChoice over_small;
  // The export target is the loaded picture file itself, which must be refused.
  over_small.document.Path = Here("small.bmp").string();
  dialogs.exports.push_back(over_small);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  ASSERT_EQ(reports.errors.size(), 1u);
  EXPECT_NE(reports.errors[0].find("is the picture"), std::string::npos);
  // The refusal happens before writing, so the picture's bytes are unchanged.
  EXPECT_EQ(ReadFile(Here("small.bmp")), GrayBmp(30, 20, 0));

  // Answered, the same file loads.
  dialogs.scale_answers = {std::nullopt};
  LoadPicture(Here("large.bmp"));
  EXPECT_EQ(form.Picture().RunSize(), (PixelSize{500, 301}));
  EXPECT_NE(test::Widget<PictureBox>(form, "Image1")->Image(), small);
}

// The black picture of more cells than the command line warns of.
constexpr int kLargeWidth = 600, kLargeHeight = 500;

TEST_F(RunTest, ALargeDocumentIsAskedAboutFirstAndCancelledWritesNothing) {
  WriteFile(Here("small.bmp"), GrayBmp(30, 20, 0));
  LoadPicture(Here("small.bmp"));
  Generate();
  ASSERT_TRUE(reports.errors.empty());
  EXPECT_TRUE(dialogs.large_questions.empty());  // a small run is not asked about
  const std::string small_document = ReadFile(Here(kOutputFileName));
  // One open request, for the small document just generated.
  ASSERT_EQ(opener.requests.size(), 1u);

  WriteFile(Here("large.bmp"), GrayBmp(kLargeWidth, kLargeHeight, 0));
  dialogs.scale_answers = {std::nullopt};  // every pixel
  LoadPicture(Here("large.bmp"));

  // Cancelled: output.htm, written in place, is not even opened.
  dialogs.large_answers = {false};
  Generate();
  ASSERT_EQ(dialogs.large_questions.size(), 1u);
  // 600 * 500 = 300000 cells; the figures work out to about 80 bytes per cell for HTML and,
  // further below, about 50 for SVG.
  EXPECT_EQ(dialogs.large_questions[0],
            "the document will hold 300000 cells (about 24 MB) for the 600 x 500 pixels of the "
            "picture, more than a browser shows quickly.");
  // Cancelling happens before output.htm is touched, so the earlier small document is still there.
  EXPECT_EQ(ReadFile(Here(kOutputFileName)), small_document);
  EXPECT_EQ(opener.requests.size(), 1u);
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_TRUE(reports.messages.empty());

  // "Export..." asks in the terms of its format.
  ExportChoice svg;
  svg.document.Path = Here("large.svg").string();
  // Only the format changes: the question uses the SVG wording and estimate for the same 300000
  // cells.
  svg.document.Format = DocumentFormat::Svg;
  dialogs.exports.push_back(svg);
  dialogs.large_answers = {false};
  test::Widget<QPushButton>(form, "ExportButton")->click();
  ASSERT_EQ(dialogs.large_questions.size(), 2u);
  EXPECT_EQ(dialogs.large_questions[1],
            "the SVG will hold 300000 cells (about 15 MB), more than a viewer shows quickly.");
  // The cancelled export creates no file and opens nothing.
  EXPECT_FALSE(fs::exists(Here("large.svg")));
  EXPECT_EQ(opener.requests.size(), 1u);

  // Go on: the whole document, opened.
  dialogs.large_answers = {true};
  // Each run over the limit asks again; an earlier answer is not remembered.
  Generate();
  EXPECT_EQ(dialogs.large_questions.size(), 3u);
  EXPECT_EQ(test::CellGlyphs(ReadFile(Here(kOutputFileName))).size(),
            std::size_t{kLargeWidth} * kLargeHeight);
  EXPECT_EQ(opener.requests.size(), 2u);
  EXPECT_TRUE(reports.errors.empty());
}

// The real question, asked in the middle of a run: the run's input filter
// lets the keys reach it, the window's controls stay disabled meanwhile.
class RealLargeQuestion : public test::CannedDialogs {
 public:
  // Only this question goes through the real dialog; pictures and every other answer still come
  // from the inherited canned queues.
  bool AskLargeDocument(QWidget* owner, const QString& cost) override {
    return real.AskLargeDocument(owner, cost);
  }
  StandardDialogs real;
};

TEST_F(RunTest, TheLargeDocumentQuestionTakesKeysDuringTheRunAndCancelIsItsDefault) {
  // A second window is built on `real` because the fixture's form uses the fully canned dialogs.
  RealLargeQuestion real;
  TForm1 window(application, opener, random, real);
  window.show();
  WriteFile(Here("large.bmp"), GrayBmp(kLargeWidth, kLargeHeight, 0));
  real.pictures.push_back(QString::fromStdString(Here("large.bmp").string()));
  test::Widget<QPushButton>(window, "Button2")->click();  // no scale answer: every pixel

  const struct {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool written;
  } cases[] = {
      {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
      {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
      {"Go on",
       [](QMessageBox* box) {
         for (QAbstractButton* b : box->buttons()) {
           if (b->text() == "Go on") QTest::mouseClick(b, Qt::LeftButton);
         }
       },
       true},
  };
  // Each case removes the output first, so fs::exists afterwards tells whether that case's run
  // wrote it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Here(kOutputFileName));
    bool asked = false, stuck = false;
    QObject pending;  // ends the answer's timers with the case
    // The run takes in its queued input before it asks: this may come first.
    std::function<void()> answer = [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) {
        QTimer::singleShot(0, &pending, answer);
        return;
      }
      asked = true;
      // The object name tells this box apart from any other modal widget that could be active.
      EXPECT_EQ(box->objectName(), "LargeDocumentQuestion");
      EXPECT_EQ(box->windowTitle(), window.windowTitle());
      EXPECT_EQ(box->text().toStdString(),
                "the document will hold 300000 cells (about 24 MB) for the 600 x 500 pixels of "
                "the picture, more than a browser shows quickly.");
      QStringList captions;
      for (QAbstractButton* b : box->buttons()) captions << b->text();
      captions.sort();
      EXPECT_EQ(captions, (QStringList{"Cancel", "Go on"}));
      // Cancel being the default is why the Return case writes nothing.
      EXPECT_EQ(box->defaultButton()->text(), "Cancel");
      // Button1 is still disabled while the question is up, so the controls stay off for the whole
      // run.
      EXPECT_FALSE(test::Widget<QPushButton>(window, "Button1")->isEnabled());
      // Answering closes the modal box, handing control back to the run that asked.
      c.answer(box);
    };
    QTimer::singleShot(0, &pending, answer);
    // Input the run would drop leaves the question open: closed here instead.
    QTimer stop;
    stop.setSingleShot(true);
    // After 3 seconds a still-open modal box means the keys never reached it; rejecting it ends
    // its loop so click() can return, and `stuck` records the failure.
    QObject::connect(&stop, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        stuck = true;
        box->reject();
      }
    });
    stop.start(3000);
    // click() returns only after the whole run, including the question's modal loop, so both
    // timers fire inside this call.
    test::Widget<QPushButton>(window, "Button1")->click();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(stuck);
    EXPECT_EQ(fs::exists(Here(kOutputFileName)), c.written);
    // The generate button is enabled again in every case, written or cancelled.
    EXPECT_TRUE(test::Widget<QPushButton>(window, "Button1")->isEnabled());
  }
  EXPECT_TRUE(reports.errors.empty());
}

TEST_F(RunTest, ARunWithoutCellsIsToldInTheCommandLinesWordsAndStillWrittenAndOpened) {
  const std::string none = "the document holds no cell: ";
  const struct {
    const char* name;
    const char* box;
    const char* value;
    std::string message;
  } cases[] = {
      {"maximum equal to minimum", "Edit6", "3",
       none + "the minimum and the maximum font size are both 3, which leaves no step between "
              "them; a --max-size above --min-size gives the dark pixels their sizes."},
      {"a base of -100", "Edit7", "-100",
       none + "the sizes give no gray value a font size above 0."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Here(kOutputFileName));
    reports.messages.clear();
    opener.requests.clear();
    // Edit6 and Edit7 take values that leave no cell; the old text is put back after each case so
    // the next case starts from the window's defaults.
    QLineEdit* box = test::Widget<QLineEdit>(form, c.box);
    const QString before = box->text();
    box->setText(QString::fromLatin1(c.value));
    Generate();
    // A run without cells is told as a message, not an error, and its empty document is still
    // written and opened.
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_EQ(reports.messages, std::vector<std::string>{c.message});
    ASSERT_TRUE(fs::exists(Here(kOutputFileName)));
    EXPECT_TRUE(test::CellGlyphs(ReadFile(Here(kOutputFileName))).empty());
    EXPECT_EQ(opener.requests.size(), 1u);
    box->setText(before);
  }
  // A run with cells tells nothing.
  reports.messages.clear();
  Generate();
  EXPECT_TRUE(reports.messages.empty());
  EXPECT_FALSE(test::CellGlyphs(ReadFile(Here(kOutputFileName))).empty());
}

TEST_F(RunTest, TheRunsWarningsAreToldAfterItButNotTheFontTheFontBoxNames) {
  // A white picture on a poster: no sheet holds a cell, and the document's
  // font (Verdana, not installed here) is drawn in another.
  WriteFile(Here("white.bmp"), GrayBmp(30, 20, 255));
  LoadPicture(Here("white.bmp"));
  ExportChoice poster;
  poster.document.Path = Here("poster.pdf").string();
  poster.document.Format = DocumentFormat::Pdf;
  // A4 sheets tiled into an A2 poster; with a white picture this yields both the no-cell and the
  // poster warning.
  poster.document.Page = ParsePageSize("A4");
  poster.document.Poster = ParsePageSize("A2");
  dialogs.exports.push_back(poster);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  EXPECT_TRUE(reports.errors.empty());
  ASSERT_EQ(reports.messages.size(), 2u);
  // rfind(prefix, 0) == 0 checks that the message starts with the prefix.
  EXPECT_EQ(reports.messages[0].rfind("the document holds no cell: ", 0), 0u);
  EXPECT_EQ(reports.messages[1].rfind("poster: no sheet holds a cell; only the first of its ", 0),
            0u)
      << reports.messages[1];
  for (const std::string& message : reports.messages) {
    // The document's font is drawn in another, yet no message reports it as not installed.
    EXPECT_EQ(message.find("is not installed"), std::string::npos) << message;
  }
  EXPECT_TRUE(fs::exists(Here("poster.pdf")));
}

// The window's own widgets by name, and whether each is enabled.
std::map<std::string, bool> EnabledStates(const QWidget& window) {
  std::map<std::string, bool> states;
  // Only direct children that are not windows of their own count, keyed by object name; the
  // preview is checked separately through form.Preview().
  for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isWindow()) states[w->objectName().toStdString()] = w->isEnabled();
  }
  return states;
}

// Counts the paints of a widget made while it was disabled.
class DisabledPaints : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The static_cast relies on the filter being installed only on widgets; returning false lets
    // every paint through.
    if (event->type() == QEvent::Paint && !static_cast<QWidget*>(watched)->isEnabled()) ++paints;
    return false;
  }
  int paints = 0;
};

TEST_F(RunTest, TheControlsAreDisabledAndDrawnSoWhileARunLastsAndEnabledAfterIt) {
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  test::Widget<QPushButton>(form, "PreviewButton")->click();
  ASSERT_NE(form.Preview(), nullptr);
  // The form is made active again after the preview opened, since the focus checks below need the
  // form active.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  std::map<std::string, bool> expected_during;
  // Every control starts enabled; during a run only the labels and ProgressBar1 are expected to
  // stay enabled.
  for (const auto& [name, enabled] : EnabledStates(form)) {
    ASSERT_TRUE(enabled) << name;
    const QWidget* w = test::Widget<QWidget>(form, name.c_str());
    // The labels say what they say, the progress bar shows the run.
    expected_during[name] = qobject_cast<const QLabel*>(w) || name == "ProgressBar1";
  }
  const std::map<std::string, bool> all_enabled = EnabledStates(form);
  DisabledPaints painted;
  QPushButton* generate = test::Widget<QPushButton>(form, "Button1");
  generate->installEventFilter(&painted);
  // The clock of a run that lasts: a second passes at each reading.
  form.SetRunClock([t = std::chrono::steady_clock::time_point{}]() mutable {
    return t += std::chrono::seconds(1);
  });

  for (const bool export_run : {false, true}) {
    SCOPED_TRACE(export_run ? "Export" : "Generate");
    // A different edit per pass shows that focus returns to whichever control had it.
    QLineEdit* focused = test::Widget<QLineEdit>(form, export_run ? "Edit3" : "Edit1");
    focused->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focused);
    std::map<std::string, bool> during;
    bool preview_during = true;
    int paints_during = -1;
    // The hook runs when the result is opened, which is still inside the run, so it snapshots the
    // states mid-run.
    opener.during_open = [&] {
      during = EnabledStates(form);
      preview_during = form.Preview()->isEnabled();
      paints_during = painted.paints;
    };
    // Reset so the count covers only this run's paints.
    painted.paints = 0;
    if (export_run) {
      ExportChoice choice;
      choice.document.Path = Here("export.htm").string();
      dialogs.exports.push_back(choice);
      test::Widget<QPushButton>(form, "ExportButton")->click();
    } else {
      generate->click();
    }
    // The streamed reports.errors[0] is evaluated only when the assertion fails, so an empty list
    // is never indexed.
    ASSERT_TRUE(reports.errors.empty()) << reports.errors[0];
    EXPECT_EQ(during, expected_during);
    EXPECT_FALSE(preview_during);
    EXPECT_GE(paints_during, 1);  // drawn disabled without the event loop
    EXPECT_EQ(EnabledStates(form), all_enabled);
    EXPECT_TRUE(form.Preview()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), focused);
  }

  // A run that fails at its end enables them again as well.
  painted.paints = 0;
  // Throwing from the opener makes the run fail at its very end, after its controls have been
  // drawn disabled.
  opener.during_open = [] { throw Exception("no browser"); };
  generate->click();
  // ReportText gives the text the Application reports for a given message.
  EXPECT_EQ(reports.errors, std::vector<std::string>{ReportText("no browser")});
  EXPECT_GE(painted.paints, 1);
  EXPECT_EQ(EnabledStates(form), all_enabled);
  EXPECT_TRUE(form.Preview()->isEnabled());

  // A run over before it lasts leaves them as they are rather than flicker.
  const auto start = std::chrono::steady_clock::now();
  // A clock that never moves makes the run seem instant: controls stay enabled and nothing is
  // painted disabled.
  form.SetRunClock([start] { return start; });
  painted.paints = 0;
  std::map<std::string, bool> during;
  opener.during_open = [&] { during = EnabledStates(form); };
  generate->click();
  EXPECT_EQ(during, all_enabled);
  EXPECT_EQ(painted.paints, 0);
}

TEST_F(RunTest, KeepTheTextInUnicodeBesideGenerateWritesUtf8AndIsOffAtFirst) {
  QCheckBox* unicode = test::Widget<QCheckBox>(form, "GenerateUnicode");
  EXPECT_FALSE(unicode->isChecked());
  // The tooltip mentions UTF-8.
  EXPECT_NE(unicode->toolTip().indexOf("UTF-8"), -1);
  // The box's rectangle overlaps no other control of the window.
  for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w != unicode && !w->isWindow()) {
      EXPECT_FALSE(w->geometry().intersects(unicode->geometry())) << w->objectName().toStdString();
    }
  }
  // Two characters outside Latin-1, which only a Unicode document can hold as cells.
  test::Widget<QPlainTextEdit>(form, "Memo1")
      ->setPlainText(QString::fromUtf8("snow \u2603 \u03a9"));

  unicode->setChecked(true);
  Generate();
  ASSERT_TRUE(reports.errors.empty()) << reports.errors[0];
  const std::string kept = ReadFile(Here(kOutputFileName));
  // The UTF-8 document declares its charset; the classic one below declares none.
  EXPECT_NE(kept.find("charset=utf-8"), std::string::npos);
  std::set<std::string> glyphs;
  for (const std::string& g : test::CellGlyphs(kept)) glyphs.insert(g);
  EXPECT_TRUE(glyphs.count("\u2603") && glyphs.count("\u03a9"));
  // Neither character was replaced by '?'.
  EXPECT_FALSE(glyphs.count("?"));
  // The preview draws what Generate writes.
  PreviewJob job = form.MakePreviewJob();
  EXPECT_TRUE(job.settings.Unicode);
  // missing counts the characters the document cannot hold: 0 here, 2 below, where both become '?'
  // cells.
  EXPECT_EQ(job.missing, 0);

  unicode->setChecked(false);
  Generate();
  const std::string classic = ReadFile(Here(kOutputFileName));
  EXPECT_EQ(classic.find("charset"), std::string::npos);
  EXPECT_NE(classic.find(">?</div>"), std::string::npos);
  job = form.MakePreviewJob();
  EXPECT_FALSE(job.settings.Unicode);
  EXPECT_EQ(job.missing, 2);
}

// What the export dialog shows, as its state.
ExportDialogState Shown(QFileDialog& dialog) {
  ExportDialogState s;
  // value(0) gives an empty string when no file is selected.
  s.file = dialog.selectedFiles().value(0);
  s.filter = dialog.selectedNameFilter();
  s.page = dialog.findChild<QComboBox*>("ExportPage")->currentIndex();
  s.margin = dialog.findChild<QLineEdit*>("ExportMargin")->text();
  s.orientation = dialog.findChild<QComboBox*>("ExportOrientation")->currentIndex();
  s.dpi = dialog.findChild<QSpinBox*>("ExportDpi")->value();
  s.colour = dialog.findChild<QCheckBox*>("ExportColour")->isChecked();
  s.unicode = dialog.findChild<QCheckBox*>("ExportUnicode")->isChecked();
  s.light_on_dark = dialog.findChild<QCheckBox*>("ExportLightOnDark")->isChecked();
  s.join_lines = dialog.findChild<QCheckBox*>("ExportJoinLines")->isChecked();
  s.poster = dialog.findChild<QCheckBox*>("ExportPoster")->isChecked();
  s.poster_size = dialog.findChild<QComboBox*>("ExportPosterSize")->currentText();
  return s;
}

// Mirrors Shown, writing each field back into the dialog's controls.
void Show(QFileDialog& dialog, const ExportDialogState& s) {
  dialog.selectNameFilter(s.filter);
  dialog.selectFile(s.file);
  dialog.findChild<QComboBox*>("ExportPage")->setCurrentIndex(s.page);
  dialog.findChild<QLineEdit*>("ExportMargin")->setText(s.margin);
  dialog.findChild<QComboBox*>("ExportOrientation")->setCurrentIndex(s.orientation);
  dialog.findChild<QSpinBox*>("ExportDpi")->setValue(s.dpi);
  dialog.findChild<QCheckBox*>("ExportColour")->setChecked(s.colour);
  dialog.findChild<QCheckBox*>("ExportUnicode")->setChecked(s.unicode);
  dialog.findChild<QCheckBox*>("ExportLightOnDark")->setChecked(s.light_on_dark);
  dialog.findChild<QCheckBox*>("ExportJoinLines")->setChecked(s.join_lines);
  dialog.findChild<QCheckBox*>("ExportPoster")->setChecked(s.poster);
  dialog.findChild<QComboBox*>("ExportPosterSize")->setCurrentText(s.poster_size);
}

// All fields in one line, so a failed EXPECT_EQ prints the whole state; the five flags run
// together as 0/1 digits, e.g. "11111" when all are set.
std::string Described(const ExportDialogState& s) {
  return (s.file + " | " + s.filter + " | " + QString::number(s.page) + " " + s.margin + " " +
          QString::number(s.orientation) + " " + QString::number(s.dpi) + " " +
          QString::number(s.colour) + QString::number(s.unicode) +
          QString::number(s.light_on_dark) + QString::number(s.join_lines) +
          QString::number(s.poster) + " " + s.poster_size)
      .toStdString();
}

// Answers the next export dialog: notes what it shows, then shows `set`
// (if given) and saves, or cancels.
void AnswerExport(ExportDialogState* shown, const std::optional<ExportDialogState>& set,
                  bool save = true) {
  // Posted with a zero timer because ExportDocument blocks in the dialog's modal loop; the
  // callback runs inside that loop. It captures by value, so `set` is copied, while `shown` must
  // outlive the dialog.
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->objectName(), "ExportDialog");
    *shown = Shown(*dialog);
    if (set) Show(*dialog, *set);
    // Calling the accept or reject slot by name ends the modal loop as a save or a cancel.
    QMetaObject::invokeMethod(dialog, save ? "accept" : "reject");
  });
}

TEST(ExportDialog, KeepsEveryChoiceFromOneExportToTheNextOfTheSession) {
  test::TempDir dir;
  ExportDialogState chosen;
  chosen.file = QString::fromStdString(dir / "poster.pdf");
  chosen.filter = "PDF document (*.pdf)";
  chosen.page = 4;  // A3
  chosen.margin = "5mm";
  chosen.orientation = 2;
  chosen.dpi = 150;
  // The chained assignment sets all five flags to true.
  chosen.colour = chosen.unicode = chosen.light_on_dark = chosen.join_lines = chosen.poster = true;
  chosen.poster_size = "A1";

  StandardDialogs dialogs;
  ExportDialogState first, second, third, fourth;
  // Armed before each ExportDocument call so the timer is already pending when that dialog opens.
  AnswerExport(&first, chosen);
  const std::optional<ExportChoice> a = dialogs.ExportDocument(nullptr, {});
  ASSERT_TRUE(a);
  AnswerExport(&second, std::nullopt);  // saved as it opens
  const std::optional<ExportChoice> b = dialogs.ExportDocument(nullptr, {});
  // What the second dialog opened with is exactly what was chosen in the first.
  EXPECT_EQ(Described(second), Described(chosen));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->document.Path, a->document.Path);
  EXPECT_EQ(b->document.Format, DocumentFormat::Pdf);
  // Orientation index 2 came back as Landscape.
  EXPECT_EQ(b->document.Turn, Orientation::Landscape);
  ASSERT_TRUE(b->document.Page && b->document.Poster && b->document.MarginPt);
  EXPECT_EQ(b->document.Page->width_pt, a->document.Page->width_pt);
  EXPECT_EQ(b->document.Poster->width_pt, a->document.Poster->width_pt);
  EXPECT_EQ(*b->document.MarginPt, *a->document.MarginPt);
  EXPECT_TRUE(b->colour && b->unicode && b->light_on_dark && b->join_lines);

  // A cancelled dialog's changes are not kept.
  ExportDialogState changed = chosen;
  changed.margin = "20mm";
  changed.colour = false;
  AnswerExport(&third, changed, false);
  // A cancelled dialog returns no choice.
  EXPECT_FALSE(dialogs.ExportDocument(nullptr, {}));
  AnswerExport(&fourth, std::nullopt, false);
  EXPECT_FALSE(dialogs.ExportDocument(nullptr, {}));
  // The fourth dialog opens with `chosen`, not `changed`: the cancelled third dialog's edits were
  // dropped.
  EXPECT_EQ(Described(fourth), Described(chosen));

  // A new session starts from the dialog's own defaults: nothing is saved.
  StandardDialogs fresh;
  ExportDialogState anew;
  AnswerExport(&anew, std::nullopt, false);
  EXPECT_FALSE(fresh.ExportDocument(nullptr, {}));
  // A fresh StandardDialogs shows what the first dialog showed, so the remembered choices belong
  // to each StandardDialogs instance.
  EXPECT_EQ(Described(anew), Described(first));
  EXPECT_EQ(anew.page, 0);
  EXPECT_EQ(anew.margin, "10mm");
  EXPECT_FALSE(anew.poster || anew.colour || anew.unicode);
}

TEST(ExportDialog, AfterAFailedExportTheWindowsDialogOpensWithTheSameChoices) {
  test::InTempDir cwd;
  test::RecordingReports reports;
  Application application{reports};
  test::HookedOpener opener;
  RandomGenerator random;
  StandardDialogs dialogs;
  // The window uses the real StandardDialogs, so its export button opens the actual dialog that
  // AnswerExport answers.
  TForm1 form{application, opener, random, dialogs};
  form.show();

  // A page for an HTML document is refused: nothing is written.
  ExportDialogState chosen;
  chosen.file = QString::fromStdString((cwd.dir.path() / "mosaic.htm").string());
  chosen.filter = "HTML document (*.htm *.html)";
  chosen.page = 5;  // A4
  chosen.margin = "12mm";
  chosen.colour = true;
  chosen.poster_size = "A1";
  ExportDialogState first, again;
  AnswerExport(&first, chosen);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  // The HTML filter with page index 5 is refused with kPageOnHtml before anything is written.
  EXPECT_EQ(reports.errors, std::vector<std::string>{ReportText(msg::kPageOnHtml)});
  EXPECT_FALSE(fs::exists(cwd.dir.path() / "mosaic.htm"));

  // Opened again, it holds them; the page put back, it writes.
  ExportDialogState fixed = chosen;
  // 0 is the dialog's default page index, as a fresh dialog shows in the previous test.
  fixed.page = 0;
  AnswerExport(&again, fixed);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  // The reopened dialog showed `chosen`, page included, even though that export failed.
  EXPECT_EQ(Described(again), Described(chosen));
  // Still only the one earlier error: the second export wrote its file and was opened once.
  EXPECT_EQ(reports.errors.size(), 1u);
  EXPECT_TRUE(fs::exists(cwd.dir.path() / "mosaic.htm"));
  EXPECT_EQ(opener.requests.size(), 1u);
}

}  // namespace
}  // namespace gq
