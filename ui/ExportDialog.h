// SPDX-License-Identifier: MIT
#pragma once

#include <QFileDialog>
#include <optional>

#include "ui/WindowDialogs.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QSpinBox;

namespace gq {

// The save dialog of "Export...": Qt's own file dialog with one filter per
// format, and below its controls the page, the margin, the orientation, the
// pixels per inch of a PNG, the boxes for the colours of the picture,
// Unicode, light on dark and joined lines, and a poster of several sheets
// (of the page) with its size. The loaded picture and text are refused as
// its file. It opens with the choices of a state kept from before, if given.
class ExportDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit ExportDialog(QWidget* parent = nullptr, LoadedFiles loaded = {},
                        const ExportDialogState* kept = nullptr);

  // What the dialog holds now: the file chosen and every choice beside it.
  ExportDialogState State() const;

  // Shows the dialog until a file is chosen with a margin that fits the
  // page (and the poster, leaving room for the sheets' overlap); nothing
  // when the user cancels. A margin that does not fit is marked, a poster
  // without a page marks the page, and the dialog is asked again.
  std::optional<ExportChoice> Ask();

 public slots:
  // Refuses a loaded file as the name, before the file dialog asks whether
  // to replace it: the dialog stays, and says why.
  void accept() override;

 private:
  void SetFilters();
  void CreateOptions();
  void PlaceOptions(QGridLayout& grid);
  void Restore(const ExportDialogState& kept);
  // The choice for the file, the page and margin apart.
  ExportChoice ChoiceFor(const QString& path) const;
  // The format of the file's extension, or of the filter for a name
  // without one.
  DocumentFormat FormatFor(const QString& path) const;
  // The page, margin, orientation and poster chosen; false, with the margin
  // marked, when the margin does not read as a length or does not fit, or
  // with the page marked when a poster has none.
  bool ReadPage(DocumentDescription& document);

  LoadedFiles loaded_;
  QComboBox* page_;
  QLineEdit* margin_;
  QComboBox* orientation_;
  QSpinBox* dpi_;  // 0: the default
  QCheckBox* colour_;
  QCheckBox* unicode_;
  QCheckBox* light_on_dark_;
  QCheckBox* join_lines_;
  QCheckBox* poster_;
  QComboBox* poster_size_;
};

}  // namespace gq
