// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "UiSupport.h"
#include "documents/DocumentErrors.h"
#include "sources/SamplePicture.h"
#include "ui/ExportDialog.h"
#include "ui/FontDialog.h"
#include "ui/OpenPictureDialog.h"
#include "ui/WindowDialogs.h"

namespace gq {
namespace {

using test::WriteFile;

// Answers the export dialog once it is shown: ticks "Keep the text in
// Unicode" as asked, names the file and saves.
std::optional<ExportChoice> Export(const std::string& path, bool keep_unicode,
                                   bool* offered = nullptr) {
  // The answer is queued before ExportDocument is called, because that call blocks inside the
  // dialog's own event loop until the dialog closes. A zero-delay timer fires only once that loop
  // runs, and by then the export dialog is the active modal widget.
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->objectName(), "ExportDialog");
    auto* unicode = dialog->findChild<QCheckBox*>(QStringLiteral("ExportUnicode"));
    ASSERT_NE(unicode, nullptr);
    // The box counts as offered only when it is visible and still unticked. Setting it afterwards
    // tests that the tick travels into the choice, not what the box starts with.
    if (offered) *offered = unicode->isVisible() && !unicode->isChecked();
    EXPECT_EQ(unicode->text(), "Keep the text in Unicode");
    unicode->setChecked(keep_unicode);
    dialog->selectFile(QString::fromStdString(path));
    // Accepting ends the dialog's event loop, so ExportDocument returns with the choice built from
    // the ticked box and the selected file.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  StandardDialogs dialogs;
  // The second argument lists files the document must not replace; the refusal test below passes
  // the loaded picture and text there. Empty here, so any name is taken.
  return dialogs.ExportDocument(nullptr, {});
}

TEST(ExportDialog, KeepTheTextInUnicodeIsAsked) {
  test::TempDir dir;
  bool offered = false;
  // A ".pdf" name gives the PDF format, and the path comes back unchanged. The second round with
  // ".htm" checks that the suffix, not the earlier round, picks the format.
  std::optional<ExportChoice> choice = Export((dir / "mosaic.pdf"), true, &offered);
  EXPECT_TRUE(offered);  // shown, and unticked at first
  ASSERT_TRUE(choice);
  EXPECT_TRUE(choice->unicode);
  EXPECT_EQ(choice->document.Format, DocumentFormat::Pdf);
  EXPECT_EQ(choice->document.Path, dir / "mosaic.pdf");
  choice = Export((dir / "mosaic.htm"), false);
  ASSERT_TRUE(choice);
  EXPECT_FALSE(choice->unicode);
  EXPECT_EQ(choice->document.Format, DocumentFormat::Html);
}

// One filter a format, named by its suffixes; under each, a name typed
// without a suffix takes the format's and is written in the format.
TEST(ExportDialog, OffersOneFilterAFormatAndANameWithoutSuffixTakesItsFormat) {
  // The filters are in this order, and each case below picks one by its index into this list.
  // Index 0, HTML, is also the filter a fresh dialog starts on, which is why its default suffix is
  // "htm".
  const QStringList filters = {"HTML document (*.htm *.html)", "SVG drawing (*.svg)",
                               "PDF document (*.pdf)", "PNG picture (*.png)"};
  {
    ExportDialog dialog;
    EXPECT_EQ(dialog.nameFilters(), filters);
    EXPECT_EQ(dialog.defaultSuffix(), "htm");
  }
  struct Case {
    int filter;
    const char* suffix;
    DocumentFormat format;
  };
  test::TempDir dir;
  for (const Case& c :
       {Case{1, "svg", DocumentFormat::Svg}, Case{2, "pdf", DocumentFormat::Pdf},
        Case{3, "png", DocumentFormat::Png}, Case{0, "htm", DocumentFormat::Html}}) {
    SCOPED_TRACE(c.suffix);
    ExportDialog dialog;
    dialog.selectNameFilter(filters[c.filter]);
    // Selecting a filter from code does not emit filterSelected, so the test emits it the way a
    // user's pick would. The dialog's default suffix follows that signal.
    emit dialog.filterSelected(filters[c.filter]);
    EXPECT_EQ(dialog.defaultSuffix(), c.suffix);
    // The dialog is the timer's context, so the answer is dropped if the dialog is gone before the
    // timer fires. The name "mosaic" has no suffix, so the default suffix set above decides the
    // format.
    QTimer::singleShot(0, &dialog, [&] {
      dialog.selectFile(QString::fromStdString(dir / "mosaic"));
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    // Ask runs the dialog modally; the queued answer selects the file and accepts from inside its
    // loop.
    const std::optional<ExportChoice> choice = dialog.Ask();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->document.Format, c.format);
  }
}

// Each showing of the export dialog: the margin typed, and the margin the
// dialog still holds when it comes back.
struct MarginRound {
  // This is the text the test types into the margin box on this showing.
  const char* typed;
  // This is the text the box must still hold when the dialog is shown again after refusing the
  // margin typed on the showing before.
  const char* kept;  // nullptr: the first showing
};

TEST(ExportDialog, PageAndMarginReachTheChoiceAndAMarginThatDoesNotFitIsAskedAgain) {
  test::TempDir dir;
  const QString path = QString::fromStdString(dir / "poster.pdf");
  // A4 portrait is 210 mm wide, so a 200 mm margin on each side leaves 210 - 400 = -190 mm and is
  // refused. "ten" has no unit and no number, so it is refused as well. " 1in " is taken: the
  // spaces are allowed, and one inch is 72 pt.
  const MarginRound rounds[] = {
      {"200mm", nullptr},  // wider than half of A4 in portrait
      {"ten", "200mm"},    // no length
      {" 1in ", "ten"},
  };
  // Counts the showings answered; it also picks this showing's round from the table.
  std::size_t shown = 0;
  // The answer keeps re-queuing itself while no visible file dialog is active. Between a refusal
  // and the next showing, the modal widget may be absent or not yet shown.
  std::function<void()> answer = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {  // not shown again yet
      QTimer::singleShot(0, answer);
      return;
    }
    // A showing beyond the table would mean a margin was refused that should have been taken.
    ASSERT_LT(shown, std::size(rounds));
    const MarginRound& round = rounds[shown++];
    SCOPED_TRACE(round.typed);
    auto* page = dialog->findChild<QComboBox*>(QStringLiteral("ExportPage"));
    auto* margin = dialog->findChild<QLineEdit*>(QStringLiteral("ExportMargin"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(margin, nullptr);
    // Only the first showing starts from the dialog's defaults: the document's own page and a 10
    // mm margin.
    if (!round.kept) {
      EXPECT_EQ(page->currentText(), "The document's own page");
      // The page box holds ten entries: the document's own page and nine named sizes. The poster
      // test relies on the poster box holding one fewer.
      EXPECT_EQ(page->count(), 10);
      EXPECT_EQ(margin->text(), "10mm");
      // A named sheet is chosen so the margin is read at all; on the document's own page it is
      // ignored, as shown at the end of this test.
      page->setCurrentText(QStringLiteral("A4"));
    } else {
      // Later showings keep the page and the rejected margin text, so the user can correct it
      // rather than retype everything.
      EXPECT_EQ(page->currentText(), "A4");
      EXPECT_EQ(margin->text(), round.kept);
    }
    margin->setText(QString::fromUtf8(round.typed));
    dialog->selectFile(path);
    // The next answer is queued before accepting, because accepting ends this loop and the next
    // showing runs a new one. After the last round nothing is queued, so the dialog is expected to
    // close for good.
    if (shown < std::size(rounds)) QTimer::singleShot(0, answer);
    QMetaObject::invokeMethod(dialog, "accept");
  };
  QTimer::singleShot(0, answer);
  StandardDialogs dialogs;
  // One call covers every showing: the refused margins never return to the caller, only the final
  // choice does.
  const std::optional<ExportChoice> choice = dialogs.ExportDocument(nullptr, {});
  EXPECT_EQ(shown, std::size(rounds));
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->document.Path, path.toStdString());
  EXPECT_EQ(choice->document.Format, DocumentFormat::Pdf);
  ASSERT_TRUE(choice->document.Page);
  // The page arrives in points, converted from A4's 210 × 297 mm.
  EXPECT_NEAR(choice->document.Page->width_pt, 210 * kPtPerMm, 1e-9);
  EXPECT_NEAR(choice->document.Page->height_pt, 297 * kPtPerMm, 1e-9);
  // This is " 1in " after trimming: one inch is exactly 72 pt, so an exact comparison is fine.
  EXPECT_EQ(choice->document.MarginPt, 72.0);

  // On the document's own page the margin is not read.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Index 0 is the document's own page; with it, even an unreadable margin such as "ten" does
    // not block the export.
    dialog->findChild<QComboBox*>(QStringLiteral("ExportPage"))->setCurrentIndex(0);
    dialog->findChild<QLineEdit*>(QStringLiteral("ExportMargin"))->setText("ten");
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  const std::optional<ExportChoice> own = dialogs.ExportDocument(nullptr, {});
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->document.Page);
  // Neither a page nor a margin is set, so PageOptionsOf falls back to the default margin of a
  // plain PageOptions.
  EXPECT_FALSE(own->document.MarginPt);
  EXPECT_EQ(PageOptionsOf(own->document).margin_pt, PageOptions{}.margin_pt);
}

TEST(ExportDialog, TheLoadedPictureAndTextAreRefusedBeforeTheReplaceQuestion) {
  test::TempDir dir;
  WriteFile(dir / "photo.jpg", "the photo");
  WriteFile(dir / "words.txt", "the words");
  // The name typed, and the refusal it gets (empty: taken).
  const std::pair<std::string, std::string> rounds[] = {
      {dir / "photo.jpg",
       dir / "photo.jpg" + ": is the picture; the document would be written over it."},
      {dir / "words.txt",
       dir / "words.txt" + ": is the text; the document would be written over it."},
      {dir / "mosaic.pdf", ""},
  };
  // Counts the names typed so far; it also indexes the rounds.
  std::size_t typed = 0;
  std::vector<std::string> refusals;
  std::function<void()> answer = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // A refusal comes as a message box over the file dialog. It is recorded, closed, and the next
    // answer is queued, so the file dialog shown again can be answered.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // The refusal, not the file dialog's question whether to replace.
      refusals.push_back(box->text().toStdString());
      // The refusal is shown with the critical icon, unlike the file dialog's own question about
      // replacing a file.
      EXPECT_EQ(box->icon(), QMessageBox::Critical);
      box->accept();
      QTimer::singleShot(0, answer);
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog || !dialog->isVisible()) {
      QTimer::singleShot(0, answer);
      return;
    }
    ASSERT_LT(typed, std::size(rounds));
    dialog->selectFile(QString::fromStdString(rounds[typed++].first));
    // As in the margin test, the next answer must be queued before accepting ends the current
    // loop.
    if (typed < std::size(rounds)) QTimer::singleShot(0, answer);
    QMetaObject::invokeMethod(dialog, "accept");
  };
  QTimer::singleShot(0, answer);
  StandardDialogs dialogs;
  const std::optional<ExportChoice> choice =
      dialogs.ExportDocument(nullptr, {dir / "photo.jpg", dir / "words.txt"});
  EXPECT_EQ(typed, std::size(rounds));
  // Exactly two refusals, one for each protected file, in the order they were typed.
  EXPECT_EQ(refusals, (std::vector<std::string>{rounds[0].second, rounds[1].second}));
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->document.Path, dir / "mosaic.pdf");
  // The protected files keep their contents, so nothing was written over them before the refusal.
  EXPECT_EQ(test::ReadFile(dir / "photo.jpg"), "the photo");
  EXPECT_EQ(test::ReadFile(dir / "words.txt"), "the words");
}

