// SPDX-License-Identifier: MIT
#include "ui/WindowDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "documents/DocumentErrors.h"
#include "platform/qt/QtConvert.h"
#include "ui/FontDialog.h"
#include "ui/OpenPictureDialog.h"

namespace gq {

namespace {

std::optional<QString> RunFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

}  // namespace

std::optional<QString> StandardDialogs::OpenPictureFileName(QWidget* owner) {
  OpenPictureDialog dialog(owner);
  return RunFileDialog(dialog);
}

std::optional<QString> StandardDialogs::OpenTextFileName(QWidget* owner) {
  QFileDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  ConfigureOpenDialog(dialog, QStringLiteral("Text file (*.txt)"));
  return RunFileDialog(dialog);
}

std::optional<QFont> StandardDialogs::ChooseFont(QWidget* owner, const QFont& initial) {
  FontDialog dialog(owner);
  dialog.SetCurrentFont(initial);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.SelectedFont();
}

bool StandardDialogs::AskScalePicture(QWidget* owner, int width, int height, int fit_width,
                                      int fit_height) {
  QMessageBox box(owner);
  box.setObjectName(QStringLiteral("ScaleQuestion"));
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(owner ? owner->window()->windowTitle() : QString());
  box.setText(QStringLiteral("This picture has %1 × %2 pixels, and every dark pixel becomes a "
                             "character: a browser takes minutes to show a mosaic that large.")
                  .arg(width)
                  .arg(height));
  box.setInformativeText(QStringLiteral("Scale it to fit %1 × %2 pixels for the mosaic?")
                             .arg(fit_width)
                             .arg(fit_height));
  QPushButton* scale = box.addButton(QStringLiteral("Scale to fit"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("Keep every pixel"), QMessageBox::RejectRole);
  box.setDefaultButton(scale);
  box.exec();
  return box.clickedButton() == scale;
}

std::optional<ExportChoice> StandardDialogs::ExportDocument(QWidget* owner) {
  QFileDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("ExportDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDirectory(QDir::current());
  const struct {
    const char* filter;
    DocumentFormat format;
    const char* suffix;
  } kinds[] = {
      {"HTML document (*.htm *.html)", DocumentFormat::Html, "htm"},
      {"SVG drawing (*.svg)", DocumentFormat::Svg, "svg"},
      {"PDF document (*.pdf)", DocumentFormat::Pdf, "pdf"},
      {"PNG picture (*.png)", DocumentFormat::Png, "png"},
  };
  QStringList filters;
  for (const auto& k : kinds) filters << QString::fromUtf8(k.filter);
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(QStringLiteral("htm"));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    for (const auto& k : kinds) {
      if (filter == QString::fromUtf8(k.filter)) dialog.setDefaultSuffix(k.suffix);
    }
  });

  // The page, below the file dialog's own controls.
  auto* page = new QComboBox(&dialog);
  page->setObjectName(QStringLiteral("ExportPage"));
  page->addItem(QStringLiteral("The document's own page"));
  for (const char* name : {"A0", "A1", "A2", "A3", "A4", "A5", "letter", "legal", "tabloid"}) {
    page->addItem(QString::fromUtf8(name));
  }
  auto* margin = new QLineEdit(QStringLiteral("10mm"), &dialog);
  margin->setObjectName(QStringLiteral("ExportMargin"));
  auto* colour = new QCheckBox(QStringLiteral("Colours of the picture"), &dialog);
  colour->setObjectName(QStringLiteral("ExportColour"));
  auto* unicode = new QCheckBox(QStringLiteral("Keep the text in Unicode"), &dialog);
  unicode->setObjectName(QStringLiteral("ExportUnicode"));
  auto* light = new QCheckBox(QStringLiteral("Light on dark"), &dialog);
  light->setObjectName(QStringLiteral("ExportLightOnDark"));
  auto* join = new QCheckBox(QStringLiteral("Keep a space between lines"), &dialog);
  join->setObjectName(QStringLiteral("ExportJoinLines"));
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Page (SVG, PDF, PNG):"), &dialog), row, 0);
    grid->addWidget(page, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Margin:"), &dialog), row + 1, 0);
    grid->addWidget(margin, row + 1, 1);
    grid->addWidget(colour, row + 2, 1);
    grid->addWidget(unicode, row + 3, 1);
    grid->addWidget(light, row + 4, 1);
    grid->addWidget(join, row + 5, 1);
  }

  for (;;) {
    const std::optional<QString> path = RunFileDialog(dialog);
    if (!path) return std::nullopt;
    ExportChoice choice;
    choice.document.Path = LocalFileName(*path);
    choice.colour = colour->isChecked();
    choice.unicode = unicode->isChecked();
    choice.light_on_dark = light->isChecked();
    choice.join_lines = join->isChecked();
    choice.document.Format = FormatForPath(path->toStdString());
    for (const auto& k : kinds) {
      if (dialog.selectedNameFilter() == QString::fromUtf8(k.filter) &&
          !path->contains(QLatin1Char('.'))) {
        choice.document.Format = k.format;
      }
    }
    if (page->currentIndex() > 0) {
      choice.document.Page = ParsePageSize(page->currentText().toStdString());
      const std::optional<double> length = ParseLength(margin->text().trimmed().toStdString());
      if (!length || !MarginFits(*choice.document.Page, *length)) {
        margin->setFocus();
        margin->selectAll();
        continue;  // asked again, with the margin marked
      }
      choice.document.MarginPt = *length;
    }
    return choice;
  }
}

void ExportChoice::ApplyTo(MosaicRequest& request) const {
  const std::string font = request.Document.FontName;
  request.Document = document;
  request.Document.FontName = font;
  request.Run.Colour = colour;
  request.Run.Unicode = unicode;
  request.Run.JoinLines = join_lines;
  if (light_on_dark) {
    request.Run.Invert = true;
    request.Document.Background = 0x000000;
    request.Document.Foreground = 0xFFFFFF;
  }
  // The window refuses what the command-line tool refuses.
  if (CheckDocument(request.Document) == DocumentProblem::PageOnHtml) {
    throw EDocumentError(msg::kPageOnHtml);
  }
}

}  // namespace gq
