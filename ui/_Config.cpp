// SPDX-License-Identifier: MIT
#include "ui/_Config.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <cmath>
#include <cstdint>
#include <span>

#include "glyphquilt/Version.h"
#include "pictures/JpegReader.h"
#include "platform/ByteSource.h"
#include "ui/WebAddresses.h"

// The pictures live in a static library, where the resource's own
// registration would be dropped by the linker.
static void InitConfigResources() { Q_INIT_RESOURCE(config); }

namespace gq {
namespace {

constexpr int kLineHeight = 13;  // every line of the about text, so the links fall on theirs

// Heading and value pairs of the about text; the values at these indices
// carry the links.
struct AboutPair {
  const char* heading;
  const char* value;
};
constexpr AboutPair kAbout[] = {
    {"N a m e", "Glyphquilt Generator"},
    {"V e r s i o n", GLYPHQUILT_VERSION},
    {"R e l e a s e", "2026-03-14"},
    {"S t a t u s", "Freeware"},
    {"U p d a t e s", web::kUpdatesPage},
    {"A u t h o r", "The Glyphquilt developers"},
    {"N o t i c e", "\u00a9 2026 The Glyphquilt developers, MIT licence"},
};
constexpr int kNamePair = 0;
constexpr int kAuthorPair = 5;
constexpr int ValueLine(int pair) { return 3 * pair + 1; }

QPixmap TipsPicture() {
  QFile file(QStringLiteral(":/about/tips.jpg"));
  file.open(QIODevice::ReadOnly);
  const QByteArray bytes = file.readAll();
  MemorySource source(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
  const Bitmap bitmap = ReadJpegRgb(source);
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) bitmap.RgbRow(y, image.scanLine(y));
  return QPixmap::fromImage(image);
}

void StyleLink(TClickLabel* link) {
  QFont font = link->font();
  font.setUnderline(true);
  link->setFont(font);
  QPalette palette = link->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  palette.setColor(QPalette::Window, Qt::white);
  link->setPalette(palette);
  link->setAutoFillBackground(true);
  link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  link->setCursor(Qt::PointingHandCursor);
}

TClickLabel* ClickArea(QWidget* parent, const char* name, int left, int top, int width,
                       int height) {
  auto* area = new TClickLabel(parent);
  area->setObjectName(QString::fromLatin1(name));
  area->setGeometry(left, top, width, height);
  area->setCursor(Qt::PointingHandCursor);
  return area;
}

}  // namespace

void TClickLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
  const bool click = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click && OnClick) OnClick();
}