TEST(ExportDialog, PosterOfSeveralSheetsReachesTheChoiceWithThePageAsItsSheet) {
  test::TempDir dir;
  const QString path = QString::fromStdString(dir / "sheets.pdf");
  // Each showing: what is set before saving.
  struct Round {
    const char* page;
    const char* margin;
    const char* poster;  // nullptr: the box unticked
  };
  // The first three rounds are refused in turn: a poster with no sheet to print on, and two
  // margins that leave too little tile. Only the fourth is taken, with a 5 mm margin on A4 and a
  // tabloid poster.
  const Round rounds[] = {
      {nullptr, "10mm", "A2"},  // a poster without a sheet: asked again
      {"A4", "100mm", "A2"},    // the margin leaves no tile on an A4
      {"A4", "96mm", "A2"},     // a tile of 18 mm: no room for 10 mm of overlap
      {"A4", "5mm", "tabloid"},
  };
  std::size_t shown = 0;
  std::function<void()> answer = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {  // not shown again yet
      QTimer::singleShot(0, answer);
      return;
    }
    ASSERT_LT(shown, std::size(rounds));
    const Round& round = rounds[shown++];
    auto* poster = dialog->findChild<QCheckBox*>(QStringLiteral("ExportPoster"));
    auto* size = dialog->findChild<QComboBox*>(QStringLiteral("ExportPosterSize"));
    auto* page = dialog->findChild<QComboBox*>(QStringLiteral("ExportPage"));
    auto* margin = dialog->findChild<QLineEdit*>(QStringLiteral("ExportMargin"));
    ASSERT_TRUE(poster && size && page && margin);
    // The counter was already incremented, so 1 means the first showing.
    if (shown == 1) {
      // Unticked, its size A1 among the sizes of the page, offered once ticked.
      EXPECT_EQ(poster->text(), "Poster of several sheets");
      EXPECT_FALSE(poster->isChecked());
      EXPECT_FALSE(size->isEnabled());
      EXPECT_EQ(size->currentText(), "A1");
      // The poster sizes are the named page sizes without the document's own page.
      EXPECT_EQ(size->count(), page->count() - 1);
      poster->setChecked(true);
      EXPECT_TRUE(size->isEnabled());
    } else {
      // The tick survives each refusal because the same dialog state is shown again.
      EXPECT_TRUE(poster->isChecked());  // kept from the showing before
    }
    // A null page leaves the box on the document's own page, which is what makes the first round's
    // poster unusable.
    if (round.page) page->setCurrentText(QString::fromUtf8(round.page));
    margin->setText(QString::fromUtf8(round.margin));
    size->setCurrentText(QString::fromUtf8(round.poster));
    dialog->selectFile(path);
    if (shown < std::size(rounds)) QTimer::singleShot(0, answer);
    QMetaObject::invokeMethod(dialog, "accept");
  };
  QTimer::singleShot(0, answer);
  StandardDialogs dialogs;
  const std::optional<ExportChoice> choice = dialogs.ExportDocument(nullptr, {});
  EXPECT_EQ(shown, std::size(rounds));
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->document.Format, DocumentFormat::Pdf);
  ASSERT_TRUE(choice->document.Page && choice->document.Poster);
  EXPECT_NEAR(choice->document.Page->width_pt, 210 * kPtPerMm, 1e-9);
  // Tabloid is 11 × 17 inches, so its size arrives as 11 and 17 times the points per inch.
  EXPECT_NEAR(choice->document.Poster->width_pt, 11 * kPtPerInch, 1e-9);
  EXPECT_NEAR(choice->document.Poster->height_pt, 17 * kPtPerInch, 1e-9);
  // The last round's margin is 5 mm, converted to points.
  EXPECT_NEAR(*choice->document.MarginPt, 5 * kPtPerMm, 1e-9);
  // The overlap is left unset in the choice; the value used for it is not decided by the dialog.
  EXPECT_FALSE(choice->document.OverlapPt);  // the tool's 10 mm
  // The choice that finally got through also passes the document checks on its own.
  EXPECT_EQ(CheckDocument(choice->document), DocumentProblem::None);

  // Unticked, no poster.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QComboBox*>(QStringLiteral("ExportPage"))->setCurrentText("A3");
    // With the poster box unticked, the poster size is not carried into the choice, even though it
    // was picked on the earlier showing.
    dialog->findChild<QCheckBox*>(QStringLiteral("ExportPoster"))->setChecked(false);
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  const std::optional<ExportChoice> page = dialogs.ExportDocument(nullptr, {});
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->document.Page);
  EXPECT_FALSE(page->document.Poster);
}

