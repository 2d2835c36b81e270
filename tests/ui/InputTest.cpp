// SPDX-License-Identifier: MIT
// Files reaching the window: dropped on it or on the preview, and texts
// that are no texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QWindow>
#include <string>
#include <vector>

#include "UiSupport.h"
#include "support/BitmapFixtures.h"
#include "ui/PreviewWindow.h"

namespace gq {
namespace {

using test::WriteFile;
namespace fs = std::filesystem;

class InputTest : public ::testing::Test, public test::WindowFixture {
 protected:
  fs::path Scratch(const std::string& name) const { return scratch.path() / name; }
  // A gray bitmap of w x h pixels, of the gray given: each picture of a
  // test is told apart by its size.
  fs::path Picture(const std::string& name, int w, int h, std::uint8_t gray = 0) const {
    const fs::path path = Scratch(name);
    WriteFile(path, test::BmpFile(test::Indexed8Fields(std::vector<std::vector<std::uint8_t>>(
                        h, std::vector<std::uint8_t>(w, gray)))));
    return path;
  }
  QString Memo() const { return test::Widget<QPlainTextEdit>(form, "Memo1")->toPlainText(); }
  // The files the window remembers, as "Export..." is told them.
  LoadedFiles Remembered() {
    test::Widget<QPushButton>(form, "ExportButton")->click();
    return dialogs.export_requests.back();
  }
  test::TempDir scratch;
};

// Drags the data onto the window at the point (in the window's client
// area) and drops it, as the platform does: through the window, which
// hands the drag to the widget under the point that takes drops, or to
// its nearest parent that does. Then lets the window handle what it was
// given. Whether the drop was taken.
bool Drop(QWidget& window, QPoint at, const QMimeData& data) {
  QWindow* handle = window.windowHandle();
  if (!handle) {
    ADD_FAILURE() << "the window is not shown";
    return false;
  }
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &enter);
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &move);
  QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &drop);
  QCoreApplication::processEvents();
  // A file is taken as a copy: a move would let its program delete it.
  if (drop.isAccepted()) {
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  }
  return drop.isAccepted();
}

bool DropFiles(QWidget& window, QPoint at, const std::vector<fs::path>& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const fs::path& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file));
  data.setUrls(urls);
  // File managers offer the names as text too, which a text box would take.
  data.setText(urls.front().toString());
  return Drop(window, at, data);
}

// Points of the window's client area over its parts.
const QPoint kOnPictureBox(160, 160);
const QPoint kOnTextBox(500, 160);
const QPoint kOnTextScrollBar(658, 160);
const QPoint kOnHintLabel(150, 18);
const QPoint kOnFontButton(100, 310);
const QPoint kOnNumberBox(266, 396);
const QPoint kOnFontBox(500, 310);
const QPoint kOnNothing(300, 450);

TEST_F(InputTest, PictureDroppedAnywhereLoadsAsLoadPicDoes) {
  struct Case {
    const char* over;
    QPoint at;
  };
  const Case cases[] = {
      {"picture box", kOnPictureBox}, {"hint", kOnHintLabel},   {"button", kOnFontButton},
      {"number box", kOnNumberBox},   {"font box", kOnFontBox}, {"bare window", kOnNothing},
      {"text box", kOnTextBox},
  };
  const QString text = Memo();
  const QString number = test::Widget<QLineEdit>(form, "Edit1")->text();
  int width = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    fs::create_directories(Scratch(c.over));
    const fs::path file = Picture(std::string(c.over) + "/dropped.bmp", ++width, 2);
    ASSERT_TRUE(DropFiles(form, c.at, {file}));
    EXPECT_EQ(test::Widget<PictureBox>(form, "Image1")->Image().size(), QSize(width, 2));
    EXPECT_EQ(form.Picture().OriginalSize(), (PixelSize{width, 2}));
    // Remembered, and the folder entered, as the file dialog leaves them.
    EXPECT_EQ(Remembered().picture, file.string());
    EXPECT_EQ(fs::current_path(), file.parent_path());
    // Nothing typed into the box it fell on.
    EXPECT_EQ(Memo(), text);
    EXPECT_EQ(test::Widget<QLineEdit>(form, "Edit1")->text(), number);
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_TRUE(reports.messages.empty());
  }

  // Of several files, the first local one.
  const fs::path first = Picture("first.bmp", 20, 3), second = Picture("second.bmp", 30, 3);
  QMimeData data;
  data.setUrls({QUrl(QStringLiteral("https://example.org/remote.bmp")),
                QUrl::fromLocalFile(QString::fromStdString(first)),
                QUrl::fromLocalFile(QString::fromStdString(second))});
  ASSERT_TRUE(Drop(form, kOnPictureBox, data));
  EXPECT_EQ(form.Picture().OriginalSize(), (PixelSize{20, 3}));

  // The next run takes the picture dropped, and writes beside it.
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_EQ(test::DocumentLines(test::ReadFile(Scratch(kOutputFileName))).size() - 3, 60u);
}

