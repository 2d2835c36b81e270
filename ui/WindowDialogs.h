// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>
#include <optional>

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

// The main window's common dialogs. Each returns nothing when the user
// cancels. Tests give the window canned answers instead.
class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;
  // The picture-open dialog "Bitmaps (*.bmp)" with a preview.
  virtual std::optional<QString> OpenPictureFileName(QWidget* owner) = 0;
  // The file-open dialog "Text file (*.txt)".
  virtual std::optional<QString> OpenTextFileName(QWidget* owner) = 0;
  // The font dialog, starting from the given font.
  virtual std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) = 0;
  // Asks whether a picture of width x height pixels is scaled to fit
  // fit_width x fit_height; true to scale, false to keep every pixel.
  virtual bool AskScalePicture(QWidget* owner, int width, int height, int fit_width,
                               int fit_height) = 0;
  // The save dialog of "Export...": a file name, its format by the filter
  // chosen, the page size and margin, and the colours.
  virtual std::optional<ExportChoice> ExportDocument(QWidget* owner) = 0;
};

// The real dialogs, shown modally. The file dialogs start in the current
// directory and, like the text box, accept a typed name of a file that does
// not exist (loading it then fails with its message).
class StandardDialogs : public WindowDialogs {
 public:
  std::optional<QString> OpenPictureFileName(QWidget* owner) override;
  std::optional<QString> OpenTextFileName(QWidget* owner) override;
  std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) override;
  bool AskScalePicture(QWidget* owner, int width, int height, int fit_width,
                       int fit_height) override;
  std::optional<ExportChoice> ExportDocument(QWidget* owner) override;
};

}  // namespace gq