// A poster is tried with each format, always on an A4 sheet with an A1 poster size.
TEST(ExportChoice, APosterGoesIntoTheRequestAsAPdfOnly) {
  MosaicRequest window;
  for (DocumentFormat format :
       {DocumentFormat::Html, DocumentFormat::Svg, DocumentFormat::Pdf, DocumentFormat::Png}) {
    SCOPED_TRACE(FormatName(format));
    ExportChoice choice;
    choice.document.Format = format;
    choice.document.Page = ParsePageSize("A4");
    choice.document.Poster = ParsePageSize("A1");
    // Each format starts from a fresh copy of the window's request, so one round's changes cannot
    // leak into the next.
    MosaicRequest request = window;
    // ApplyTo refuses a poster for every format but PDF by throwing EDocumentError. Reaching the
    // next line means the poster was wrongly accepted.
    if (format != DocumentFormat::Pdf) {
      try {
        choice.ApplyTo(request);
        ADD_FAILURE() << "a poster taken";
      } catch (const EDocumentError& e) {
        EXPECT_EQ(e.Message(), msg::kPosterNotPdf);
      }
    } else {
      choice.ApplyTo(request);
      // For PDF, both the sheet and the poster size are copied into the request's document
      // unchanged.
      ASSERT_TRUE(request.Document.Poster);
      EXPECT_EQ(request.Document.Poster->height_pt, ParsePageSize("A1")->height_pt);
      EXPECT_EQ(request.Document.Page->height_pt, ParsePageSize("A4")->height_pt);
    }
  }
}