TConfig::TConfig(ShellOpener& opener, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), opener_(opener) {
  InitConfigResources();
  setObjectName(QStringLiteral("Config"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(513, 401);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(5, 5, 502, 354);

  t2 = new QWidget;
  t2->setObjectName(QStringLiteral("t2"));
  PageControl1->addTab(t2, QStringLiteral("Tips"));
  Image2 = new QLabel(t2);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(4, 8, 486, 313);
  Image2->setPixmap(TipsPicture());
  // Drawn over the picture, on the panels of the three programs.
  Image9 = ClickArea(t2, "Image9", 16, 14, 465, 137);
  Image5 = ClickArea(t2, "Image5", 16, 176, 217, 137);
  Image3 = ClickArea(t2, "Image3", 256, 176, 225, 137);

  t3 = new QWidget;
  t3->setObjectName(QStringLiteral("t3"));
  PageControl1->addTab(t3, QStringLiteral("About"));
  AboutShape4 = new QFrame(t3);
  AboutShape4->setObjectName(QStringLiteral("AboutShape4"));
  AboutShape4->setGeometry(4, 8, 486, 310);
  AboutShape4->setFrameStyle(QFrame::Box | QFrame::Plain);
  AboutShape4->setLineWidth(1);
  QPalette shape = AboutShape4->palette();
  shape.setColor(QPalette::Window, Qt::white);
  shape.setColor(QPalette::WindowText, Qt::black);
  AboutShape4->setPalette(shape);
  AboutShape4->setAutoFillBackground(true);

  Memo1 = new QTextEdit(t3);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(6, 32, 323, 273);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::ClickFocus);
  Memo1->setLineWrapMode(QTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->viewport()->setCursor(Qt::ArrowCursor);
  QPalette memo = Memo1->palette();
  memo.setColor(QPalette::Base, Qt::white);
  // The selection stays visible when the box loses the focus.
  memo.setColor(QPalette::Inactive, QPalette::Highlight,
                memo.color(QPalette::Active, QPalette::Highlight));
  memo.setColor(QPalette::Inactive, QPalette::HighlightedText,
                memo.color(QPalette::Active, QPalette::HighlightedText));
  Memo1->setPalette(memo);
  FillAboutText();

  StaticText2 = new TClickLabel(t3);
  StaticText2->setObjectName(QStringLiteral("StaticText2"));
  PlaceLink(StaticText2, ValueLine(kNamePair), 17);
  StaticText5 = new TClickLabel(t3);
  StaticText5->setObjectName(QStringLiteral("StaticText5"));
  PlaceLink(StaticText5, ValueLine(kAuthorPair), 17);

  Image10 = new TClickLabel(t3);
  Image10->setObjectName(QStringLiteral("Image10"));
  const QPixmap mark(QStringLiteral(":/about/developers.png"));
  Image10->setPixmap(mark);
  Image10->setGeometry(344, 100, mark.width(), mark.height());
  Image10->setCursor(Qt::PointingHandCursor);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 360, 513, 41);
  Panel1->setFrameShape(QFrame::NoFrame);
  Button9 = new QPushButton(QStringLiteral("OK"), Panel1);
  Button9->setObjectName(QStringLiteral("Button9"));
  Button9->setGeometry(420, 8, 83, 25);
  Button9->setDefault(true);

  connect(Button9, &QPushButton::clicked, this, &TConfig::Button9Click);
  StaticText2->OnClick = [this] { StaticText2Click(); };
  StaticText5->OnClick = [this] { StaticText5Click(); };
  Image10->OnClick = [this] { StaticText5Click(); };
  Image9->OnClick = [this] { Image9Click(); };
  Image5->OnClick = [this] { Image5Click(); };
  Image3->OnClick = [this] { Image3Click(); };

  PageControl1->setCurrentWidget(t2);
  FormCreate();
}

void TConfig::FormCreate() {
  setWindowTitle(QStringLiteral("Glyphquilt-Generator " GLYPHQUILT_VERSION));
}

void TConfig::Button9Click() { hide(); }
void TConfig::StaticText2Click() { OpenPage(web::kProgramPage); }
void TConfig::StaticText5Click() { OpenPage(web::kAuthorPage); }
void TConfig::Image9Click() { OpenPage(web::kTipPictureProgram); }
void TConfig::Image5Click() { OpenPage(web::kTipTextLibrary); }
void TConfig::Image3Click() { OpenPage(web::kTipBrowser); }

void TConfig::OpenPage(const char* address) {
  ShellRequest request;
  request.owner = this;
  request.file = address;
  request.parameters = std::nullopt;
  request.show = kShowNormal;
  opener_.Open(request);
}

void TConfig::setVisible(bool visible) {
  // Centred on the screen each time it appears, whatever its owner: by the
  // client area first, then by the frame once the frame is known.
  const bool appearing = visible && !isVisible();
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  const QPoint centre = screen ? screen->availableGeometry().center() : QPoint();
  if (appearing && screen) move(centre - rect().center());
  QDialog::setVisible(visible);
  if (appearing && screen && frameGeometry() != geometry()) {
    const QRect frame = frameGeometry();
    move(pos() + centre - frame.center());
  }
}

void TConfig::FillAboutText() {
  QTextDocument* doc = Memo1->document();
  doc->setDocumentMargin(0);
  doc->setTextWidth(Memo1->width());
  QTextBlockFormat format;
  format.setAlignment(Qt::AlignHCenter);
  format.setLineHeight(kLineHeight, QTextBlockFormat::FixedHeight);
  QTextCursor cursor(doc);
  bool first = true;
  auto line = [&](const QString& text) {
    if (first) {
      cursor.setBlockFormat(format);
      first = false;
    } else {
      cursor.insertBlock(format);
    }
    cursor.insertText(text);
  };
  for (const AboutPair& pair : kAbout) {
    line(QString::fromUtf8(pair.heading));
    line(QString::fromUtf8(pair.value));
    line(QString());
  }
}

// Lays the link exactly over the text of its line in the about text, so that
// it reads as that line.
void TConfig::PlaceLink(TClickLabel* link, int line, int height) {
  QTextDocument* doc = Memo1->document();
  const QTextBlock block = doc->findBlockByNumber(line);
  const QRectF box = doc->documentLayout()->blockBoundingRect(block);
  const QTextLine text = block.layout()->lineAt(0);
  link->setText(block.text());
  StyleLink(link);
  const int left = Memo1->x() + static_cast<int>(std::floor(box.x() + text.naturalTextRect().x()));
  const int width = static_cast<int>(std::ceil(text.naturalTextWidth())) + 1;
  link->setGeometry(left, Memo1->y() + static_cast<int>(box.y()), width, height);
}

}  // namespace gq
