// SPDX-License-Identifier: MIT
#include "ui/WindowDialogs.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "documents/DocumentErrors.h"
#include "ui/ExportDialog.h"
#include "ui/FontDialog.h"
#include "ui/OpenPictureDialog.h"

namespace gq {

namespace {

std::optional<QString> RunFileDialog(QFileDialog& dialog) {
  // An accepted dialog with no selected file still counts as cancelled; otherwise the first
  // selected file is the answer.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

// A question that Escape and the title bar's close button close without an
// answer (no button clicked). QMessageBox would take its one button of the
// reject role for them.
class ClosableQuestion : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  // The platform's Cancel key rejects the box without clicking any button, so clickedButton()
  // stays null and the caller gets no answer.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Cancel)) {
      reject();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  // QMessageBox's own closeEvent is passed over for QDialog's, so the title bar's close button
  // also leaves no button clicked.
  void closeEvent(QCloseEvent* event) override { QDialog::closeEvent(event); }
};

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

std::optional<PixelSize> StandardDialogs::AskScalePicture(QWidget* owner, PixelSize picture,
                                                          const std::vector<PixelSize>& offers) {
  // An English locale groups the cell count with commas whatever the system locale is: 2000 × 1500
  // shows as "3,000,000 cells".
  const QLocale english(QLocale::English);
  ClosableQuestion box(owner);
  box.setObjectName(QStringLiteral("ScaleQuestion"));
  box.setIcon(QMessageBox::Question);
  // The title is that of the owner's top-level window, or empty without an owner.
  box.setWindowTitle(owner ? owner->window()->windowTitle() : QString());
  box.setText(QStringLiteral("This picture has %1 × %2 pixels, and every dark pixel becomes a "
                             "character: a browser takes minutes to show a mosaic that large.")
                  .arg(picture.width)
                  .arg(picture.height));
  box.setInformativeText(QStringLiteral("Scale it for the mosaic to one of these widths across?"));
  std::vector<QPushButton*> buttons;
  for (const PixelSize& offer : offers) {
    // The product is taken in 64 bits so that a large offer cannot overflow int.
    const std::int64_t cells = std::int64_t{offer.width} * offer.height;
    buttons.push_back(box.addButton(QStringLiteral("%1 × %2 (%3 cells)")
                                        .arg(offer.width)
                                        .arg(offer.height)
                                        .arg(english.toString(static_cast<qlonglong>(cells))),
                                    QMessageBox::AcceptRole));
  }
  QPushButton* keep = box.addButton(QStringLiteral("Keep every pixel"), QMessageBox::RejectRole);
  // The last offer is the default; with no offers, Keep is the default.
  box.setDefaultButton(buttons.empty() ? keep : buttons.back());
  box.exec();
  // Buttons are matched by position, so button i answers with offers[i].
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return offers[i];
  }
  // Keep returns the picture's own size; no button clicked means the question was closed, which
  // gives none.
  if (box.clickedButton() == keep) return picture;
  return std::nullopt;
}

bool StandardDialogs::AskLargeDocument(QWidget* owner, const QString& cost) {
  QMessageBox box(owner);
  box.setObjectName(QStringLiteral("LargeDocumentQuestion"));
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(owner ? owner->window()->windowTitle() : QString());
  box.setText(cost);
  box.setInformativeText(
      QStringLiteral("Loaded again with \"Load Pic...\", a large picture can be scaled down. "
                     "Write the document all the same?"));
  QPushButton* go_on = box.addButton(QStringLiteral("Go on"), QMessageBox::AcceptRole);
  // Cancel is both the default and the escape button, so Enter, Escape and closing all decline.
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  // Only a click on Go on lets the document be written.
  return box.clickedButton() == go_on;
}

std::optional<ExportChoice> StandardDialogs::ExportDocument(QWidget* owner,
                                                            const LoadedFiles& loaded) {
  // The state saved last time seeds the dialog; there is none on its first showing.
  ExportDialog dialog(owner, loaded, export_state_ ? &*export_state_ : nullptr);
  std::optional<ExportChoice> choice = dialog.Ask();
  // The state is taken only when the dialog gave a choice, so a cancelled showing leaves the
  // earlier state untouched.
  if (choice) export_state_ = dialog.State();
  return choice;
}

void ExportChoice::ApplyTo(MosaicRequest& request) const {
  // The font name comes from the window's request, not from the dialog, so it is saved before the
  // whole document description is replaced and put back after.
  const std::string font = request.Document.FontName;
  request.Document = document;
  request.Document.FontName = font;
  request.Run.Colour = colour;
  request.Run.Unicode = unicode;
  request.Run.JoinLines = join_lines;
  // Light on dark inverts the run and sets a black page with white letters, overriding whatever
  // colours the dialog's document carried.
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
    // Any other result of CheckDocument is let through here.
    default:
      break;
  }
}

}  // namespace gq