TEST(ExportChoice, GoesIntoTheWindowsRequestAndRefusesAPageForHtml) {
  // These settings stand for what the window itself put in the request; ApplyTo must leave them
  // alone.
  MosaicRequest window;
  window.Run.Texts.Levels = "8";
  window.Run.SkipSpaces = true;
  window.Document.FontName = "Courier";
  window.WriteWhole = false;

  ExportChoice choice;
  choice.document.Path = "poster.pdf";
  choice.document.Format = DocumentFormat::Pdf;
  choice.document.Page = ParsePageSize("A5");
  choice.document.MarginPt = 36.0;
  choice.colour = choice.unicode = choice.join_lines = true;
  MosaicRequest request = window;
  // ApplyTo writes the file, its format, sheet and margin, and the three boxes into the request.
  // It keeps the window's levels, space handling, font and WriteWhole.
  choice.ApplyTo(request);
  // The window's settings and font stay; the file, its sheet and the boxes
  // are the choice's.
  EXPECT_EQ(request.Run.Texts.Levels, "8");
  EXPECT_TRUE(request.Run.SkipSpaces);
  EXPECT_EQ(request.Document.FontName, "Courier");
  EXPECT_FALSE(request.WriteWhole);
  EXPECT_EQ(request.Document.Path, "poster.pdf");
  EXPECT_EQ(request.Document.Format, DocumentFormat::Pdf);
  ASSERT_TRUE(request.Document.Page);
  EXPECT_EQ(request.Document.Page->width_pt, ParsePageSize("A5")->width_pt);
  EXPECT_EQ(request.Document.MarginPt, 36.0);
  EXPECT_TRUE(request.Run.Colour);
  EXPECT_TRUE(request.Run.Unicode);
  EXPECT_TRUE(request.Run.JoinLines);
  // No box set Invert or any colours, so they stay at their defaults.
  EXPECT_FALSE(request.Run.Invert);
  EXPECT_FALSE(request.Document.Background);
  EXPECT_FALSE(request.Document.Foreground);

  // A fresh choice with only "Light on dark" set checks that this one box alone inverts the run
  // and sets both document colours.
  choice = ExportChoice{};
  choice.light_on_dark = true;
  request = window;
  choice.ApplyTo(request);
  EXPECT_TRUE(request.Run.Invert);
  EXPECT_EQ(request.Document.Background, RgbValue{0x000000});
  EXPECT_EQ(request.Document.Foreground, RgbValue{0xFFFFFF});
  // The other boxes of the fresh choice stay unset and so stay off in the request.
  EXPECT_FALSE(request.Run.Colour || request.Run.Unicode || request.Run.JoinLines);

  // A sheet is for the drawings and the picture; an HTML document has its own.
  for (DocumentFormat format :
       {DocumentFormat::Html, DocumentFormat::Svg, DocumentFormat::Pdf, DocumentFormat::Png}) {
    SCOPED_TRACE(FormatName(format));
    choice = ExportChoice{};
    choice.document.Format = format;
    choice.document.Page = ParsePageSize("A4");
    request = window;
    // Only HTML refuses a sheet, with kPageOnHtml; the other three formats take it.
    if (format == DocumentFormat::Html) {
      try {
        choice.ApplyTo(request);
        ADD_FAILURE() << "a page for HTML taken";
      } catch (const EDocumentError& e) {
        EXPECT_EQ(e.Message(), msg::kPageOnHtml);
      }
    } else {
      EXPECT_NO_THROW(choice.ApplyTo(request));
    }
  }
}

