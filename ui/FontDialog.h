// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QFont>

class QFontComboBox;
class QLabel;
class QListWidget;
class QSpinBox;

namespace gq {

// The font dialog: face, style and size of an existing scalable font, sizes
// from 5 to 500 points, no effects (colour, underline, strike-out).
class FontDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMinSize = 5;
  static constexpr int kMaxSize = 500;

  explicit FontDialog(QWidget* parent = nullptr);

  // Shows the given font; a face the system lacks shows as the face Qt
  // draws in its place.
  void SetCurrentFont(const QFont& font);
  // The chosen face, style and size.
  QFont SelectedFont() const;

  QFontComboBox* FaceBox() const { return face_; }
  QListWidget* StyleList() const { return style_; }
  QSpinBox* SizeBox() const { return size_; }

 private:
  void FillStyles(const QFont& wanted);
  void UpdateSample();

  QFontComboBox* face_;
  QListWidget* style_;
  QSpinBox* size_;
  QLabel* sample_;
};

}  // namespace gq
