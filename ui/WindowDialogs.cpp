// SPDX-License-Identifier: MIT
#include "ui/WindowDialogs.h"

#include <QDir>
#include <QFileDialog>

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

}  // namespace gq