TEST(ExportDialog, OrientationAndPixelsPerInchReachTheChoiceWhereTheyApply) {
  test::TempDir dir;
  const struct {
    const char* file;
    // The page is chosen by its name in the page box.
    const char* page;  // nullptr: the document's own page
    // This is the index in the orientation box: 0 auto, 1 portrait, 2 landscape.
    int orientation;   // its place in the box
    int dpi;           // 0: the default
    // This is the turn the choice must carry; empty where auto was kept or there is no sheet to
    // turn.
    std::optional<Orientation> turn;
    // This is the pixels per inch the choice must carry; empty where 0 kept the default or the
    // format is not a picture.
    std::optional<int> chosen_dpi;
  } cases[] = {
      {"a.png", "A4", 2, 150, Orientation::Landscape, 150},
      {"b.png", "A4", 1, 0, Orientation::Portrait, std::nullopt},
      {"c.png", "A4", 0, 600, std::nullopt, 600},                     // auto: the default
      {"d.png", nullptr, 2, 72, std::nullopt, 72},                    // no sheet to turn
      {"e.pdf", "A3", 2, 300, Orientation::Landscape, std::nullopt},  // no pixels
      {"f.svg", nullptr, 1, 300, std::nullopt, std::nullopt},
  };
  // Each case runs a new dialog; the timer lambda reads the case through the loop's reference.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = QString::fromStdString(dir / c.file);
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* orientation = dialog->findChild<QComboBox*>(QStringLiteral("ExportOrientation"));
      auto* dpi = dialog->findChild<QSpinBox*>(QStringLiteral("ExportDpi"));
      ASSERT_NE(orientation, nullptr);
      ASSERT_NE(dpi, nullptr);
      // Offered as the command line has them, at their defaults.
      EXPECT_GE(dialog->layout()->indexOf(orientation), 0);
      EXPECT_GE(dialog->layout()->indexOf(dpi), 0);
      EXPECT_EQ(orientation->count(), 3);
      EXPECT_EQ(orientation->itemText(0), "auto (the larger mosaic)");
      EXPECT_EQ(orientation->itemText(1), "portrait");
      EXPECT_EQ(orientation->itemText(2), "landscape");
      EXPECT_EQ(orientation->currentIndex(), 0);
      EXPECT_EQ(dpi->value(), 0);
      // At 0 the spin box shows its special text instead of a number. That text names the defaults
      // used when nothing is chosen: 96, or 300 on a sheet.
      EXPECT_EQ(dpi->text(), "96, or 300 on a sheet");
      EXPECT_EQ(dpi->maximum(), kMaxDpi);
      if (c.page) {
        dialog->findChild<QComboBox*>(QStringLiteral("ExportPage"))
            ->setCurrentText(QString::fromLatin1(c.page));
      }
      // For "d.png" the landscape choice is dropped because there is no sheet to turn. For "e.pdf"
      // the 300 is dropped because a PDF has no pixels.
      orientation->setCurrentIndex(c.orientation);
      dpi->setValue(c.dpi);
      dialog->selectFile(path);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    StandardDialogs dialogs;
    const std::optional<ExportChoice> choice = dialogs.ExportDocument(nullptr, {});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->document.Turn, c.turn);
    EXPECT_EQ(choice->document.Dpi, c.chosen_dpi);
    // Every case, including the dropped settings, yields a choice that passes the document checks.
    EXPECT_EQ(CheckDocument(choice->document), DocumentProblem::None);
  }
}

