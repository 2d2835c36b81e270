// SPDX-License-Identifier: MIT
#include "ui/Glyphquilt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "engine/DocumentWriter.h"
#include "platform/Exceptions.h"
#include "platform/qt/QtConvert.h"
#include "sources/TextSource.h"
#include "ui/InputDuringRun.h"
#include "ui/WebAddresses.h"

namespace gq {

namespace {

template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  int width, int height, bool bold) {
  auto* label =
      Place(new QLabel(QString::fromUtf8(caption), parent), name, left, top, width, height);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width, int height) {
  auto* button =
      Place(new QPushButton(QString::fromUtf8(caption), parent), name, left, top, width, height);
  // Return presses the focused button, as Space does; outside a dialog, Qt's
  // buttons take only Space. The focused button shows as the default one.
  button->setAutoDefault(true);
  return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int left, int top,
                    int width, int height) {
  return Place(new QLineEdit(QString::fromUtf8(text), parent), name, left, top, width, height);
}

// The window's font: the platform's small sans-serif dialog font, or else a
// face of the same build at the size that fits the captions into their
// controls as that font does.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arial"), QStringLiteral("Nimbus Sans")});
  font.setPixelSize(10);
  return font;
}

}  // namespace

void ProgressBarSink::SetMaximum(std::int32_t maximum) {
  // A range of 0 to 0 makes Qt's bar a busy indicator; an empty bar of 0 to 1
  // shows what a bar of no steps shows.
  bar_.setRange(0, std::max(maximum, 1));
}

void ProgressBarSink::SetPosition(std::int32_t position) {
  position_ = position;
  const Clock::time_point now = now_();
  if (position < bar_.value() || !drawn_at_ || now - *drawn_at_ >= kFrame) Draw(now);
}

void ProgressBarSink::Flush() { Draw(now_()); }

void ProgressBarSink::Draw(Clock::time_point now) {
  drawn_at_ = now;
  if (bar_.value() == position_) return;
  bar_.setValue(position_);
  bar_.repaint();
}

