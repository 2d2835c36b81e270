// SPDX-License-Identifier: MIT
// The about dialog, driven headless.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "UiSupport.h"
#include "support/TestSupport.h"
#include "ui/_Config.h"

namespace gq {
namespace {

// Finds the named child at any depth below the dialog. When it is missing, the test is marked
// failed with the name and null is still returned, so each caller checks the result before using
// it.
template <typename T>
T* Part(QWidget& dialog, const char* name) {
  T* part = dialog.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(part, nullptr) << name;
  return part;
}

// The rectangle of the text of one line of the about text, in the
// coordinates of the about page.
QRect LineTextRect(QTextEdit& memo, int line) {
  // Block numbers follow the plain text's lines, since each newline starts a new block. The first
  // line's natural text rectangle is moved by its block's top-left in document coordinates, then
  // by the viewport's offset inside the memo's parent. No scroll offset is added, so the result
  // holds only while the text is unscrolled.
  QTextDocument* doc = memo.document();
  const QTextBlock block = doc->findBlockByNumber(line);
  const QRectF box = doc->documentLayout()->blockBoundingRect(block);
  const QRectF text = block.layout()->lineAt(0).naturalTextRect().translated(box.topLeft());
  return text.toAlignedRect().translated(memo.viewport()->mapTo(memo.parentWidget(), QPoint()));
}

// Each of red, green and blue may differ by up to 10 and alpha is ignored, so scaling or smoothing
// of the picture does not fail the test; for example 0xf6 against 0xff differs by 9 and passes.
bool Near(QRgb actual, QRgb expected) {
  return std::abs(qRed(actual) - qRed(expected)) <= 10 &&
         std::abs(qGreen(actual) - qGreen(expected)) <= 10 &&
         std::abs(qBlue(actual) - qBlue(expected)) <= 10;
}

// Checks that a label is styled as a link and covers the about line holding its text. An ASSERT
// here ends only this helper, and the calling test goes on.
void ExpectLink(QWidget* w, const QString& text, int about_line) {
  auto* link = qobject_cast<QLabel*>(w);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), text);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(link->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_TRUE(link->autoFillBackground());
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  // It hides the line it stands for, so the line reads as the link.
  auto* memo = w->window()->findChild<QTextEdit*>("Memo1");
  // The rectangle is in about-page coordinates, the same ones as the label's geometry, so
  // containment means the label lies over the line's text.
  const QRect line = LineTextRect(*memo, about_line);
  EXPECT_EQ(memo->document()->findBlockByNumber(about_line).text(), text);
  EXPECT_TRUE(link->geometry().contains(line))
      << "line at " << line.x() << "," << line.y() << " " << line.width() << "x" << line.height();
}

// A click area is a transparent label with no picture and no text, laid over part of the tips
// picture; only its hand cursor shows that it can be clicked.
void ExpectClickArea(QWidget* w) {
  auto* area = qobject_cast<QLabel*>(w);
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->pixmap().isNull());
  EXPECT_TRUE(area->text().isEmpty());
  EXPECT_FALSE(area->autoFillBackground());
  EXPECT_EQ(area->cursor().shape(), Qt::PointingHandCursor);
}

const char* const kAboutText =
    "N a m e\nGlyphquilt Generator\n\n"
    "V e r s i o n\n1.10\n\n"
    "R e l e a s e\n2026-03-14\n\n"
    "S t a t u s\nFreeware\n\n"
    "U p d a t e s\nhttps://glyphquilt.example/download\n\n"
    "A u t h o r\nThe Glyphquilt developers\n\n"
    "N o t i c e\n\u00a9 2026 The Glyphquilt developers, MIT licence\n";

// kind is matched with QObject::inherits, so a subclass also passes. container is the parent's
// object name, except for pages of PageControl1: QTabWidget puts its pages under an inner stacked
// widget, so those are checked by their tab index instead.
struct PartRow {
  const char* name;
  const char* kind;
  const char* container;
  std::optional<QRect> geometry;  // none where it follows the text or the tabs
  std::function<void(QWidget*)> content;
};

