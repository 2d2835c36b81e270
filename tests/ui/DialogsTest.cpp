// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QSpinBox>

#include "UiSupport.h"
#include "sources/SamplePicture.h"
#include "ui/FontDialog.h"
#include "ui/OpenPictureDialog.h"

namespace gq {
namespace {

using test::WriteFile;

TEST(OpenPictureDialog, OffersBitmapsThenAllPicturesAndPreviewsTheSelectedFile) {
  test::TempDir dir;
  const auto sample = SamplePictureFile();
  WriteFile(dir.path() / "sample.bmp", std::string(sample.begin(), sample.end()));
  WriteFile(dir.path() / "text.bmp", "not a picture");
  WriteFile(dir.path() / "empty.bmp", "");
  WriteFile(dir.path() / "square.png",
            test::ReadFile(std::string(GQ_TEST_DATA) + "/pngsuite/png/basn2c08.png"));

  OpenPictureDialog dialog;
  EXPECT_EQ(dialog.objectName(), "OpenPictureDialog1");
  EXPECT_EQ(
      dialog.nameFilters(),
      (QStringList{"Bitmaps (*.bmp)",
                   "Alle Bilder (*.bmp *.ico *.jpg *.jpeg *.png *.webp *.tif *.tiff *.gif)"}));
  EXPECT_EQ(dialog.selectedNameFilter(), "Bitmaps (*.bmp)");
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
    emit dialog.currentChanged(path);
    const QPixmap shown = dialog.Preview()->pixmap();
    EXPECT_EQ(!shown.isNull(), c.shown);
    if (c.shown) {
      // Fitted into the pane, proportions kept.
      const QSize pane = dialog.Preview()->contentsRect().size();
      EXPECT_EQ(shown.width(), pane.width());
      EXPECT_EQ(shown.height(), pane.width() * c.height / c.width);
    }
  }
}

TEST(FontDialog, ScalableExistingFontsSizesFiveToFiveHundred) {
  FontDialog dialog;
  EXPECT_EQ(dialog.FaceBox()->fontFilters(), QFontComboBox::ScalableFonts);
  EXPECT_FALSE(dialog.FaceBox()->isEditable());
  EXPECT_EQ(dialog.SizeBox()->minimum(), 5);
  EXPECT_EQ(dialog.SizeBox()->maximum(), 500);

  // A face the system lacks starts as the face drawn in its place.
  QFont missing(QStringLiteral("Verdana"));
  missing.setPointSize(8);
  dialog.SetCurrentFont(missing);
  EXPECT_EQ(dialog.SelectedFont().family(), QFontInfo(missing).family());
  EXPECT_EQ(dialog.SelectedFont().pointSize(), 8);
  EXPECT_FALSE(dialog.SelectedFont().bold());

  dialog.SizeBox()->setValue(501);
  EXPECT_EQ(dialog.SelectedFont().pointSize(), 500);
  dialog.SizeBox()->setValue(1);
  EXPECT_EQ(dialog.SelectedFont().pointSize(), 5);
}

TEST(FontDialog, TheChosenStyleGivesWeightAndSlant) {
  const QString family = QStringLiteral("DejaVu Sans");
  if (!QFontDatabase::families().contains(family)) GTEST_SKIP() << "DejaVu Sans is not installed";
  FontDialog dialog;
  QFont start(family);
  start.setPointSize(12);
  start.setBold(true);
  start.setItalic(true);
  dialog.SetCurrentFont(start);
  ASSERT_NE(dialog.StyleList()->currentItem(), nullptr);
  EXPECT_EQ(dialog.SelectedFont().family(), family);
  EXPECT_GT(dialog.SelectedFont().weight(), QFont::Normal);
  // Only a family that has a slanted style can give one (fonts-dejavu-core
  // brings none, fonts-dejavu-extra does).
  bool has_slant = false;
  for (const QString& style : QFontDatabase::styles(family)) {
    has_slant |= style.contains("Italic") || style.contains("Oblique");
  }
  EXPECT_EQ(dialog.SelectedFont().italic(), has_slant);

  for (int row = 0; row < dialog.StyleList()->count(); ++row) {
    const QString style = dialog.StyleList()->item(row)->text();
    SCOPED_TRACE(style.toStdString());
    dialog.StyleList()->setCurrentRow(row);
    EXPECT_EQ(dialog.SelectedFont().weight(), QFontDatabase::weight(family, style));
    EXPECT_EQ(dialog.SelectedFont().italic(),
              style.contains("Italic") || style.contains("Oblique"));
    EXPECT_EQ(dialog.SelectedFont().pointSize(), 12);
  }
}

}  // namespace
}  // namespace gq