TForm1::TForm1(const Application& application, ShellOpener& opener, RandomGenerator& random,
               WindowDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      application_(application),
      opener_(opener),
      random_(random),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(kMainCaption));
  setFont(WindowFont());
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  resize(kMainWidth, kMainHeight);

  CreateControls();
  SetTabOrder();
  WireHandlers();
  memo_lines_ = std::make_unique<MemoLines>(*Memo1);
  memo_utf8_lines_ = std::make_unique<MemoLines>(*Memo1, MemoLines::Encoding::Utf8);
  progress_ = std::make_unique<ProgressBarSink>(*ProgressBar1);
  ShowPicture();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
  Button2 = MakeButton(this, "Button2", "Load Pic...", 8, 7, 75, 25);
  Label5 = MakeLabel(this, "Label5", "<-- Pic has to be a 8-bit, grayscale BMP !!!", 88, 13, 243,
                     13, true);
  Button3 = MakeButton(this, "Button3", "Load Text...", 343, 8, 75, 25);
  Label10 =
      MakeLabel(this, "Label10", "<-- Text has to be a plain text!!!", 424, 13, 181, 13, true);
  Image1 = Place(new PictureBox(this), "Image1", 8, 40, 321, 241);

  Memo1 = Place(new QPlainTextEdit(this), "Memo1", 343, 40, 322, 241);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next control instead of typing a tab.
  Memo1->setTabChangesFocus(true);
  // Verdana, or else the face drawn after the same design (DejaVu Sans, of
  // Bitstream Vera), before anything the font system would guess.
  QFont memo_font;
  memo_font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
  memo_font.setPointSize(8);
  Memo1->setFont(memo_font);
  Memo1->setPlainText(TextFromCp1252(InitialText()));

  Button4 = MakeButton(this, "Button4", "Choose Font...", 8, 298, 209, 25);
  Label6 = MakeLabel(this, "Label6", "--> Chosen font:", 232, 304, 92, 13, true);
  Edit5 = MakeEdit(this, "Edit5", "Verdana", 343, 300, 321, 21);
  Edit5->setReadOnly(true);
  QPalette inactive = Edit5->palette();
  inactive.setColor(QPalette::Base, palette().color(QPalette::Window));
  Edit5->setPalette(inactive);

  RadioButton3 = Place(new QRadioButton(QStringLiteral("do not transform characters"), this),
                       "RadioButton3", 346, 360, 207, 17);
  Label2 = MakeLabel(this, "Label2", "Different Font Sizes (2-255):", 24, 366, 131, 13, false);
  Edit2 = MakeEdit(this, "Edit2", "12", 250, 362, 33, 21);
  RadioButton1 = Place(new QRadioButton(QStringLiteral("transform characters to UPPER CASE"), this),
                       "RadioButton1", 346, 384, 207, 17);
  Label1 = MakeLabel(this, "Label1", "Minimum Font Size (>0):", 24, 393, 112, 13, false);
  Edit1 = MakeEdit(this, "Edit1", "3", 250, 386, 33, 21);
  RadioButton2 = Place(new QRadioButton(QStringLiteral("transform characters to lower case"), this),
                       "RadioButton2", 346, 408, 191, 17);
  Label4 =
      MakeLabel(this, "Label4", "Maximum Font Size (>Minimum Font Size):", 24, 417, 197, 13, false);
  Edit6 = MakeEdit(this, "Edit6", "15", 250, 411, 33, 21);
  CheckBox1 = Place(new QCheckBox(QStringLiteral("Ignore space characters"), this), "CheckBox1",
                    346, 434, 145, 17);
  Label9 =
      MakeLabel(this, "Label9", "Additional Base Font Size (optional):", 24, 460, 169, 13, false);
  Edit7 = MakeEdit(this, "Edit7", "0", 250, 455, 33, 21);
  Label8 =
      MakeLabel(this, "Label8", "Additional Random Font Size (optional):", 24, 484, 185, 13, false);
  Edit4 = MakeEdit(this, "Edit4", "0", 250, 479, 33, 21);
  Label3 = MakeLabel(this, "Label3", "Mosaic Grid Size (>0):", 24, 511, 103, 13, false);
  Edit3 = MakeEdit(this, "Edit3", "6", 250, 505, 33, 21);
  Label7 = MakeLabel(this, "Label7", "No range or type checking - be careful!!!", 24, 541, 233, 13,
                     true);
  Button1 = MakeButton(this, "Button1", "Generate Glyphquilt!", 343, 592, 161, 25);
  ProgressBar1 = Place(new QProgressBar(this), "ProgressBar1", 8, 595, 321, 21);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  Button6 = MakeButton(this, "Button6", "About...", 511, 592, 75, 25);
  Button5 = MakeButton(this, "Button5", "Donate...", 591, 592, 75, 25);
  // In the free area of the right column, below the choices of a run.
  ExportButton = MakeButton(this, "ExportButton", "Export...", 343, 464, 100, 25);

  RadioGroup = new QButtonGroup(this);
  RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
  RadioGroup->addButton(RadioButton1);
  RadioGroup->addButton(RadioButton2);
  RadioGroup->addButton(RadioButton3);
  RadioButton3->setChecked(true);
  // In the order on the screen.
  radio_keys_ = std::make_unique<RadioGroupKeys>(
      std::vector<QRadioButton*>{RadioButton3, RadioButton1, RadioButton2});
}

void TForm1::SetTabOrder() {
  QWidget* const order[] = {Memo1,        Button1,      Edit1,        Button2, Button3,
                            CheckBox1,    Edit2,        Edit3,        Edit4,   RadioButton1,
                            RadioButton2, RadioButton3, ProgressBar1, Button4, Edit5,
                            Edit6,        Edit7,        Button5,      Button6, ExportButton};
  // The progress bar has its place in the order but is no tab stop; Qt
  // orders only widgets that take the focus, so it takes it for the moment.
  ProgressBar1->setFocusPolicy(Qt::TabFocus);
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  ProgressBar1->setFocusPolicy(Qt::NoFocus);
}