TEST(ScaleQuestion, OffersEachWidthWithItsCellsBesideKeepingEveryPixelAndEscapeAnswersNone) {
  // The picture is 500 × 301 pixels; each offer is a smaller width with its height in the same
  // proportion.
  const std::vector<PixelSize> offers = {{150, 90}, {250, 151}, {400, 241}};
  // Besides the buttons' captions: the default button by Return, and the
  // question closed by Escape or by its title bar's close button.
  const char* const kReturn = "Return";
  // These are markers rather than captions. They are compared by address below, which works
  // because each case reuses the same constant.
  const char* const kEscape = "Escape";
  const char* const kClose = "close";
  const struct {
    const char* clicked;
    // A chosen size answers the question, and "Keep every pixel" answers with the picture's own
    // 500 × 301. Escape and close answer with nothing.
    std::optional<PixelSize> answer;  // the picture's own size: every pixel
  } cases[] = {
      {"150 × 90 (13,500 cells)", PixelSize{150, 90}},
      {"250 × 151 (37,750 cells)", PixelSize{250, 151}},
      {kReturn, PixelSize{400, 241}},
      {"Keep every pixel", PixelSize{500, 301}},
      {kEscape, std::nullopt},
      {kClose, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clicked);
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->objectName(), "ScaleQuestion");
      EXPECT_EQ(box->text(),
                "This picture has 500 × 301 pixels, and every dark pixel becomes a character: a "
                "browser takes minutes to show a mosaic that large.");
      QStringList captions;
      for (QAbstractButton* b : box->buttons()) captions << b->text();
      // The captions are sorted so the comparison does not depend on the order the box lays out
      // its buttons.
      captions.sort();
      EXPECT_EQ(captions, (QStringList{"150 × 90 (13,500 cells)", "250 × 151 (37,750 cells)",
                                       "400 × 241 (96,400 cells)", "Keep every pixel"}));
      // The largest offer is the default, so Return picks 400 × 241 rather than keeping every
      // pixel.
      EXPECT_EQ(box->defaultButton()->text(), "400 × 241 (96,400 cells)");
      if (c.clicked == kReturn) {
        QTest::keyClick(box, Qt::Key_Return);
        return;
      }
      if (c.clicked == kEscape) {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      if (c.clicked == kClose) {
        box->close();
        return;
      }
      // The button is found by its caption and clicked; this covers both the sizes and "Keep every
      // pixel".
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == QString::fromUtf8(c.clicked)) b->click();
      }
    });
    StandardDialogs dialogs;
    EXPECT_EQ(dialogs.AskScalePicture(nullptr, {500, 301}, offers), c.answer);
  }
}

TEST(OpenPictureDialog, OffersBitmapsThenAllPicturesAndPreviewsTheSelectedFile) {
  test::TempDir dir;
  const auto sample = SamplePictureFile();
  // A valid bitmap, a file that is not a picture, an empty file and a PNG are written. Together
  // with a missing name and an empty one, they cover each way the preview can succeed or fail.
  WriteFile(dir.path() / "sample.bmp", std::string(sample.begin(), sample.end()));
  WriteFile(dir.path() / "text.bmp", "not a picture");
  WriteFile(dir.path() / "empty.bmp", "");
  WriteFile(dir.path() / "square.png",
            test::ReadFile(std::string(GQ_TEST_DATA) + "/pngsuite/png/basn2c08.png"));

  OpenPictureDialog dialog;
  // The dialog is looked for by this name, so it must not change.
  EXPECT_EQ(dialog.objectName(), "OpenPictureDialog1");
  EXPECT_EQ(
      dialog.nameFilters(),
      (QStringList{"Bitmaps (*.bmp)",
                   "Alle Bilder (*.bmp *.ico *.jpg *.jpeg *.png *.webp *.tif *.tiff *.gif)"}));
  // Opened on every picture, so that a folder of photos does not look empty;
  // the bitmaps stay on offer.
  EXPECT_EQ(dialog.selectedNameFilter(),
            "Alle Bilder (*.bmp *.ico *.jpg *.jpeg *.png *.webp *.tif *.tiff *.gif)");
  EXPECT_EQ(dialog.selectedNameFilter(), AllPicturesFilter());
  // The Qt dialog is used rather than the platform's own, so the preview pane can be part of its
  // layout.
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
  ASSERT_NE(dialog.Preview(), nullptr);
  EXPECT_GE(dialog.layout()->indexOf(dialog.Preview()), 0);

  struct Case {
    const char* file;
    bool shown;
    int width = 0, height = 0;  // of the picture shown
  };
  for (const Case& c :
       {Case{"sample.bmp", true, 300, 189}, Case{"text.bmp", false}, Case{"empty.bmp", false},
        Case{"missing.bmp", false}, Case{"square.png", true, 32, 32},
        Case{"sample.bmp", true, 300, 189}, Case{"", false}}) {
    SCOPED_TRACE(c.file);
    const QString path = QString::fromStdString((dir.path() / c.file).string());
    // Emitting currentChanged stands in for the user selecting the file in the list.
    emit dialog.currentChanged(path);
    const QPixmap shown = dialog.Preview()->pixmap();
    EXPECT_EQ(!shown.isNull(), c.shown);
    if (c.shown) {
      // Fitted into the pane, proportions kept.
      const QSize pane = dialog.Preview()->contentsRect().size();
      EXPECT_EQ(shown.width(), pane.width());
      // The height follows from the pane's width, with integer division. For example, a pane 240
      // wide shows the 300 × 189 bitmap as 240 × 151, since 240 * 189 / 300 = 151.2.
      EXPECT_EQ(shown.height(), pane.width() * c.height / c.width);
    }
  }
}

