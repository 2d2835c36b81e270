// SPDX-License-Identifier: MIT
#include "ui/FontDialog.h"

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QRawFont>
#include <QSpinBox>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace gq {

namespace {

// Takes any number of digits, so that a size out of range can be typed in
// full; a number out of range is brought into it when the box takes the
// text (on Return, on leaving the box, on OK) instead of being refused
// key by key and then replaced by the previous size.
class PointSizeBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

  QValidator::State validate(QString& input, int& pos) const override {
    const QString digits = input.trimmed();
    if (digits.isEmpty()) return QValidator::Intermediate;
    for (const QChar c : digits) {
      if (c < u'0' || c > u'9') return QValidator::Invalid;
    }
    return QSpinBox::validate(input, pos) == QValidator::Acceptable ? QValidator::Acceptable
                                                                    : QValidator::Intermediate;
  }

  void fixup(QString& input) const override {
    const QString digits = input.trimmed();
    if (digits.isEmpty()) return;  // nothing typed: the box keeps its size
    bool ok = false;
    const qlonglong typed = digits.toLongLong(&ok);
    // Too many digits for a number are far above the range.
    const qlonglong size = ok ? std::clamp<qlonglong>(typed, minimum(), maximum()) : maximum();
    input = QString::number(size);
  }
};

// What tells one style of a family from another: weight, slant (upright,
// italic, oblique) and width.
struct Face {
  int weight;
  QFont::Style slant;
  int width_class;  // 1 (ultra-condensed) to 9 (ultra-expanded), 5 normal
};

// The face the font system draws for a font, read from the face itself:
// QFontDatabase reports an oblique style as upright, and says nothing of
// the width.
Face DrawnFace(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  Face face{raw.weight(), raw.style(), 5};
  // The OS/2 table of an OpenType face holds usWidthClass at byte 6.
  const QByteArray os2 = raw.fontTable("OS/2");
  if (os2.size() >= 8) {
    const int width_class = qFromBigEndian<quint16>(os2.constData() + 6);
    if (width_class >= 1 && width_class <= 9) face.width_class = width_class;
  }
  return face;
}

// How far a face is from the wanted one: a slant apart weighs more than a
// width apart, and that more than any weight apart.
int Distance(const Face& a, const Face& b) {
  int distance = std::abs(a.weight - b.weight);
  distance += std::abs(a.width_class - b.width_class) * 10000;
  if (a.slant != b.slant) distance += 100000;
  if ((a.slant == QFont::StyleNormal) != (b.slant == QFont::StyleNormal)) distance += 1000000;
  return distance;
}

}  // namespace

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

  size_ = new PointSizeBox(this);
  size_->setObjectName(QStringLiteral("Size"));
  size_->setRange(kMinSize, kMaxSize);

  sample_ = new QLabel(QStringLiteral("AaBbYyZz"), this);
  sample_->setAlignment(Qt::AlignCenter);
  sample_->setMinimumSize(240, 60);
  sample_->setFrameShape(QFrame::StyledPanel);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // A size still being typed counts, brought into the range.
    size_->interpretText();
    accept();
  });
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
  // The style whose face is nearest to the face drawn for the wanted font,
  // whatever the styles are called ("Regular", "Book", "Roman", ...).
  const Face target = DrawnFace(wanted);
  int best = -1;
  int best_distance = 0;
  for (int i = 0; i < styles.size(); ++i) {
    const int distance =
        Distance(target, DrawnFace(QFontDatabase::font(family, styles[i], size_->value())));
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
