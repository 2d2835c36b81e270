// SPDX-License-Identifier: MIT
#include "ui/MemoLines.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <climits>

#include "ui/qt/QtConvert.h"

namespace gq {

MemoLines::MemoLines(const QPlainTextEdit& memo, Encoding encoding)
    : memo_(memo), encoding_(encoding) {
  changed_ = QObject::connect(memo.document(), &QTextDocument::contentsChanged,
                              [this] { text_changed_ = true; });
}

MemoLines::~MemoLines() { QObject::disconnect(changed_); }

std::int64_t MemoLines::Count() const {
  Update();
  return static_cast<std::int64_t>(lines_.size());
}

std::string MemoLines::Line(std::int64_t i) const {
  Update();
  if (i < 0 || i >= static_cast<std::int64_t>(lines_.size())) return {};
  return lines_[static_cast<std::size_t>(i)];
}

void MemoLines::Update() const {
  const QTextDocument& doc = *memo_.document();
  const QFont font = doc.defaultFont();
  const int width = memo_.viewport()->width();
  if (!text_changed_ && width == width_ && font == font_) return;

  // The same measures as the box's own layout: the viewport's width less the
  // document margins, the document's text option (its wrap mode).
  const QTextOption option = doc.defaultTextOption();
  qreal line_width = width > 0 ? width : qreal(INT_MAX);
  line_width -= 2 * doc.documentMargin();
  if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
    line_width -= QFontMetrics(font).horizontalAdvance(QChar(0x21B5));

  std::vector<std::string> lines;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    bool any = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(line_width);
      QString part = text.mid(line.textStart(), line.textLength());
      // A line separator breaks the line; it is no character of the text.
      if (part.endsWith(QChar::LineSeparator)) part.chop(1);
      lines.push_back(encoding_ == Encoding::Utf8 ? part.toStdString() : ToCp1252(part));
      any = true;
    }
    layout.endLayout();
    if (!any) lines.emplace_back();
  }
  // The empty paragraph after a last line break is no line of the text.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();

  lines_ = std::move(lines);
  text_changed_ = false;
  font_ = font;
  width_ = width;
}

}  // namespace gq
