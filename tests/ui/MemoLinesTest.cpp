// SPDX-License-Identifier: MIT
#include "ui/MemoLines.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include "engine/CharacterFeed.h"

namespace gq {
namespace {

// A text box like the window's, in a window: word wrap at its width,
// vertical scroll bar only.
class MemoLinesTest : public ::testing::Test {
 protected:
  // Fixed geometry and an 8-point DejaVu Sans make the wrap points repeatable, and keeping the
  // vertical scroll bar always on stops the text width from shrinking once the text grows long
  // enough to scroll.
  MemoLinesTest() {
    window.resize(400, 300);
    memo.setGeometry(0, 0, 322, 241);
    memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    memo.setFont(font);
    window.show();
  }

  // Collects lines.Line(i) for every index below Count(), so an empty box gives an empty vector.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < lines.Count(); ++i) out.push_back(lines.Line(i));
    return out;
  }

  QWidget window;
  // The window owns the box as its parent; window is declared first so it exists before the box,
  // and lines is built last on the finished box.
  QPlainTextEdit& memo = *new QPlainTextEdit(&window);
  MemoLines lines{memo};
};

// Cycles the six words with single spaces, e.g. Words(7) is "alpha beta gamma delta epsilon zeta
// alpha".
std::string Words(int count) {
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += ' ';
    s += kWords[i % 6];
  }
  return s;
}

TEST_F(MemoLinesTest, LinesAreTheBoxsOwnDisplayLines) {
  memo.setPlainText(QString::fromStdString(Words(40) + "\nshort\n\n" + Words(25)));
  // Lets the box lay out its text, so each block's QTextLayout has lines to read.
  QCoreApplication::processEvents();  // the box lays out what it shows

  std::vector<std::string> shown;
  for (QTextBlock b = memo.document()->begin(); b.isValid(); b = b.next()) {
    QTextLayout* layout = b.layout();
    // Even the empty block between "short" and the last paragraph has one layout line.
    ASSERT_GT(layout->lineCount(), 0);
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      shown.push_back(b.text().mid(line.textStart(), line.textLength()).toStdString());
    }
  }
  // Four blocks alone give four lines, so more than six means the long paragraphs wrapped.
  EXPECT_GT(shown.size(), 6u);  // both long paragraphs wrap
  EXPECT_EQ(Lines(), shown);
}

TEST_F(MemoLinesTest, WrapsDropTheirSpaceInTheFeed) {
  const std::string text = Words(60);
  memo.setPlainText(QString::fromStdString(text));
  const std::vector<std::string> wrapped = Lines();
  ASSERT_GE(wrapped.size(), 3u);

  // Every character is on some line, in order; each wrap is at a space.
  std::string joined;
  for (const std::string& l : wrapped) joined += l;
  EXPECT_EQ(joined, text);
  std::string without_wrap_spaces;
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    if (i + 1 < wrapped.size()) {
      // The space at a wrap stays at the end of the line before it, never at the start of the
      // next.
      EXPECT_EQ(wrapped[i].back(), ' ') << i;
    }
    without_wrap_spaces += TrimLine(wrapped[i]);
  }
  // One space is dropped per wrap, e.g. five lines lose four characters.
  EXPECT_EQ(without_wrap_spaces.size(), text.size() - (wrapped.size() - 1));

  // The feed is read exactly as many times as there are characters, and must give them without the
  // wrap spaces.
  CharacterFeed feed;
  std::string fed;
  for (std::size_t i = 0; i < without_wrap_spaces.size(); ++i)
    fed += feed.NextChar(lines, CaseMode::None, false);
  EXPECT_EQ(fed, without_wrap_spaces);
}

TEST_F(MemoLinesTest, ALongLineKeepsEveryCharacter) {
  const std::string text = Words(2000);
  // The text is more than twice 4096 characters, so content beyond that length must reach the
  // lines too.
  ASSERT_GT(text.size(), 4096u * 2);
  memo.setPlainText(QString::fromStdString(text));
  std::string joined;
  for (const std::string& l : Lines()) joined += l;
  EXPECT_EQ(joined, text);
}

TEST_F(MemoLinesTest, TextIsBridgedToTheCodePage) {
  struct Case {
    const char* utf8;
    std::vector<std::string> lines;
  };
  // A trailing newline adds no line, a lone one gives one empty line, and a character the code
  // page lacks becomes '?'.
  const Case cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"Grüße €5 – ok",
       {"Gr\xFC\xDF"
        "e \x80"
        "5 \x96 ok"}},
      {"a→b 漢", {"a?b ?"}},
      {"x\u2028y", {"x", "y"}},  // a line separator breaks without a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    memo.setPlainText(QString::fromUtf8(c.utf8));
    EXPECT_EQ(Lines(), c.lines);
    // Indices outside 0 to Count()-1 give an empty line.
    EXPECT_EQ(lines.Line(lines.Count()), "");
    EXPECT_EQ(lines.Line(-1), "");
  }
}

TEST_F(MemoLinesTest, FollowsTextFontAndWidth) {
  memo.setPlainText(QString::fromStdString(Words(30)));
  // Count() is read again after each change, with no call to refresh lines, so it must follow the
  // box's font and width by itself.
  const std::int64_t at_start = lines.Count();

  QFont big = memo.font();
  big.setPointSize(16);
  memo.setFont(big);
  const std::int64_t bigger_font = lines.Count();
  EXPECT_GT(bigger_font, at_start);

  memo.resize(160, 241);
  EXPECT_GT(lines.Count(), bigger_font);

  memo.setPlainText(QStringLiteral("one"));
  EXPECT_EQ(Lines(), std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace gq
