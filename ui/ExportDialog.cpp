// SPDX-License-Identifier: MIT
#include "ui/ExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>

#include "documents/DocumentFormats.h"
#include "ui/qt/MessageReports.h"
#include "ui/qt/QtConvert.h"

namespace gq {

namespace {

// The filter of a format, "HTML document (*.htm *.html)", and the suffix
// a name typed without one takes under it.
QString FilterOf(const FormatFacts& facts) {
  // The separator starts empty and becomes a space after the first suffix, so a format with two
  // suffixes yields "*.htm *.html" with no leading or trailing space inside the parentheses.
  // SetFilters, Restore and FormatFor match filters against this exact string.
  std::string filter = FormatTitle(facts) + " " + facts.kind + " (";
  const char* between = "";
  for (const std::string_view suffix : SuffixesOf(facts)) {
    filter += between + std::string("*.") + std::string(suffix);
    between = " ";
  }
  return QString::fromStdString(filter + ")");
}
// The first suffix a format lists is the one QFileDialog appends to a name typed without an
// extension.
QString SuffixOf(const FormatFacts& facts) {
  return QString::fromStdString(std::string(SuffixesOf(facts).front()));
}

// Both page_ and poster_size_ list these names. In page_ they sit one index higher, because its
// index 0 is the document's own page.
constexpr const char* kSheets[] = {"A0", "A1",     "A2",    "A3",     "A4",
                                   "A5", "letter", "legal", "tabloid"};

QCheckBox* MakeBox(QWidget* parent, const char* name, const char* text) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

// The order matters. The filters must exist before Restore selects one, and the option widgets
// must exist before PlaceOptions and Restore use them. The grid is Qt's own layout, so if the cast
// fails the options are created but never shown.
ExportDialog::ExportDialog(QWidget* parent, LoadedFiles loaded, const ExportDialogState* kept)
    : QFileDialog(parent), loaded_(std::move(loaded)) {
  setObjectName(QStringLiteral("ExportDialog"));
  // Only Qt's own dialog has a layout to which the option rows can be added.
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptSave);
  setDirectory(QDir::current());
  SetFilters();
  CreateOptions();
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) PlaceOptions(*grid);
  if (kept) Restore(*kept);
}

ExportDialogState ExportDialog::State() const {
  ExportDialogState state;
  const QStringList files = selectedFiles();
  // With nothing selected, the kept file stays empty, and Restore then selects no file.
  if (!files.isEmpty()) state.file = files.first();
  state.filter = selectedNameFilter();
  state.page = page_->currentIndex();
  state.margin = margin_->text();
  state.orientation = orientation_->currentIndex();
  state.dpi = dpi_->value();
  state.colour = colour_->isChecked();
  state.unicode = unicode_->isChecked();
  state.light_on_dark = light_on_dark_->isChecked();
  state.join_lines = join_lines_->isChecked();
  state.poster = poster_->isChecked();
  state.poster_size = poster_size_->currentText();
  return state;
}

void ExportDialog::Restore(const ExportDialogState& kept) {
  // A kept filter that matches no format leaves the default suffix as SetFilters set it.
  selectNameFilter(kept.filter);
  for (const FormatFacts& facts : DocumentFormats()) {
    if (kept.filter == FilterOf(facts)) setDefaultSuffix(SuffixOf(facts));
  }
  // The folder and the name of the file chosen last.
  if (!kept.file.isEmpty()) selectFile(kept.file);
  page_->setCurrentIndex(kept.page);
  margin_->setText(kept.margin);
  orientation_->setCurrentIndex(kept.orientation);
  dpi_->setValue(kept.dpi);
  colour_->setChecked(kept.colour);
  unicode_->setChecked(kept.unicode);
  light_on_dark_->setChecked(kept.light_on_dark);
  join_lines_->setChecked(kept.join_lines);
  // Checking the poster box also enables poster_size_, through the toggled connection made in
  // CreateOptions.
  poster_->setChecked(kept.poster);
  poster_size_->setCurrentText(kept.poster_size);
}