TEST(FontDialog, ScalableExistingFontsSizesFiveToFiveHundred) {
  FontDialog dialog;
  // Only scalable faces are listed, and the face box cannot be typed into, so the chosen face
  // always exists.
  EXPECT_EQ(dialog.FaceBox()->fontFilters(), QFontComboBox::ScalableFonts);
  EXPECT_FALSE(dialog.FaceBox()->isEditable());
  EXPECT_EQ(dialog.SizeBox()->minimum(), 5);
  EXPECT_EQ(dialog.SizeBox()->maximum(), 500);

  // A face the system lacks starts as the face drawn in its place.
  QFont missing(QStringLiteral("Verdana"));
  missing.setPointSize(8);
  dialog.SetCurrentFont(missing);
  // The missing Verdana resolves to whatever face Qt draws in its place, which QFontInfo reports.
  EXPECT_EQ(dialog.SelectedFont().family(), QFontInfo(missing).family());
  EXPECT_EQ(dialog.SelectedFont().pointSize(), 8);
  EXPECT_FALSE(dialog.SelectedFont().bold());

  // The spin box clamps values set from code to its range: 501 becomes 500 and 1 becomes 5.
  dialog.SizeBox()->setValue(501);
  EXPECT_EQ(dialog.SelectedFont().pointSize(), 500);
  dialog.SizeBox()->setValue(1);
  EXPECT_EQ(dialog.SelectedFont().pointSize(), 5);
}

TEST(FontDialog, TheChosenStyleGivesWeightAndSlant) {
  const QString family = QStringLiteral("DejaVu Sans");
  // The test depends on DejaVu Sans's styles, so it is skipped where the family is absent.
  if (!QFontDatabase::families().contains(family)) GTEST_SKIP() << "DejaVu Sans is not installed";
  FontDialog dialog;
  QFont start(family);
  start.setPointSize(12);
  start.setBold(true);
  start.setItalic(true);
  dialog.SetCurrentFont(start);
  ASSERT_NE(dialog.StyleList()->currentItem(), nullptr);
  EXPECT_EQ(dialog.SelectedFont().family(), family);
  // A bold start selects a style heavier than normal.
  EXPECT_GT(dialog.SelectedFont().weight(), QFont::Normal);
  // Only a family that has a slanted style can give one (DejaVu Sans's are
  // oblique).
  bool has_slant = false;
  // The expected slant comes from the installed styles, so the test holds whether or not a slanted
  // DejaVu Sans is present.
  for (const QString& style : QFontDatabase::styles(family)) {
    has_slant |= style.contains("Italic") || style.contains("Oblique");
  }
  EXPECT_EQ(dialog.SelectedFont().italic(), has_slant);

  for (int row = 0; row < dialog.StyleList()->count(); ++row) {
    const QString style = dialog.StyleList()->item(row)->text();
    SCOPED_TRACE(style.toStdString());
    // Each row picked in the style list must give that style's weight and slant, while keeping the
    // start's 12 points.
    dialog.StyleList()->setCurrentRow(row);
    EXPECT_EQ(dialog.SelectedFont().weight(), QFontDatabase::weight(family, style));
    EXPECT_EQ(dialog.SelectedFont().italic(),
              style.contains("Italic") || style.contains("Oblique"));
    EXPECT_EQ(dialog.SelectedFont().pointSize(), 12);
  }
}

TEST(FontDialog, OkWithoutAChangeKeepsFaceStyleAndSize) {
  for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans"}) {
    // GTEST_SKIP returns from the whole test, so a single missing family skips every case.
    if (!QFontDatabase::families().contains(QString::fromLatin1(family)))
      GTEST_SKIP() << family << " is not installed";
  }
  struct Case {
    QStringList families;
    int points;
    bool bold, italic;
  };
  // Their upright styles are "Book" (DejaVu) and "Regular" (Liberation); the
  // slanted ones of DejaVu Sans are oblique, of the others italic. The first
  // is the text box's own font: Verdana, drawn as DejaVu Sans where it is
  // missing.
  const Case cases[] = {
      {{"Verdana", "DejaVu Sans"}, 8, false, false},
      {{"DejaVu Sans"}, 12, true, false},
      {{"DejaVu Sans"}, 10, false, true},
      {{"DejaVu Sans"}, 14, true, true},
      {{"DejaVu Serif"}, 9, false, false},
      {{"DejaVu Serif"}, 11, false, true},
      {{"Liberation Sans"}, 9, false, false},
      {{"Liberation Sans"}, 20, true, true},
  };
  for (const Case& c : cases) {
    QFont font;
    font.setFamilies(c.families);
    font.setPointSize(c.points);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    // What Qt actually draws for this font is the expected result; for the first case that is
    // DejaVu Sans standing in for Verdana.
    const QFontInfo drawn(font);
    SCOPED_TRACE((drawn.family() + " " + drawn.styleName()).toStdString());

    FontDialog dialog;
    dialog.SetCurrentFont(font);
    dialog.show();
    // OK is pressed without touching the face, style or size, so the dialog must return what it
    // was given.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const QFont chosen = dialog.SelectedFont();
    EXPECT_EQ(QFontInfo(chosen).family(), drawn.family());
    EXPECT_EQ(QFontInfo(chosen).styleName(), drawn.styleName());
    EXPECT_EQ(chosen.pointSize(), c.points);
    EXPECT_EQ(chosen.bold(), c.bold);
    // Slanted only where a slanted face is installed (fonts-dejavu-core has
    // none; fonts-dejavu-extra has them).
    EXPECT_EQ(chosen.italic(), c.italic && drawn.italic());
  }
}

