// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>
#include <optional>
#include <vector>

#include "app/MosaicRequest.h"

class QWidget;

namespace gq {

// What "Export..." writes: a file of one format, with the page for SVG,
// PDF and PNG, its cells in the colours of the picture or not, whether the
// text is kept in Unicode, light letters on a dark page, and whether the
// lines keep a space between them.
struct ExportChoice {
  // The file, its format and sheet (or its poster, cut into sheets).
  DocumentDescription document;
  bool colour = false;
  bool unicode = false;
  bool light_on_dark = false;
  bool join_lines = false;

  // Puts the choice into the request of the window's controls; raises
  // Exception when no document can follow it.
  void ApplyTo(MosaicRequest& request) const;
};

// The files the window's picture and text box were loaded from, which an
// export must not be written over; none for the built-in ones.
struct LoadedFiles {
  std::optional<std::string> picture;
  std::optional<std::string> text;
};

// The main window's common dialogs. Each returns nothing when the user
// cancels. Tests give the window canned answers instead.
class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;
  // The picture-open dialog, on every picture the program reads, with a
  // preview.
  virtual std::optional<QString> OpenPictureFileName(QWidget* owner) = 0;
  // The file-open dialog "Text file (*.txt)".
  virtual std::optional<QString> OpenTextFileName(QWidget* owner) = 0;
  // The font dialog, starting from the given font.
  virtual std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) = 0;
  // Asks whether a picture of the given size is scaled for the mosaic to
  // one of the offered sizes (narrowest first), each shown with its count of
  // cells; the size chosen, the picture's own size to keep every pixel, or
  // none when the question is closed, which cancels the loading.
  virtual std::optional<PixelSize> AskScalePicture(QWidget* owner, PixelSize picture,
                                                   const std::vector<PixelSize>& offers) = 0;
  // Asks, before anything is written, whether a document that would cost
  // this much (the run's words) is written all the same; true to go on.
  virtual bool AskLargeDocument(QWidget* owner, const QString& cost) = 0;
  // The save dialog of "Export...": a file name, its format by the filter
  // chosen, the page size and margin, and the colours; a loaded file is
  // refused as a name.
  virtual std::optional<ExportChoice> ExportDocument(QWidget* owner, const LoadedFiles& loaded) = 0;
};

// What the export dialog held when a file was last chosen in it, shown
// again the next time it opens; the session's only, saved nowhere.
struct ExportDialogState {
  QString file;  // the path chosen, its folder included
  QString filter;
  int page = 0;
  QString margin;
  int orientation = 0;
  int dpi = 0;
  bool colour = false;
  bool unicode = false;
  bool light_on_dark = false;
  bool join_lines = false;
  bool poster = false;
  QString poster_size;
};

// The real dialogs, shown modally. The file dialogs start in the current
// directory and, like the text box, accept a typed name of a file that does
// not exist (loading it then fails with its message). The export dialog
// opens with the choices it last gave, whether that export was then written
// or failed; a cancelled showing keeps nothing.
class StandardDialogs : public WindowDialogs {
 public:
  std::optional<QString> OpenPictureFileName(QWidget* owner) override;
  std::optional<QString> OpenTextFileName(QWidget* owner) override;
  std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) override;
  std::optional<PixelSize> AskScalePicture(QWidget* owner, PixelSize picture,
                                           const std::vector<PixelSize>& offers) override;
  bool AskLargeDocument(QWidget* owner, const QString& cost) override;
  std::optional<ExportChoice> ExportDocument(QWidget* owner, const LoadedFiles& loaded) override;

 private:
  std::optional<ExportDialogState> export_state_;
};

}  // namespace gq