TEST_F(InputTest, DroppedPictureIsAskedAboutAndFailsAsLoadPicDoes) {
  // A large picture: the scale question, its answer taken.
  const fs::path large = Picture("large.bmp", 500, 301);
  dialogs.scale_answers = {0};
  ASSERT_TRUE(DropFiles(form, kOnPictureBox, {large}));
  ASSERT_EQ(dialogs.scale_questions.size(), 1u);
  EXPECT_EQ(dialogs.scale_questions[0].picture, (PixelSize{500, 301}));
  EXPECT_EQ(form.Picture().RunSize(), dialogs.scale_questions[0].offers[0]);

  // What Load Pic... reports of a file, a drop reports the same, and the
  // picture stays.
  WriteFile(Scratch("text.bmp"), "no bitmap at all");
  WriteFile(Scratch("words.txt"), "words\n");
  WriteFile(Scratch("picture.pcx"), "\x0a\x05\x01\x08");
  const fs::path cases[] = {Scratch("text.bmp"), Scratch("words.txt"), Scratch("picture.pcx"),
                            Scratch("missing.bmp")};
  for (const fs::path& file : cases) {
    SCOPED_TRACE(file.filename().string());
    reports.errors.clear();
    dialogs.pictures.push_back(QString::fromStdString(file));
    test::Widget<QPushButton>(form, "Button2")->click();
    ASSERT_EQ(reports.errors.size(), 1u);
    const std::string loaded = reports.errors[0];
    reports.errors.clear();
    ASSERT_TRUE(DropFiles(form, kOnPictureBox, {file}));
    EXPECT_EQ(reports.errors, std::vector<std::string>{loaded});
    EXPECT_EQ(form.Picture().OriginalSize(), (PixelSize{500, 301}));
    EXPECT_EQ(Remembered().picture, large.string());
  }
}

