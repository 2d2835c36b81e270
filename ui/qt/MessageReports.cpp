// SPDX-License-Identifier: MIT
#include "ui/qt/MessageReports.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "ui/qt/Application.h"

namespace gq {

namespace {

std::unique_ptr<QMessageBox> MakeBox(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
  auto box = std::make_unique<QMessageBox>(owner);
  box->setIcon(icon);
  box->setWindowTitle(QString::fromUtf8(kApplicationTitle));
  box->setText(text);
  // Plain text: a message may quote a file name or a setting holding '<'.
  box->setTextFormat(Qt::PlainText);
  // Our own "OK", so the caption does not depend on an installed translation.
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  return box;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& text) {
  return MakeBox(owner, QMessageBox::Critical, text);
}

std::unique_ptr<QMessageBox> MakeMessageDialog(const QString& text) {
  // Without an owner the box is application-modal, and Qt centres it on
  // the screen rather than on a window.
  return MakeBox(nullptr, QMessageBox::NoIcon, text);
}

void DialogReports::ShowError(const QString& text) {
  MakeErrorBox(QApplication::activeWindow(), text)->exec();
}

void DialogReports::ShowMessage(const QString& text) { MakeMessageDialog(text)->exec(); }

}  // namespace gq