TEST(FontDialog, TypedSizeOutOfRangeIsBroughtIntoIt) {
  struct Typed {
    const char* text;
    bool by_return;  // else by OK
    int size;
  };
  // In this order: each starts from the size before it.
  const Typed typed[] = {
      {"999", true, 500}, {"3", true, 5},      {"12", false, 12},
      {"0", false, 5},    {"501", false, 500}, {"4", true, 5},
      {"500", true, 500}, {"5", false, 5},     {"99999999999999999999", true, 500},
      {"", false, 500},  // nothing typed: kept
  };
  FontDialog dialog;
  QFont start(QStringLiteral("DejaVu Sans"));
  start.setPointSize(20);
  dialog.SetCurrentFont(start);
  QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.text);
    dialog.show();
    // The old text is selected and deleted so each case types into an empty box.
    dialog.SizeBox()->setFocus();
    dialog.SizeBox()->selectAll();
    QTest::keyClick(dialog.SizeBox(), Qt::Key_Delete);
    QTest::keyClicks(dialog.SizeBox(), QString::fromLatin1(t.text));
    // Out-of-range digits are accepted while typing; clamping happens only when the dialog is
    // accepted.
    EXPECT_EQ(dialog.SizeBox()->text(), QString::fromLatin1(t.text));  // every key taken
    if (t.by_return) {
      QTest::keyClick(dialog.SizeBox(), Qt::Key_Return);  // presses OK, the default button
    } else {
      ok->click();
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog closes on either key, so it is shown again at the top of the next round.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.SelectedFont().pointSize(), t.size);
    // The box itself shows the clamped size afterwards, not the text that was typed.
    EXPECT_EQ(dialog.SizeBox()->text(), QString::number(t.size));
  }
}

TEST(ExportDialog, ColoursOfThePictureAreOfferedUncheckedAndReachTheChoice) {
  test::TempDir dir;
  // The box is left unticked in one round and ticked in the other, to show that both states reach
  // the choice.
  for (bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "checked" : "unchecked");
    const QString path = QString::fromStdString(dir / "poster.pdf");
    // Answers the dialog once its own event loop runs.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("ExportColour"));
      // The checks run only when the box is found; either way, the choice's colour must equal the
      // state asked for.
      if (box) {
        EXPECT_EQ(box->text(), "Colours of the picture");
        EXPECT_GE(dialog->layout()->indexOf(box), 0);
        EXPECT_FALSE(box->isChecked());
        box->setChecked(checked);
      }
      dialog->selectFile(path);
      // Return accepts the dialog through its default button, as a user saving would.
      QTest::keyClick(dialog, Qt::Key_Return);
    });
    StandardDialogs dialogs;
    const std::optional<ExportChoice> choice = dialogs.ExportDocument(nullptr, {});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->document.Path, path.toStdString());
    EXPECT_EQ(choice->document.Format, DocumentFormat::Pdf);
    EXPECT_EQ(choice->colour, checked);
  }
}

TEST(ExportDialog, LightOnDarkAndJoinedLinesAreOfferedUncheckedAndReachTheChoice) {
  test::TempDir dir;
  const struct {
    const char* name;
    const char* text;
    // Points at the choice's member that this box sets, so one table both drives the boxes and
    // checks the result.
    bool ExportChoice::*member;
  } boxes[] = {
      {"ExportLightOnDark", "Light on dark", &ExportChoice::light_on_dark},
      {"ExportJoinLines", "Keep a space between lines", &ExportChoice::join_lines},
  };
  // Each round ticks exactly one box, so each member is checked both ticked and unticked.
  for (const auto& ticked : boxes) {
    SCOPED_TRACE(ticked.text);
    const QString path = QString::fromStdString(dir / "poster.png");
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      for (const auto& b : boxes) {
        auto* box = dialog->findChild<QCheckBox*>(QString::fromUtf8(b.name));
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->text(), b.text);
        EXPECT_GE(dialog->layout()->indexOf(box), 0);
        EXPECT_FALSE(box->isChecked());
        // The pointers to members are compared to find the round's box; only that box is ticked.
        box->setChecked(b.member == ticked.member);
      }
      dialog->selectFile(path);
      QTest::keyClick(dialog, Qt::Key_Return);
    });
    StandardDialogs dialogs;
    const std::optional<ExportChoice> choice = dialogs.ExportDocument(nullptr, {});
    ASSERT_TRUE(choice);
    // Each member must be true only for the box ticked this round.
    for (const auto& b : boxes) EXPECT_EQ((*choice).*b.member, b.member == ticked.member) << b.name;
  }
}

}  // namespace
}  // namespace gq
