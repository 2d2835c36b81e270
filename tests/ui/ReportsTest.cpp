// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <functional>
#include <new>

#include "UiSupport.h"
#include "platform/Exceptions.h"

namespace gq {
namespace {

// Each case runs one throwing handler through a fresh Application and compares the one error text
// it reports. The expected texts show a period added to a plain message, none after a closing ')',
// and a fixed text for bad_alloc.
TEST(Application, EveryFailureOfAHandlerReachesTheErrorReport) {
  struct Case {
    const char* name;
    std::function<void()> handler;
    std::string report;
  };
  const Case cases[] = {
      {"our message gets its period", [] { throw EReadError(); }, "Stream-Lesefehler."},
      {"ending in ')' keeps it bare",
       [] { throw Exception("Unbekannte Bilddateierweiterung (.x)"); },
       "Unbekannte Bilddateierweiterung (.x)"},
      {"out of memory", [] { throw std::bad_alloc(); }, "Zu wenig Arbeitsspeicher."},
      {"any other exception", [] { throw std::runtime_error("kaputt"); }, "kaputt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingReports reports;
    // A new recorder and application per case, so each case's error list starts empty.
    const Application app(reports);
    bool after = false;
    app.Run(c.handler);
    // Runs after the failing handler; `after` turning true shows that a thrown handler does not
    // stop the application from running later ones.
    app.Run([&after] { after = true; });
    EXPECT_EQ(reports.errors, std::vector<std::string>{c.report});
    // Failures go only to the error list, never to the plain message list.
    EXPECT_TRUE(reports.messages.empty());
    EXPECT_TRUE(after);
  }
}

TEST(MessageBoxes, ErrorReportBox) {
  QWidget owner;
  auto box = MakeErrorBox(&owner, QStringLiteral("Bitmap ist ungültig."));
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->windowTitle(), "Glyphquilt-Generator 1.10");
  EXPECT_EQ(box->text(), QStringLiteral("Bitmap ist ungültig."));
  EXPECT_EQ(box->parentWidget(), &owner);
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons()[0]->text(), "OK");
}

TEST(MessageBoxes, SimpleMessageDialogAnswersEnterAndEscCentredOnTheScreen) {
  // All three keys must close the dialog with its single OK button as the clicked one, so Escape
  // answers OK as well.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    auto box = MakeMessageDialog(QStringLiteral("Fehler beim Laden der Datei!"));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->windowTitle(), "Glyphquilt-Generator 1.10");
    EXPECT_EQ(box->text(), "Fehler beim Laden der Datei!");
    EXPECT_EQ(box->parentWidget(), nullptr);
    ASSERT_EQ(box->buttons().size(), 1);
    QAbstractButton* ok = box->buttons()[0];
    EXPECT_EQ(ok->text(), "OK");

    box->open();
    ASSERT_TRUE(box->isVisible());
    const QPoint centre = box->screen()->availableGeometry().center();
    // A tolerance of 2 in Manhattan distance allows for rounding when odd frame and screen sizes
    // are halved.
    EXPECT_LE((box->frameGeometry().center() - centre).manhattanLength(), 2);
    QTest::keyClick(box.get(), key);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->clickedButton(), ok);
  }
}

}  // namespace
}  // namespace gq