template <typename Sender, typename Signal>
void TForm1::Wire(Sender* sender, Signal signal, void (TForm1::*handler)()) {
  connect(sender, signal, this,
          [this, handler] { application_.Run([this, handler] { (this->*handler)(); }); });
}

void TForm1::WireHandlers() {
  Wire(Button1, &QPushButton::clicked, &TForm1::Button1Click);
  Wire(Button2, &QPushButton::clicked, &TForm1::Button2Click);
  Wire(Button3, &QPushButton::clicked, &TForm1::Button3Click);
  Wire(Button4, &QPushButton::clicked, &TForm1::Button4Click);
  Wire(Button5, &QPushButton::clicked, &TForm1::Button5Click);
  Wire(Button6, &QPushButton::clicked, &TForm1::Button6Click);
  Wire(ExportButton, &QPushButton::clicked, &TForm1::ExportButtonClick);
  Wire(Image1, &PictureBox::doubleClicked, &TForm1::Image1DblClick);
}

void TForm1::Button1Click() { RunMosaic(); }
void TForm1::Button2Click() { LoadPicture(); }
void TForm1::Button3Click() { LoadText(); }
void TForm1::Button4Click() { ChooseFont(); }
void TForm1::Button5Click() { OpenPage(web::kDonationPage); }
void TForm1::Image1DblClick() { OpenPage(web::kProductPage); }

void TForm1::Button6Click() {
  if (!config_) return;
  config_->show();
  config_->raise();
  config_->activateWindow();
}

MosaicJob TForm1::ReadJob(bool unicode) const {
  MosaicJob job;
  job.Texts.MinSize = ToCp1252(Edit1->text());
  job.Texts.MaxSize = ToCp1252(Edit6->text());
  job.Texts.Levels = ToCp1252(Edit2->text());
  job.Texts.GridSize = ToCp1252(Edit3->text());
  job.Texts.RandomExtra = ToCp1252(Edit4->text());
  job.Texts.BaseExtra = ToCp1252(Edit7->text());
  job.FontName = unicode ? Edit5->text().toStdString() : ToCp1252(Edit5->text());
  job.Unicode = unicode;
  job.Case = RadioButton1->isChecked()   ? CaseMode::Upper
             : RadioButton2->isChecked() ? CaseMode::Lower
                                         : CaseMode::None;
  job.SkipSpaces = CheckBox1->isChecked();
  job.OutputPath = kOutputFileName;
  return job;
}

void TForm1::ExportButtonClick() {
  const std::optional<ExportChoice> choice = dialogs_.ExportDocument(this);
  if (choice) RunExport(*choice);
}

void TForm1::RunExport(const ExportChoice& choice) {
  MosaicJob job = ReadJob(choice.unicode);
  job.OutputPath = LocalFileName(choice.path);
  job.Colour = choice.colour;
  if (choice.light_on_dark) {
    job.Invert = true;
    job.Background = 0x000000;
    job.Foreground = 0xFFFFFF;
  }
  job.JoinLines = choice.join_lines;
  DocumentOptions options = choice.options;
  if (options.format == DocumentFormat::Html) options.page = {};
  std::unique_ptr<CellSink> sink = MakeDocumentSink(job.OutputPath, options);
  RunInto(job, *sink);
}

void TForm1::RunMosaic() {
  const MosaicJob job = ReadJob();
  HtmlDocument document(job.OutputPath);
  RunInto(job, document);
}

void TForm1::RunInto(const MosaicJob& job, CellSink& sink) {
  // The run blocks the window; what the user clicks or types meanwhile is
  // dropped, not done after the run.
  const InputDuringRun dropped;
  try {
    GenerateMosaic(job, {picture_, TextLinesOfMemo(job.Unicode)},
                   {feeds_, random_, *progress_, opener_}, sink);
  } catch (...) {
    // A failed run leaves the bar where the run stopped.
    progress_->Flush();
    throw;
  }
}