void ExportDialog::SetFilters() {
  QStringList filters;
  for (const FormatFacts& facts : DocumentFormats()) filters << FilterOf(facts);
  setNameFilters(filters);
  // The first suffix of the first format matches the first filter, which the dialog shows until
  // another is chosen.
  setDefaultSuffix(SuffixOf(DocumentFormats().front()));
  // This keeps the default suffix in step with the filter. For example, choosing a filter whose
  // first suffix is "htm" saves a typed "notes" as "notes.htm".
  connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
    for (const FormatFacts& facts : DocumentFormats()) {
      if (filter == FilterOf(facts)) setDefaultSuffix(SuffixOf(facts));
    }
  });
}

void ExportDialog::CreateOptions() {
  page_ = new QComboBox(this);
  page_->setObjectName(QStringLiteral("ExportPage"));
  page_->addItem(QStringLiteral("The document's own page"));
  // ReadPage reads index 0 as "no sheet". Any other index names a sheet through the item's text.
  for (const char* name : kSheets) page_->addItem(QString::fromUtf8(name));
  margin_ = new QLineEdit(QStringLiteral("10mm"), this);
  margin_->setObjectName(QStringLiteral("ExportMargin"));
  orientation_ = new QComboBox(this);
  orientation_->setObjectName(QStringLiteral("ExportOrientation"));
  // In the order of Orientation.
  orientation_->addItems({QStringLiteral("auto (the larger mosaic)"), QStringLiteral("portrait"),
                          QStringLiteral("landscape")});
  dpi_ = new QSpinBox(this);
  dpi_->setObjectName(QStringLiteral("ExportDpi"));
  // A value of 0 shows the special text, and ChoiceFor then leaves the document's Dpi untouched.
  dpi_->setRange(0, kMaxDpi);
  dpi_->setSpecialValueText(QStringLiteral("96, or 300 on a sheet"));
  colour_ = MakeBox(this, "ExportColour", "Colours of the picture");
  unicode_ = MakeBox(this, "ExportUnicode", "Keep the text in Unicode");
  light_on_dark_ = MakeBox(this, "ExportLightOnDark", "Light on dark");
  join_lines_ = MakeBox(this, "ExportJoinLines", "Keep a space between lines");
  // A poster of its own size, cut into sheets of the page.
  poster_ = MakeBox(this, "ExportPoster", "Poster of several sheets");
  poster_size_ = new QComboBox(this);
  poster_size_->setObjectName(QStringLiteral("ExportPosterSize"));
  for (const char* name : kSheets) poster_size_->addItem(QString::fromUtf8(name));
  // A1 is preselected but stays disabled until the poster box is checked.
  poster_size_->setCurrentText(QStringLiteral("A1"));
  poster_size_->setEnabled(false);
  connect(poster_, &QCheckBox::toggled, poster_size_, &QWidget::setEnabled);
}

// Below the file dialog's own controls.
void ExportDialog::PlaceOptions(QGridLayout& grid) {
  // rowCount is the first free row, so the option rows go under the dialog's existing controls.
  // Labels go in column 0, and the widgets and check boxes in column 1.
  const int row = grid.rowCount();
  grid.addWidget(new QLabel(QStringLiteral("Page (SVG, PDF, PNG):"), this), row, 0);
  grid.addWidget(page_, row, 1);
  grid.addWidget(new QLabel(QStringLiteral("Margin:"), this), row + 1, 0);
  grid.addWidget(margin_, row + 1, 1);
  grid.addWidget(new QLabel(QStringLiteral("Orientation:"), this), row + 2, 0);
  grid.addWidget(orientation_, row + 2, 1);
  grid.addWidget(new QLabel(QStringLiteral("Pixels per inch (PNG):"), this), row + 3, 0);
  grid.addWidget(dpi_, row + 3, 1);
  grid.addWidget(colour_, row + 4, 1);
  grid.addWidget(unicode_, row + 5, 1);
  grid.addWidget(light_on_dark_, row + 6, 1);
  grid.addWidget(join_lines_, row + 7, 1);
  grid.addWidget(poster_, row + 8, 1);
  grid.addWidget(new QLabel(QStringLiteral("Poster size (PDF, on sheets of the page):"), this),
                 row + 9, 0);
  grid.addWidget(poster_size_, row + 9, 1);
}