// One shown dialog is checked for its window properties first, then one table row per part. Each
// row gives the name, class, container, geometry where it is fixed, and a check of the part's own
// content.
TEST(Config, EveryPartHasItsNameKindContainerGeometryAndContent) {
  RecordingOpener opener;
  TConfig dialog(opener);
  EXPECT_FALSE(dialog.isVisible());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

  EXPECT_EQ(dialog.objectName(), "Config");
  EXPECT_EQ(dialog.windowTitle(), "Glyphquilt-Generator 1.10");
  EXPECT_EQ(dialog.size(), QSize(513, 401));
  // Equal minimum and maximum sizes leave the dialog impossible to resize.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_FALSE(dialog.isModal());
  const Qt::WindowFlags flags = dialog.windowFlags();
  // CustomizeWindowHint with only the title hint leaves the title bar without a system menu or a
  // close, minimise or maximise button.
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint));
  for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
    EXPECT_FALSE(flags.testFlag(button)) << button;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The frame's centre may lie at most one pixel off the centre of the screen's available area,
  // which allows for rounding when a size is odd.
  EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 1);

  auto* tabs = Part<QTabWidget>(dialog, "PageControl1");
  // Builds a check that the widget is the page at that tab index and that the tab carries that
  // caption.
  auto page = [tabs](int index, const char* caption) {
    return [tabs, index, caption](QWidget* w) {
      EXPECT_EQ(tabs->indexOf(w), index);
      EXPECT_EQ(tabs->tabText(index), caption);
    };
  };
  const std::vector<PartRow> rows = {
      {"PageControl1", "QTabWidget", "Config", QRect(5, 5, 502, 354),
       [](QWidget* w) {
         auto* t = static_cast<QTabWidget*>(w);
         EXPECT_EQ(t->count(), 2);
         // On the first showing the Tips page, t2, is the current one.
         EXPECT_EQ(t->currentWidget()->objectName(), "t2");
       }},
      {"t2", "QWidget", "PageControl1", std::nullopt, page(0, "Tips")},
      {"Image2", "QLabel", "t2", QRect(4, 8, 486, 313),
       [](QWidget* w) {
         // The pixmap is turned into an image so single pixels can be read; the three sample
         // points fall on a card, on the background and on the arrow.
         const QImage image = static_cast<QLabel*>(w)->pixmap().toImage();
         ASSERT_EQ(image.size(), QSize(486, 313));
         // A card, the patchwork behind the cards, and the red arrow of the
         // first emblem: colours and orientation as drawn.
         EXPECT_TRUE(Near(image.pixel(300, 20), qRgb(0xff, 0xfd, 0xf7)));
         EXPECT_TRUE(Near(image.pixel(2, 150), qRgb(0xe4, 0xd6, 0xb8)));
         EXPECT_TRUE(Near(image.pixel(122, 69), qRgb(0xc2, 0x4e, 0x3a)));
       }},
      {"Image9", "QLabel", "t2", QRect(16, 14, 465, 137), ExpectClickArea},
      {"Image5", "QLabel", "t2", QRect(16, 176, 217, 137), ExpectClickArea},
      {"Image3", "QLabel", "t2", QRect(256, 176, 225, 137), ExpectClickArea},
      {"t3", "QWidget", "PageControl1", std::nullopt, page(1, "About")},
      {"AboutShape4", "QFrame", "t3", QRect(4, 8, 486, 310),
       [](QWidget* w) {
         auto* f = static_cast<QFrame*>(w);
         EXPECT_EQ(f->frameShape(), QFrame::Box);
         EXPECT_EQ(f->frameShadow(), QFrame::Plain);
         EXPECT_TRUE(f->autoFillBackground());
         EXPECT_EQ(f->palette().color(QPalette::Window), QColor(Qt::white));
       }},
      {"Memo1", "QTextEdit", "t3", QRect(6, 32, 323, 273),
       [](QWidget* w) {
         auto* m = static_cast<QTextEdit*>(w);
         EXPECT_EQ(m->toPlainText(), QString::fromUtf8(kAboutText));
         EXPECT_TRUE(m->isReadOnly());
         EXPECT_EQ(m->frameShape(), QFrame::NoFrame);
         EXPECT_EQ(m->palette().color(QPalette::Base), QColor(Qt::white));
         // Without Tab focus, keyboard navigation passes over the about text, which stays
         // read-only.
         EXPECT_FALSE(m->focusPolicy() & Qt::TabFocus);
         EXPECT_EQ(m->viewport()->cursor().shape(), Qt::ArrowCursor);
         // Equal highlight colours when the dialog is active and when it is inactive make a
         // selection look the same after the dialog loses focus.
         EXPECT_EQ(m->palette().color(QPalette::Inactive, QPalette::Highlight),
                   m->palette().color(QPalette::Active, QPalette::Highlight));
         // Every line centred and whole, the whole text in view.
         QTextDocument* doc = m->document();
         // Every block must be centred and laid out as exactly one line, so none wraps, and no
         // line may be wider than the viewport.
         for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
           EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
           EXPECT_EQ(b.layout()->lineCount(), 1);
           EXPECT_LE(b.layout()->lineAt(0).naturalTextWidth(), m->viewport()->width())
               << b.text().toStdString();
         }
         EXPECT_LE(doc->documentLayout()->documentSize().height(), m->viewport()->height());
       }},
      {"StaticText2", "QLabel", "t3", std::nullopt,
       [](QWidget* w) {
         // Only y and height are fixed here; the label's x and width follow the text, and
         // ExpectLink checks those through the line rectangle.
         EXPECT_EQ(w->y(), 45);
         EXPECT_EQ(w->height(), 17);
         ExpectLink(w, "Glyphquilt Generator", 1);
       }},
      {"StaticText5", "QLabel", "t3", std::nullopt,
       [](QWidget* w) {
         EXPECT_EQ(w->y(), 240);
         EXPECT_EQ(w->height(), 17);
         ExpectLink(w, "The Glyphquilt developers", 16);
       }},
      {"Image10", "QLabel", "t3", QRect(344, 100, 100, 100),
       [](QWidget* w) {
         auto* l = static_cast<QLabel*>(w);
         EXPECT_EQ(l->pixmap().size(), QSize(100, 100));
         EXPECT_EQ(l->cursor().shape(), Qt::PointingHandCursor);
       }},
      {"Panel1", "QFrame", "Config", QRect(0, 360, 513, 41),
       [](QWidget* w) { EXPECT_EQ(static_cast<QFrame*>(w)->frameShape(), QFrame::NoFrame); }},
      {"Button9", "QPushButton", "Panel1", QRect(420, 8, 83, 25),
       [](QWidget* w) {
         auto* b = static_cast<QPushButton*>(w);
         EXPECT_EQ(b->text(), "OK");
         EXPECT_TRUE(b->isDefault());
       }},
  };
  // SCOPED_TRACE adds the part's name to every failure; an ASSERT inside a row's lambda ends only
  // that lambda, and the remaining rows still run.
  for (const PartRow& row : rows) {
    SCOPED_TRACE(row.name);
    QWidget* w = Part<QWidget>(dialog, row.name);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(row.kind));
    if (std::string(row.container) == "PageControl1") {
      EXPECT_NE(tabs->indexOf(w), -1);
    } else {
      EXPECT_EQ(w->parentWidget()->objectName(), row.container);
    }
    if (row.geometry) {
      EXPECT_EQ(w->geometry(), *row.geometry);
    }
    row.content(w);
  }
}

