// SPDX-License-Identifier: MIT
#include "ui/_Config.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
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
// Each pair fills three lines of the about text, heading, value and a blank line, which ValueLine
// counts on; inserting a pair moves the line of every later link.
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
  // The resource bytes are decoded by ReadJpegRgb and then copied row by row into an RGB888 image
  // of the same size.
  MemorySource source(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
  const Bitmap bitmap = ReadJpegRgb(source);
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) bitmap.RgbRow(y, image.scanLine(y));
  return QPixmap::fromImage(image);
}

void StyleLink(TClickLabel* link) {
  // The underline and blue text on a white, filled background make the label read as a link and
  // hide the plain line beneath it.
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

TClickLabel* ClickArea(QWidget* parent, const char* name, const QRect& geometry) {
  // Without text or picture, the label is an invisible area whose only signs are its cursor and
  // its click.
  auto* area = new TClickLabel(parent);
  area->setObjectName(QString::fromLatin1(name));
  area->setGeometry(geometry);
  area->setCursor(Qt::PointingHandCursor);
  return area;
}

}  // namespace

void TClickLabel::mousePressEvent(QMouseEvent* event) {
  // Only the left button arms a click; other buttons go to QLabel.
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
  // A click needs both the press and the release on the label, so pressing, dragging off and
  // releasing outside clicks nothing.
  const bool click = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  // OnClick may be unset, in which case the click is swallowed.
  if (click && OnClick) OnClick();
}

namespace {

template <typename W>
W* Named(W* widget, const char* name) {
  // The same widget is returned, so creating and naming fit in one expression.
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The areas drawn over the tips picture, on the panels of the three programs.
struct ClickAreaRow {
  const char* name;
  // The member that receives the area and the handler to call are pointers to members, so one loop
  // builds every row.
  TClickLabel* TConfig::*part;
  QRect geometry;
  void (TConfig::*click)();
};
const ClickAreaRow kTipAreas[] = {
    {"Image9", &TConfig::Image9, QRect(16, 14, 465, 137), &TConfig::Image9Click},
    {"Image5", &TConfig::Image5, QRect(16, 176, 217, 137), &TConfig::Image5Click},
    {"Image3", &TConfig::Image3, QRect(256, 176, 225, 137), &TConfig::Image3Click},
};

// The links laid over values of the about text.
struct TextLinkRow {
  const char* name;
  TClickLabel* TConfig::*part;
  int pair;  // in kAbout
  void (TConfig::*click)();
};
constexpr int kLinkHeight = 17;
const TextLinkRow kTextLinks[] = {
    {"StaticText2", &TConfig::StaticText2, kNamePair, &TConfig::StaticText2Click},
    {"StaticText5", &TConfig::StaticText5, kAuthorPair, &TConfig::StaticText5Click},
};

QFrame* AboutFrame(QWidget* page) {
  // A white box with a one-pixel black line sits behind the about text and the mark.
  auto* frame = Named(new QFrame(page), "AboutShape4");
  frame->setGeometry(4, 8, 486, 310);
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  frame->setLineWidth(1);
  QPalette shape = frame->palette();
  shape.setColor(QPalette::Window, Qt::white);
  shape.setColor(QPalette::WindowText, Qt::black);
  frame->setPalette(shape);
  frame->setAutoFillBackground(true);
  return frame;
}

// The box of the about text: read-only, white, without frame, scroll bars or
// wrapping, its selection visible when it loses the focus.
QTextEdit* AboutBox(QWidget* page) {
  auto* box = Named(new QTextEdit(page), "Memo1");
  box->setGeometry(6, 32, 323, 273);
  box->setFrameShape(QFrame::NoFrame);
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::ClickFocus);
  box->setLineWrapMode(QTextEdit::NoWrap);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The arrow cursor keeps the read-only box from showing a text cursor on hover.
  box->viewport()->setCursor(Qt::ArrowCursor);
  QPalette memo = box->palette();
  memo.setColor(QPalette::Base, Qt::white);
  memo.setColor(QPalette::Inactive, QPalette::Highlight,
                memo.color(QPalette::Active, QPalette::Highlight));
  memo.setColor(QPalette::Inactive, QPalette::HighlightedText,
                memo.color(QPalette::Active, QPalette::HighlightedText));
  box->setPalette(memo);
  return box;
}

}  // namespace

