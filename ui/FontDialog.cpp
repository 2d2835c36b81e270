// SPDX-License-Identifier: MIT
#include "ui/FontDialog.h"

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <cstdlib>

namespace gq {

FontDialog::FontDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FontDialog1"));
  setWindowTitle(QStringLiteral("Font"));

  face_ = new QFontComboBox(this);
  face_->setObjectName(QStringLiteral("Face"));
  face_->setFontFilters(QFontComboBox::ScalableFonts);
  // Only a face from the list: no typed name of a font that does not exist.
  face_->setEditable(false);

  style_ = new QListWidget(this);
  style_->setObjectName(QStringLiteral("Style"));

  size_ = new QSpinBox(this);
  size_->setObjectName(QStringLiteral("Size"));
  size_->setRange(kMinSize, kMaxSize);

  sample_ = new QLabel(QStringLiteral("AaBbYyZz"), this);
  sample_->setAlignment(Qt::AlignCenter);
  sample_->setMinimumSize(240, 60);
  sample_->setFrameShape(QFrame::StyledPanel);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Font:"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Font style:"), this), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Size:"), this), 0, 2);
  grid->addWidget(face_, 1, 0, Qt::AlignTop);
  grid->addWidget(style_, 1, 1);
  grid->addWidget(size_, 1, 2, Qt::AlignTop);
  grid->addWidget(sample_, 2, 0, 1, 3);
  grid->addWidget(buttons, 3, 0, 1, 3);

  connect(face_, &QFontComboBox::currentFontChanged, this, [this] { FillStyles(SelectedFont()); });
  connect(style_, &QListWidget::currentRowChanged, this, &FontDialog::UpdateSample);
  connect(size_, &QSpinBox::valueChanged, this, &FontDialog::UpdateSample);
  FillStyles(font());
}

void FontDialog::SetCurrentFont(const QFont& font) {
  // The face Qt actually draws, which for a missing face is its substitute.
  const QFontInfo info(font);
  face_->setCurrentFont(QFont(info.family()));
  FillStyles(font);
  const int points = font.pointSize() > 0 ? font.pointSize() : info.pointSize();
  size_->setValue(points);
  UpdateSample();
}

QFont FontDialog::SelectedFont() const {
  const QString family = face_->currentFont().family();
  const QString style = style_->currentItem() ? style_->currentItem()->text() : QString();
  QFont font = QFontDatabase::font(family, style, size_->value());
  // The database answers with a default font for a pair it does not know.
  font.setFamily(family);
  font.setPointSize(size_->value());
  return font;
}

void FontDialog::FillStyles(const QFont& wanted) {
  const QString family = face_->currentFont().family();
  const QStringList styles = QFontDatabase::styles(family);
  // The style nearest to the wanted weight, italic or not.
  int best = -1;
  int best_distance = 0;
  for (int i = 0; i < styles.size(); ++i) {
    int distance = std::abs(QFontDatabase::weight(family, styles[i]) - wanted.weight());
    if (QFontDatabase::italic(family, styles[i]) != wanted.italic()) distance += 1000;
    if (best < 0 || distance < best_distance) best = i, best_distance = distance;
  }
  const QSignalBlocker block(style_);
  style_->clear();
  style_->addItems(styles);
  style_->setCurrentRow(best);
  UpdateSample();
}

void FontDialog::UpdateSample() { sample_->setFont(SelectedFont()); }

}  // namespace gq
