// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QMetaObject>
#include <string>
#include <vector>

#include "engine/TextLines.h"

class QPlainTextEdit;

namespace gq {

// The text box's lines as the character feed reads them: the display lines
// after word wrap at the box's width, in Windows-1252 ('?' for a character
// the code page lacks), or as UTF-8 for a Unicode run. Qt lays out only what
// it shows, so every paragraph is laid out here at the box's width and font;
// the list is kept until the text, the font or the width changes.
class MemoLines : public TextLines {
 public:
  enum class Encoding { Cp1252, Utf8 };
  explicit MemoLines(const QPlainTextEdit& memo, Encoding encoding = Encoding::Cp1252);
  ~MemoLines() override;
  MemoLines(const MemoLines&) = delete;
  MemoLines& operator=(const MemoLines&) = delete;

  // A last empty line is not counted.
  std::int64_t Count() const override;
  std::string Line(std::int64_t i) const override;

 private:
  void Update() const;

  const QPlainTextEdit& memo_;
  Encoding encoding_;
  QMetaObject::Connection changed_;
  mutable bool text_changed_ = true;
  mutable QFont font_;
  mutable int width_ = -1;
  mutable std::vector<std::string> lines_;
};

}  // namespace gq