TConfig::TConfig(ShellOpener& opener, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), opener_(opener) {
  // Resources are registered before the pages read their ":/about/" pictures.
  InitConfigResources();
  setObjectName(QStringLiteral("Config"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  // The fixed 513 × 401 matches the button panel below, which ends exactly at y 401.
  setFixedSize(513, 401);

  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  PageControl1->setGeometry(5, 5, 502, 354);
  const struct {
    const char* name;
    const char* caption;
    QWidget* TConfig::*page;
    void (TConfig::*fill)(QWidget* page);
  } pages[] = {
      {"t2", "Tips", &TConfig::t2, &TConfig::FillTipsPage},
      {"t3", "About", &TConfig::t3, &TConfig::FillAboutPage},
  };
  // Each page is stored in its member before it is filled, and the tabs follow the table: Tips
  // first, then About.
  for (const auto& row : pages) {
    QWidget* page = Named(new QWidget, row.name);
    this->*row.page = page;
    PageControl1->addTab(page, QString::fromUtf8(row.caption));
    (this->*row.fill)(page);
  }
  // The button panel comes after the tabs, below them at y 360.
  CreateButtonPanel();

  PageControl1->setCurrentWidget(t2);
  FormCreate();
}

void TConfig::FillTipsPage(QWidget* page) {
  Image2 = Named(new QLabel(page), "Image2");
  Image2->setGeometry(4, 8, 486, 313);
  Image2->setPixmap(TipsPicture());
  // The areas are created after the picture, so as later siblings they lie above it and take its
  // clicks.
  for (const ClickAreaRow& row : kTipAreas) {
    TClickLabel* area = ClickArea(page, row.name, row.geometry);
    // The handler is captured as a pointer to member and called on this dialog.
    area->OnClick = [this, click = row.click] { (this->*click)(); };
    this->*row.part = area;
  }
}

void TConfig::FillAboutPage(QWidget* page) {
  AboutShape4 = AboutFrame(page);
  Memo1 = AboutBox(page);
  // The text is filled before the links are placed, because PlaceLink reads the laid-out lines.
  FillAboutText();
  for (const TextLinkRow& row : kTextLinks) {
    // Created after the text box, the links are drawn over it.
    auto* link = Named(new TClickLabel(page), row.name);
    PlaceLink(link, ValueLine(row.pair), kLinkHeight);
    link->OnClick = [this, click = row.click] { (this->*click)(); };
    this->*row.part = link;
  }
  Image10 = Named(new TClickLabel(page), "Image10");
  const QPixmap mark(QStringLiteral(":/about/developers.png"));
  Image10->setPixmap(mark);
  // The mark keeps its pixmap's size and opens the author page, as the author link does.
  Image10->setGeometry(344, 100, mark.width(), mark.height());
  Image10->setCursor(Qt::PointingHandCursor);
  Image10->OnClick = [this] { StaticText5Click(); };
}

void TConfig::CreateButtonPanel() {
  Panel1 = Named(new QFrame(this), "Panel1");
  Panel1->setGeometry(0, 360, 513, 41);
  Panel1->setFrameShape(QFrame::NoFrame);
  Button9 = Named(new QPushButton(QStringLiteral("OK"), Panel1), "Button9");
  Button9->setGeometry(420, 8, 83, 25);
  // As the default button, OK is pressed by Enter.
  Button9->setDefault(true);
  connect(Button9, &QPushButton::clicked, this, &TConfig::Button9Click);
}

void TConfig::FormCreate() {
  setWindowTitle(QStringLiteral("Glyphquilt-Generator " GLYPHQUILT_VERSION));
}

// OK only hides the dialog, so the same TConfig can be shown again.
void TConfig::Button9Click() { hide(); }

void TConfig::keyPressEvent(QKeyEvent* event) {
  // Plain Escape is handled here as OK and never reaches QDialog; Escape with modifiers and all
  // other keys go to QDialog.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Button9Click();
    return;
  }
  QDialog::keyPressEvent(event);
}
void TConfig::StaticText2Click() { OpenPage(web::kProgramPage); }
void TConfig::StaticText5Click() { OpenPage(web::kAuthorPage); }
void TConfig::Image9Click() { OpenPage(web::kTipPictureProgram); }
void TConfig::Image5Click() { OpenPage(web::kTipTextLibrary); }
void TConfig::Image3Click() { OpenPage(web::kTipBrowser); }

void TConfig::OpenPage(const char* address) {
  // Each address is handed to the ShellOpener with this dialog as owner, no parameters and a
  // normal window.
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
  // The screen is the owner's, or the primary screen for a dialog without an owner; with no
  // screen, the position is left alone.
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  const QPoint centre = screen ? screen->availableGeometry().center() : QPoint();
  // Before showing, the client centre is put on the screen's available centre: a screen centre of
  // (960, 520) and a client centre of (256, 200) move the dialog to (704, 320).
  if (appearing && screen) move(centre - rect().center());
  QDialog::setVisible(visible);
  // Once shown, a frame that differs from the client area shifts the dialog by the difference of
  // their centres: a 30-pixel title bar puts the frame's centre about 15 pixels above the
  // client's, so the dialog moves about 15 pixels down.
  if (appearing && screen && frameGeometry() != geometry()) {
    const QRect frame = frameGeometry();
    move(pos() + centre - frame.center());
  }
}

void TConfig::FillAboutText() {
  QTextDocument* doc = Memo1->document();
  // With no margin and the box's own width, each line is centred across exactly the width
  // PlaceLink measures against.
  doc->setDocumentMargin(0);
  doc->setTextWidth(Memo1->width());
  QTextBlockFormat format;
  format.setAlignment(Qt::AlignHCenter);
  format.setLineHeight(kLineHeight, QTextBlockFormat::FixedHeight);
  QTextCursor cursor(doc);
  bool first = true;
  // The cursor starts in the document's existing empty block, which takes the first line; each
  // later line opens a new block, so block numbers equal line numbers.
  auto line = [&](const QString& text) {
    if (first) {
      cursor.setBlockFormat(format);
      first = false;
    } else {
      cursor.insertBlock(format);
    }
    cursor.insertText(text);
  };
  // Each pair gives a heading, a value and a blank line, the layout ValueLine relies on.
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
  // This is the block for that line number, since FillAboutText made one block per line.
  const QTextBlock block = doc->findBlockByNumber(line);
  const QRectF box = doc->documentLayout()->blockBoundingRect(block);
  const QTextLine text = block.layout()->lineAt(0);
  // The label carries the same text, so it reads as the line it covers.
  link->setText(block.text());
  StyleLink(link);
  // The block's left plus the x of its first line's text, shifted in by the centring, gives the
  // text's left edge in the box; adding the box's position turns it into page coordinates.
  const int left = Memo1->x() + static_cast<int>(std::floor(box.x() + text.naturalTextRect().x()));
  // The width is rounded up and widened by one pixel, so the label covers the whole measured text.
  const int width = static_cast<int>(std::ceil(text.naturalTextWidth())) + 1;
  link->setGeometry(left, Memo1->y() + static_cast<int>(box.y()), width, height);
}

}  // namespace gq