void ExportDialog::accept() {
  const QStringList files = selectedFiles();
  // With no file selected, nothing is checked and the base accept runs as usual.
  if (!files.isEmpty()) {
    MosaicRequest request;
    request.Document.Path = LocalFileName(files.first());
    request.HeldPictureFile = loaded_.picture;
    request.HeldTextFile = loaded_.text;
    try {
      // A name that matches the loaded picture or text makes this throw. The dialog then shows the
      // report in a modal box and returns without accepting, so it stays open.
      RefuseToOverwriteInputs(request);
    } catch (const EOverwritesInput& e) {
      MakeErrorBox(this, QString::fromStdString(e.Report()))->exec();
      return;
    }
  }
  QFileDialog::accept();
}

std::optional<ExportChoice> ExportDialog::Ask() {
  for (;;) {
    // Cancelling, or accepting with no file, ends the loop with nothing.
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) return std::nullopt;
    ExportChoice choice = ChoiceFor(selectedFiles().first());
    // ChoiceFor fills everything except the page. ReadPage then adds the page, margin, orientation
    // and poster to the same document. When ReadPage fails, it has already moved focus to the page
    // or margin, and exec shows the dialog again with that focus.
    if (ReadPage(choice.document)) return choice;
    // asked again, with the margin marked
  }
}

ExportChoice ExportDialog::ChoiceFor(const QString& path) const {
  ExportChoice choice;
  choice.document.Path = LocalFileName(path);
  choice.colour = colour_->isChecked();
  choice.unicode = unicode_->isChecked();
  choice.light_on_dark = light_on_dark_->isChecked();
  choice.join_lines = join_lines_->isChecked();
  choice.document.Format = FormatFor(path);
  // DPI is read only for PNG and only when it is above 0. Any other format ignores the spin box.
  if (choice.document.Format == DocumentFormat::Png && dpi_->value() > 0) {
    choice.document.Dpi = dpi_->value();
  }
  return choice;
}

DocumentFormat ExportDialog::FormatFor(const QString& path) const {
  // The extension decides the format. The selected filter overrides it only when the path contains
  // no dot at all: "notes" under the HTML filter becomes HTML, while "notes.pdf" stays PDF
  // whatever the filter.
  DocumentFormat format = FormatForPath(path.toStdString());
  for (const FormatFacts& facts : DocumentFormats()) {
    if (selectedNameFilter() == FilterOf(facts) && !path.contains(QLatin1Char('.')))
      format = facts.format;
  }
  return format;
}

bool ExportDialog::ReadPage(DocumentDescription& document) {
  if (page_->currentIndex() == 0) {  // the document's own page
    // Without a poster, the document keeps its own page and no margin, orientation or poster is
    // read.
    if (!poster_->isChecked()) return true;
    page_->setFocus();  // a poster needs the sheet it is cut into
    return false;
  }
  document.Page = ParsePageSize(page_->currentText().toStdString());
  std::optional<PageSize> poster;
  if (poster_->isChecked()) poster = ParsePageSize(poster_size_->currentText().toStdString());
  // The margin text is trimmed first. It fails if it does not parse, does not fit the page, or,
  // with a poster, does not fit the poster sheet or leaves no room for the default overlap on the
  // page.
  const std::optional<double> length = ParseLength(margin_->text().trimmed().toStdString());
  if (!length || !MarginFits(*document.Page, *length) ||
      (poster && (!MarginFits(*poster, *length) ||
                  !OverlapFits(*document.Page, *length, kDefaultOverlapPt)))) {
    margin_->setFocus();
    margin_->selectAll();
    return false;
  }
  document.MarginPt = *length;
  // Index 0 ("auto") leaves Turn as it was. Indices 1 and 2 are cast directly, so the combo's item
  // order must match Orientation's values.
  if (orientation_->currentIndex() > 0) {
    document.Turn = static_cast<Orientation>(orientation_->currentIndex());
  }
  // An unchecked poster box stores nullopt, which clears any poster the document held.
  document.Poster = poster;
  return true;
}

}  // namespace gq
