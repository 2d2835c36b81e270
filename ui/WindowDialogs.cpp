// SPDX-License-Identifier: MIT
#include "ui/WindowDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "documents/DocumentErrors.h"
#include "ui/ExportDialog.h"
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
  ExportDialog dialog(owner);
  return dialog.Ask();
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
  switch (CheckDocument(request.Document)) {
    case DocumentProblem::PageOnHtml:
      throw EDocumentError(msg::kPageOnHtml);
    case DocumentProblem::PosterNotPdf:
      throw EDocumentError(msg::kPosterNotPdf);
    default:
      break;
  }
}

}  // namespace gq