TEST_F(InputTest, TextDroppedOnTheTextBoxLoadsAsLoadTextDoes) {
  fs::create_directories(Scratch("texts"));
  ASSERT_NE(qobject_cast<QScrollBar*>(form.childAt(kOnTextScrollBar)), nullptr);
  struct Case {
    const char* name;
    std::string bytes;
    QString shown;
    QPoint at = kOnTextBox;
  };
  const Case cases[] = {
      {"words.txt", "H\xE9\nthere\n", QString::fromUtf8("Hé\nthere\n")},
      // Any name that is not a picture's is a text.
      {"notes.md", "# One\r\ntwo", QStringLiteral("# One\ntwo")},
      // On the box's scroll bar.
      {"README", "plain", QStringLiteral("plain"), kOnTextScrollBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Scratch("texts") / c.name;
    WriteFile(file, c.bytes);
    const PixelSize picture = form.Picture().OriginalSize();
    ASSERT_TRUE(DropFiles(form, c.at, {file}));
    EXPECT_EQ(Memo(), c.shown);
    EXPECT_EQ(Remembered().text, file.string());
    EXPECT_EQ(fs::current_path(), Scratch("texts"));
    EXPECT_EQ(form.Picture().OriginalSize(), picture);
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_TRUE(reports.messages.empty());
  }
  // A file that cannot be read: Load Text...'s message, the text kept.
  ASSERT_TRUE(DropFiles(form, kOnTextBox, {Scratch("missing.txt")}));
  EXPECT_EQ(reports.messages, std::vector<std::string>{"Fehler beim Laden der Datei!"});
  EXPECT_EQ(Memo(), QStringLiteral("plain"));

  // A text dragged from elsewhere is still typed where it is dropped.
  QMimeData words;
  words.setText(QStringLiteral("dragged "));
  test::Widget<QPlainTextEdit>(form, "Memo1")->setPlainText(QString());
  EXPECT_TRUE(Drop(form, kOnTextBox, words));
  EXPECT_EQ(Memo(), QStringLiteral("dragged "));
}

TEST_F(InputTest, PictureDroppedOnThePreviewLoadsIntoTheWindow) {
  test::Widget<QPushButton>(form, "PreviewButton")->click();
  PreviewWindow* preview = form.Preview();
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(preview->isVisible());
  const fs::path file = Picture("on-preview.bmp", 7, 5);
  const QPoint points[] = {preview->rect().center(), QPoint(10, 10),
                           QPoint(preview->width() - 10, preview->height() - 10)};
  for (const QPoint& at : points) {
    SCOPED_TRACE(at.x());
    dialogs.pictures.push_back(QString::fromStdString(Picture("before.bmp", 3, 3).string()));
    test::Widget<QPushButton>(form, "Button2")->click();
    ASSERT_EQ(form.Picture().OriginalSize(), (PixelSize{3, 3}));
    ASSERT_TRUE(DropFiles(*preview, at, {file}));
    EXPECT_EQ(form.Picture().OriginalSize(), (PixelSize{7, 5}));
    EXPECT_EQ(test::Widget<PictureBox>(form, "Image1")->Image().size(), QSize(7, 5));
    EXPECT_EQ(Remembered().picture, file.string());
  }
  EXPECT_TRUE(reports.errors.empty());
}

TEST_F(InputTest, TextWithZeroBytesLoadsAsBeforeAndIsToldAsTheCommandLineTellsIt) {
  struct Case {
    const char* name;
    std::string bytes;
    QString shown;        // the box's text, as before
    std::string warning;  // after the file's name; empty: none
  };
  const Case cases[] = {
      {"picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20),
       QString::fromUtf8("‰PNG\n\x1a\n"),
       "the text holds a zero byte at byte 8; what follows it is left out."},
      {"utf16.txt", std::string("H\0i\0\n\0t\0h\0e\0r\0e\0", 16), QStringLiteral("H"),
       "the text looks like UTF-16 without its byte-order mark, and is read as bytes up to its "
       "first zero byte; saved as UTF-8, or as UTF-16 with its mark, it is read whole."},
      // Zero bytes only at the end leave nothing out.
      {"padded.txt", std::string("words\0\0", 7), QStringLiteral("words"), ""},
      {"plain.txt", "words\n", QStringLiteral("words\n"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports.messages.clear();
    const fs::path file = Scratch(c.name);
    WriteFile(file, c.bytes);
    dialogs.texts.push_back(QString::fromStdString(file));
    test::Widget<QPushButton>(form, "Button3")->click();
    EXPECT_EQ(Memo(), c.shown);
    EXPECT_EQ(Remembered().text, file.string());
    if (c.warning.empty()) {
      EXPECT_TRUE(reports.messages.empty());
    } else {
      EXPECT_EQ(reports.messages, std::vector<std::string>{file.string() + ": " + c.warning});
    }
    EXPECT_TRUE(reports.errors.empty());
  }
}

}  // namespace
}  // namespace gq