// Each case builds a fresh dialog and opener, so the list of requests starts empty and a click is
// credited to exactly one part.
TEST(Config, EachLinkOpensItsPageWithTheDialogAsOwner) {
  struct Case {
    const char* part;
    int page;
    const char* address;
  };
  const Case cases[] = {
      {"StaticText2", 1, "https://glyphquilt.example/"},
      {"StaticText5", 1, "https://glyphquilt.example/developers"},
      {"Image10", 1, "https://glyphquilt.example/developers"},
      {"Image9", 0, "https://www.gimp.org/"},
      {"Image5", 0, "https://www.gutenberg.org/"},
      {"Image3", 0, "https://www.mozilla.org/firefox/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    RecordingOpener opener;
    TConfig dialog(opener);
    dialog.show();
    // Shows the page that holds the part before clicking it.
    dialog.PageControl1->setCurrentIndex(c.page);
    QWidget* part = Part<QWidget>(dialog, c.part);
    ASSERT_NE(part, nullptr);
    // Neither another button nor a press that leaves the area opens anything.
    QTest::mouseClick(part, Qt::RightButton);
    QTest::mousePress(part, Qt::LeftButton);
    // A press inside the part followed by a release outside it, at (-5, -5), must not open
    // anything; only a left press and release inside it does.
    QTest::mouseRelease(part, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_TRUE(opener.requests.empty());

    QTest::mouseClick(part, Qt::LeftButton);
    ShellRequest expected;
    expected.owner = &dialog;
    expected.file = c.address;
    // Exactly one request must follow the single left click, with the dialog as its owner and the
    // case's address as its file.
    ASSERT_EQ(opener.requests.size(), 1u);
    EXPECT_EQ(opener.requests[0], expected);
    EXPECT_FALSE(opener.requests[0].parameters.has_value());
    EXPECT_EQ(opener.requests[0].verb, "open");
    EXPECT_EQ(opener.requests[0].show, 5);
  }
}

TEST(Config, OkHidesAndTheLastPageStaysActive) {
  RecordingOpener opener;
  TConfig dialog(opener);
  dialog.show();
  QTest::mouseClick(dialog.PageControl1->tabBar(), Qt::LeftButton, {},
                    dialog.PageControl1->tabBar()->tabRect(1).center());
  ASSERT_EQ(dialog.PageControl1->currentWidget(), dialog.t3);
  // A request to close does nothing: OK hides it (and Escape, below).
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  QTest::mouseClick(dialog.Button9, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  dialog.show();
  EXPECT_TRUE(dialog.isVisible());
  // Hiding keeps the current page, so the About page comes back when the dialog is shown again.
  EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.t3);
  EXPECT_TRUE(opener.requests.empty());
}

// Escape must hide the dialog from each focus case listed: OK and the tab bar on Tips, the about
// text and OK on About.
TEST(Config, EscapeHidesItAsOkDoesWhereverTheFocusIs) {
  struct Case {
    int page;
    const char* focus;
    std::function<QWidget*(TConfig&)> widget;
  };
  const Case cases[] = {
      {0, "OK", [](TConfig& d) { return d.Button9; }},
      {0, "the tabs", [](TConfig& d) { return d.PageControl1->tabBar(); }},
      {1, "the about text", [](TConfig& d) { return d.Memo1; }},
      {1, "OK", [](TConfig& d) { return d.Button9; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + ", " + c.focus);
    RecordingOpener opener;
    TConfig dialog(opener);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.PageControl1->setCurrentIndex(c.page);
    QWidget* focus = c.widget(dialog);
    focus->setFocus();
    // qWaitFor polls until the focus has arrived and fails after its timeout, so no key is sent
    // before the focus is settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == focus; }));
    // Another key leaves it open; Escape, pressed in the window as a user
    // presses it, hides it as OK does, the page kept for the next showing.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_X);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    EXPECT_EQ(dialog.PageControl1->currentIndex(), c.page);
    EXPECT_TRUE(opener.requests.empty());
  }
}

// The main window with the about dialog wired in as the program does it.
struct WindowWithConfig : test::WindowFixture {
  // Members are built before the constructor body runs, so config, owned by the form and sharing
  // the fixture's opener, exists when SetConfig is called.
  WindowWithConfig() { form.SetConfig(&config); }
  TConfig config{opener, &form};
};

// Counts top-level widgets that are TConfig; a count of 1 after two clicks on the about button
// shows the same dialog was shown again rather than a new one made.
int AboutDialogs() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<TConfig*>(w) != nullptr;
  return n;
}

TEST(Config, AboutTwiceShowsTheOneDialog) {
  WindowWithConfig f;
  EXPECT_FALSE(f.config.isVisible());
  QTest::mouseClick(test::Widget<QPushButton>(f.form, "Button6"), Qt::LeftButton);
  EXPECT_TRUE(f.config.isVisible());
  QTest::mouseClick(test::Widget<QPushButton>(f.form, "Button6"), Qt::LeftButton);
  EXPECT_TRUE(f.config.isVisible());
  EXPECT_EQ(AboutDialogs(), 1);
}

TEST(Config, MainWindowStaysUsableUntilOkHidesTheDialog) {
  WindowWithConfig f;
  QTest::mouseClick(test::Widget<QPushButton>(f.form, "Button6"), Qt::LeftButton);
  ASSERT_TRUE(f.config.isVisible());
  // With no modal widget active, the main window still takes input while the dialog is shown.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // A whole run from the main window while the dialog is open.
  QTest::mouseClick(test::Widget<QRadioButton>(f.form, "RadioButton1"), Qt::LeftButton);
  EXPECT_TRUE(test::Widget<QRadioButton>(f.form, "RadioButton1")->isChecked());
  // A whole run writes output.htm into the working directory and opens it through the shared
  // opener, with no owner, while the dialog stays shown.
  QTest::mouseClick(test::Widget<QPushButton>(f.form, "Button1"), Qt::LeftButton);
  EXPECT_TRUE(f.reports.errors.empty());
  EXPECT_TRUE(std::filesystem::exists("output.htm"));
  ASSERT_EQ(f.opener.requests.size(), 1u);
  EXPECT_EQ(f.opener.requests[0].owner, nullptr);
  EXPECT_TRUE(f.config.isVisible());

  // OK then hides only the dialog; the main window stays shown and no second dialog has appeared.
  QTest::mouseClick(f.config.Button9, Qt::LeftButton);
  EXPECT_FALSE(f.config.isVisible());
  EXPECT_TRUE(f.form.isVisible());
  EXPECT_EQ(AboutDialogs(), 1);
}

}  // namespace
}  // namespace gq