namespace {

// The file dialogs leave the current directory at the chosen file's folder.
QString EnterFolderOf(const QString& path) {
  const QFileInfo file(path);
  QDir::setCurrent(file.absolutePath());
  return file.absoluteFilePath();
}

}  // namespace

void TForm1::LoadPicture() {
  const std::optional<QString> path = dialogs_.OpenPictureFileName(this);
  if (!path) return;
  const QString file = EnterFolderOf(*path);
  picture_.LoadFromFile(LocalFileName(file));
  ShowPicture();
  const PixelSize size = picture_.OriginalSize();
  if (std::int64_t{size.width} * size.height > kAskToScaleAbove &&
      dialogs_.AskScalePicture(this, size.width, size.height, kScaledFit.width,
                               kScaledFit.height)) {
    picture_.ScaleTo(kScaledFit.width, kScaledFit.height);
  }
}

void TForm1::LoadText() {
  const std::optional<QString> path = dialogs_.OpenTextFileName(this);
  if (!path) return;
  const QString file = EnterFolderOf(*path);
  QString text;
  try {
    // The box holds every character of the file; a classic run takes from
    // it what Windows-1252 has.
    const std::string utf8 = LoadUnicodeTextFile(LocalFileName(file));
    text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  } catch (const Exception&) {
    application_.Reports().ShowMessage(QString::fromUtf8(msg::kTextLoadError));
    return;
  } catch (const std::bad_alloc&) {
    application_.Reports().ShowMessage(QString::fromUtf8(msg::kTextLoadError));
    return;
  }
  Memo1->setPlainText(text);
}

void TForm1::ChooseFont() {
  const std::optional<QFont> chosen = dialogs_.ChooseFont(this, Memo1->font());
  if (chosen) {
    QFont font = Memo1->font();
    font.setFamily(chosen->family());
    if (chosen->pointSize() > 0) font.setPointSize(chosen->pointSize());
    font.setBold(chosen->weight() > QFont::Normal);
    font.setItalic(chosen->italic());
    Memo1->setFont(font);
  }
  Edit5->setText(Memo1->font().family());
}

void TForm1::OpenPage(const char* address) {
  ShellRequest request;
  request.file = address;
  request.parameters = "";
  opener_.Open(request);
}

void TForm1::ShowPicture() { Image1->SetImage(ToQImage(*picture_.Display(), Image1->size())); }

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_once_) {
    shown_once_ = true;
    // Under some window managers the window is first exposed in its frame,
    // and no move, resize or activation follows.
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    Center();
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == windowHandle() && !outer_fitted_ && isVisible())
    FitOuterSize();
  return QWidget::eventFilter(watched, event);
}

bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
      if (!outer_fitted_ && isVisible()) FitOuterSize();
      break;
    default:
      break;
  }
  return handled;
}

// The frame as the window system has it now. QWidget::frameGeometry() keeps
// the first frame it reads, which under some window managers is none.
QMargins TForm1::Frame() const {
  const QWindow* window = windowHandle();
  return window ? window->frameMargins() : QMargins();
}

void TForm1::Center() {
  const QScreen* where = screen();
  if (!where) return;
  const QMargins frame = Frame();
  QRect outer = rect().marginsAdded(frame);
  outer.moveCenter(where->availableGeometry().center());
  setGeometry(outer.marginsRemoved(frame));
}

// A window manager adds its frame around the client area; the outer size is
// what the window must keep, so the client gives up the frame's share once
// the frame is known. Without a window manager there is no frame, and the
// client area is the whole outer size.
void TForm1::FitOuterSize() {
  const QMargins frame = Frame();
  if (frame.isNull()) return;
  outer_fitted_ = true;
  resize(kMainWidth - frame.left() - frame.right(), kMainHeight - frame.top() - frame.bottom());
  Center();
}

}  // namespace gq
