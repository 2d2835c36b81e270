// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <vector>

#include "UiSupport.h"
#include "documents/DocumentErrors.h"
#include "documents/HtmlDocument.h"
#include "engine/GenerateMosaic.h"
#include "platform/Exceptions.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"
#include "support/BitmapFixtures.h"
#include "ui/FontDialog.h"
#include "ui/WebAddresses.h"
#include "ui/qt/QtConvert.h"

namespace gq {
namespace {

using test::ReadFile;
using test::WindowFixture;
using test::WriteFile;

namespace fs = std::filesystem;

// What the engine alone writes into the HTML document for the settings, a
// picture and a text, with a fresh feed; the generator is the caller's, so a
// sequence of runs can be followed.
std::string EngineDocument(const MosaicSettings& settings, GrayPicture& picture,
                           const std::string& text, RandomGenerator& random, const fs::path& where,
                           const DocumentDescription& document = {}) {
  // The engine reads the text through this line view, the same way the form hands its box to a
  // run.
  StringTextLines lines(text);
  // A feed made here starts at the text's first character, so the result matches only a run whose
  // feed also starts fresh.
  TextFeeds feeds;
  // The sink writes to a scratch path of its own, so building the expected document never touches
  // the output the form wrote in the working folder.
  HtmlDocument sink(where.string(), document);
  // The picture and lines are the sources, and the feeds and the caller's generator drive the
  // choices. Passing one generator to two calls reproduces a first and a second run, because the
  // second call continues the first call's draws.
  GenerateMosaic(settings, {picture, lines}, {feeds, random}, sink);
  // Reads back what the sink wrote, so the expected document is compared as bytes on disk, exactly
  // like the form's output.
  return ReadFile(where);
}

// Builds the request the form is expected to give the opener for a file or a page: only the name,
// with no parameters.
ShellRequest OpenRequest(const std::string& file) {
  ShellRequest r;
  r.file = file;
  // Empty parameters are part of what a request must equal, so they are set even though a fresh
  // request may already hold them.
  r.parameters = "";
  return r;
}

// Each test gets the form, the canned dialogs, the reports, the opener and the generator from
// WindowFixture, plus a scratch folder for test files and expected documents.
class WindowTest : public ::testing::Test, public WindowFixture {
 protected:
  // The form writes its document under kOutputFileName in the current folder. This reads the
  // fixture's folder, which is right only while no loaded file has moved the current folder
  // elsewhere.
  std::string Document() const { return ReadFile(cwd.dir.path() / kOutputFileName); }
  fs::path Scratch(const std::string& name) const { return scratch.path() / name; }
  // Kept apart from the working folder so expected documents and test files never mix with the
  // form's output; FileNames listings of it depend on that.
  test::TempDir scratch;
};

TEST_F(WindowTest, InitialValuesWriteTheBuiltInPictureAndTextHereAndOpenIt) {
  // The initial text fits the box, so its display lines are its own lines.
  const StringTextLines initial(InitialText());
  // The box wraps lines to its width, so an equal count and equal lines show that the box broke
  // none of the built-in lines.
  const TextLines& memo = form.TextLinesOfMemo();
  ASSERT_EQ(memo.Count(), initial.Count());
  for (std::int64_t i = 0; i < initial.Count(); ++i) EXPECT_EQ(memo.Line(i), initial.Line(i));

  // Button1 is "Generate". With nothing changed, it runs on the initial settings, the built-in
  // picture and the built-in text.
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_TRUE(reports.errors.empty());

  PictureSource sample;
  RandomGenerator fresh;
  // Default settings and a fresh generator are the form's starting state, so the engine alone must
  // produce the same bytes.
  const std::string expected =
      EngineDocument(MosaicSettings{}, sample, InitialText(), fresh, Scratch("e"));
  EXPECT_EQ(Document(), expected);
  // 11,331 line breaks are the 11,328 cell lines plus three more that the document writes around
  // them.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 11331);  // 11,328 cells

  // A successful run opens its document exactly once, by the bare file name.
  ASSERT_EQ(opener.requests.size(), 1u);
  EXPECT_EQ(opener.requests[0], OpenRequest(kOutputFileName));
  // The bar's maximum is 189, the row count of the built-in picture; the error texts below give
  // that picture as 300 × 189 cells. The bar ends back at 0 after the run.
  EXPECT_EQ(test::Widget<QProgressBar>(form, "ProgressBar1")->maximum(), 189);
  EXPECT_EQ(test::Widget<QProgressBar>(form, "ProgressBar1")->value(), 0);
}

TEST_F(WindowTest, SecondClickContinuesTheRandomSequence) {
  // A random extra of 10 makes the generator draw, so two runs of the same settings differ.
  test::Widget<QLineEdit>(form, "Edit4")->setText("10");
  test::Widget<QPushButton>(form, "Button1")->click();
  // The first document is read before the second click writes over it in place.
  const std::string first = Document();
  test::Widget<QPushButton>(form, "Button1")->click();
  const std::string second = Document();

  MosaicSettings settings;
  settings.Texts.RandomExtra = "10";
  PictureSource sample;
  // One generator serves both expected documents, so the second engine call continues the sequence
  // the way the form's generator does across clicks.
  RandomGenerator engine_random;
  EXPECT_EQ(first, EngineDocument(settings, sample, InitialText(), engine_random, Scratch("1")));
  EXPECT_EQ(second, EngineDocument(settings, sample, InitialText(), engine_random, Scratch("2")));
  EXPECT_NE(first, second);
  // After two runs, the form's generator has drawn exactly what the engine drew, with no extra
  // draws made by the window.
  EXPECT_EQ(random.State(), engine_random.State());
}

TEST_F(WindowTest, ControlsReachTheRun) {
  // The leading space and the dollar sign are kept as typed. Settings hold each box's raw string
  // and parse it only in the run, which accepts both here, as the empty error list below shows.
  test::Widget<QLineEdit>(form, "Edit1")->setText(" 4");
  test::Widget<QLineEdit>(form, "Edit6")->setText("$10");
  test::Widget<QLineEdit>(form, "Edit2")->setText("8");
  test::Widget<QLineEdit>(form, "Edit3")->setText("5");
  test::Widget<QLineEdit>(form, "Edit7")->setText("1");
  test::Widget<QLineEdit>(form, "Edit4")->setText("0");
  // RadioButton1 selects upper case, RadioButton2 lower case and RadioButton3 none, as the checks
  // at the end show.
  test::Widget<QRadioButton>(form, "RadioButton1")->click();
  // CheckBox1 turns on the skipping of spaces.
  test::Widget<QCheckBox>(form, "CheckBox1")->click();
  // These letters lie outside ASCII but inside the code page, so the run can feed them as single
  // bytes.
  test::Widget<QPlainTextEdit>(form, "Memo1")->setPlainText(QString::fromUtf8("Grüße, ça va?"));

  // ReadSettings only copies the controls, without parsing them, so nothing here can fail.
  const MosaicSettings settings = form.ReadSettings();
  EXPECT_EQ(settings.Texts.MinSize, " 4");
  EXPECT_EQ(settings.Texts.MaxSize, "$10");
  EXPECT_EQ(settings.Texts.Levels, "8");
  EXPECT_EQ(settings.Texts.GridSize, "5");
  EXPECT_EQ(settings.Texts.BaseExtra, "1");
  EXPECT_EQ(settings.Texts.RandomExtra, "0");
  EXPECT_EQ(settings.Case, CaseMode::Upper);
  EXPECT_TRUE(settings.SkipSpaces);
  // A run's document always has the default font name, the fixed output path and the HTML format.
  const DocumentDescription document = form.ReadDocument();
  EXPECT_EQ(document.FontName, "Verdana");
  EXPECT_EQ(document.Path, kOutputFileName);
  EXPECT_EQ(document.Format, DocumentFormat::Html);

  test::Widget<QPushButton>(form, "Button1")->click();
  ASSERT_TRUE(reports.errors.empty());
  PictureSource sample;
  RandomGenerator fresh;
  // The expected text is the box's text in its code page bytes. That is what the run feeds to the
  // engine, rather than the UTF-8 the box was given.
  EXPECT_EQ(Document(), EngineDocument(settings, sample,
                                       "Gr\xFC\xDF"
                                       "e, \xE7"
                                       "a va?",
                                       fresh, Scratch("e"), document));

  // The case mode is read straight from the buttons, with no run needed.
  test::Widget<QRadioButton>(form, "RadioButton2")->click();
  EXPECT_EQ(form.ReadSettings().Case, CaseMode::Lower);
  test::Widget<QRadioButton>(form, "RadioButton3")->click();
  EXPECT_EQ(form.ReadSettings().Case, CaseMode::None);
}

// One failing input: how to change the form, the single report it must give, and whether the run
// had begun the document before it failed.
struct FailingRun {
  const char* name;
  // Called on the live form before the click. Each change is undone by the loop's reset of the
  // boxes and the text.
  std::function<void(TForm1&)> change;
  std::string report;
  // True when the failure comes after the header is written, leaving a file of exactly two lines.
  bool header_written;
};

TEST_F(WindowTest, FailedRunsAreReportedAndTheWindowStaysUsable) {
  // Number reports quote the box as typed, and trailing spaces are refused. The base-size limit is
  // 2147483647 minus the default maximum size of 15: the largest font, base plus 15, must stay
  // within 32 bits, so at most 2147483632 is taken.
  const FailingRun cases[] = {
      {"bad number", [](TForm1& f) { test::Widget<QLineEdit>(f, "Edit3")->setText("6 "); },
       "'6 ' ist kein gültiger Integerwert.", false},
      {"first bad number wins",
       [](TForm1& f) {
         // Both boxes are bad, yet the report names Edit1's value, so Edit1 is parsed before
         // Edit3.
         test::Widget<QLineEdit>(f, "Edit3")->setText("x"),
             test::Widget<QLineEdit>(f, "Edit1")->setText("+-3");
       },
       "'+-3' ist kein gültiger Integerwert.", false},
      {"no levels", [](TForm1& f) { test::Widget<QLineEdit>(f, "Edit2")->setText("0"); },
       "Gleitkommadivision durch Null.", true},
      {"no levels, equal sizes",
       [](TForm1& f) {
         // Zero levels with the maximum equal to the minimum of 3 gives a different floating-point
         // report than zero levels alone.
         test::Widget<QLineEdit>(f, "Edit2")->setText("0"),
             test::Widget<QLineEdit>(f, "Edit6")->setText("3");
       },
       "Ungültige Gleitkommaoperation.", true},
      {"empty text",
       [](TForm1& f) { test::Widget<QPlainTextEdit>(f, "Memo1")->setPlainText(" \n\t"); },
       ReportText(msg::kEmptyText), false},
      // The message quotes the box as the code page holds it.
      {"a letter of the code page",
       [](TForm1& f) { test::Widget<QLineEdit>(f, "Edit3")->setText(QString::fromUtf8("6ä")); },
       "'6ä' ist kein gültiger Integerwert.", false},
      {"a letter outside the code page",
       [](TForm1& f) { test::Widget<QLineEdit>(f, "Edit3")->setText(QString::fromUtf8("6Ω")); },
       "'6?' ist kein gültiger Integerwert.", false},

      // Positions or sizes that would pass 32 bits: refused before the file
      // is touched, in the words of the boxes.
      {"a grid beyond 32 bits",
       [](TForm1& f) { test::Widget<QLineEdit>(f, "Edit3")->setText("2147483647"); },
       "Mosaic Grid Size takes at most 7134497 for a picture of 300 × 189 cells, where the last "
       "cell's position stays within 2147483647 pixels, not '2147483647'",
       false},
      {"a base size beyond 32 bits",
       [](TForm1& f) { test::Widget<QLineEdit>(f, "Edit7")->setText("2147483640"); },
       "Additional Base Font Size takes at most 2147483632 with these font sizes, where the "
       "largest stays within 2147483647 pixels, not '2147483640'",
       false},
  };
  // The expected documents share one generator, which follows the form's generator through every
  // recovery run in this loop.
  PictureSource sample;
  RandomGenerator engine_random;
  for (const FailingRun& c : cases) {
    SCOPED_TRACE(c.name);
    // Saved so that the case emptying the text box can be undone.
    const std::string saved_text =
        test::Widget<QPlainTextEdit>(form, "Memo1")->toPlainText().toStdString();
    // With the old output removed, the existence check shows whether this failed run alone created
    // the file.
    fs::remove(cwd.dir.path() / kOutputFileName);
    reports.errors.clear();
    opener.requests.clear();

    c.change(form);
    test::Widget<QPushButton>(form, "Button1")->click();
    // Exactly one report per failure, with nothing opened.
    EXPECT_EQ(reports.errors, std::vector<std::string>{c.report});
    EXPECT_TRUE(opener.requests.empty());
    EXPECT_EQ(fs::exists(cwd.dir.path() / kOutputFileName), c.header_written);
    if (c.header_written) {
      // Only the header's two lines were written before the failure stopped the run.
      EXPECT_EQ(test::DocumentLines(Document()).size(), 2u);
    }

    // Back to the initial values, the next run works.
    test::Widget<QLineEdit>(form, "Edit1")->setText("3"),
        test::Widget<QLineEdit>(form, "Edit2")->setText("12"),
        test::Widget<QLineEdit>(form, "Edit3")->setText("6"),
        test::Widget<QLineEdit>(form, "Edit6")->setText("15"),
        test::Widget<QLineEdit>(form, "Edit7")->setText("0");
    // The saved text puts back the box whose text may have been replaced.
    test::Widget<QPlainTextEdit>(form, "Memo1")->setPlainText(QString::fromStdString(saved_text));
    reports.errors.clear();
    // A run after every failure must succeed, which shows that no failure leaves the window in a
    // broken state.
    test::Widget<QPushButton>(form, "Button1")->click();
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_EQ(opener.requests.size(), 1u);
    // The recovery run matches the engine on default settings, so nothing from the failed case
    // leaks into the next run.
    EXPECT_EQ(Document(),
              EngineDocument(MosaicSettings{}, sample, InitialText(), engine_random, Scratch("e")));
  }
}

TEST_F(WindowTest, UnwritableFolderIsReportedAndTheNextRunWorks) {
  const fs::path locked = cwd.dir.path() / "locked";
  // The folder stays unwritable while the lock lives. Where a folder can't be locked, the test is
  // skipped rather than failed.
  test::LockedDir lock(locked);
  if (!lock.Locked()) GTEST_SKIP() << "no way to lock a folder here";
  // A run writes into the current folder, so moving there makes creating the file fail.
  fs::current_path(locked);
  test::Widget<QPushButton>(form, "Button1")->click();
  // The denial is a single report, and nothing is opened.
  EXPECT_EQ(reports.errors, std::vector<std::string>{"Dateizugriff verweigert."});
  EXPECT_TRUE(opener.requests.empty());

  // Back in a writable folder, the same form runs normally.
  fs::current_path(cwd.dir.path());
  reports.errors.clear();
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_TRUE(fs::exists(cwd.dir.path() / kOutputFileName));
  EXPECT_EQ(opener.requests.size(), 1u);
}

TEST_F(WindowTest, LargePictureIsScaledToAWidthOnlyWhenTheUserSaysSo) {
  // Black pictures: every pixel is a cell.
  auto black = [](int w, int h) {
    // An 8-bit indexed bitmap of all zeros, h rows of w pixels each.
    return test::BmpFile(test::Indexed8Fields(
        std::vector<std::vector<std::uint8_t>>(h, std::vector<std::uint8_t>(w, 0))));
  };
  // 500×301 and 400×301 pass the limit of 400×300, and 400×300 sits right at it.
  WriteFile(Scratch("large.bmp"), black(500, 301));
  WriteFile(Scratch("narrow.bmp"), black(400, 301));
  WriteFile(Scratch("limit.bmp"), black(400, 300));
  // The document is written in the folder of the picture chosen last.
  auto cells = [] {
    // The document has three lines besides its cells, so the cell count is its line count minus 3.
    // It is read in the current folder, which the last picture load moved.
    return test::DocumentLines(ReadFile(fs::current_path() / kOutputFileName)).size() - 3;
  };
  // The canned dialog answers the next open with this file; Button2 loads a picture.
  auto load = [this](const char* name) {
    dialogs.pictures.push_back(QString::fromStdString(Scratch(name).string()));
    test::Widget<QPushButton>(form, "Button2")->click();
  };

  // Three widths across, narrowest first, each keeping the proportions.
  dialogs.scale_answers = {1};
  // The answer 1 picks the second of the offers, the one 250 pixels wide.
  load("large.bmp");
  ASSERT_EQ(dialogs.scale_questions.size(), 1u);
  const test::CannedDialogs::ScaleQuestion asked = dialogs.scale_questions[0];
  // The question carries the picture's own size in pixels.
  EXPECT_EQ(asked.picture, (PixelSize{500, 301}));
  ASSERT_EQ(asked.offers.size(), 3u);
  // Each offer keeps the proportions. For example, 250 × 301 / 500 = 150.5, so heights are checked
  // to within one pixel.
  const int widths[] = {150, 250, 400};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(asked.offers[i].width, widths[i]);
    EXPECT_NEAR(asked.offers[i].height, widths[i] * 301.0 / 500.0, 1.0);
  }
  // Loading only records the answer, and the picture keeps its full size until a run.
  EXPECT_EQ(form.Picture().OriginalSize(), (PixelSize{500, 301}));  // shown as it is
  test::Widget<QPushButton>(form, "Button1")->click();
  // The run uses the chosen offer as its size.
  EXPECT_EQ(form.Picture().RunSize(), asked.offers[1]);
  const std::size_t scaled = cells();
  // Every pixel is black, so the cells number about width × height of the scaled size, with one
  // column of slack for the scaled edge.
  EXPECT_LE(scaled, std::size_t(asked.offers[1].width) * asked.offers[1].height);
  EXPECT_GE(scaled, std::size_t(asked.offers[1].width - 1) * asked.offers[1].height);
  // The answer holds for the picture: no second question, the same size.
  test::Widget<QPushButton>(form, "Button1")->click();
  // A second run keeps the recorded size without asking again.
  EXPECT_EQ(cells(), scaled);
  EXPECT_EQ(dialogs.scale_questions.size(), 1u);

  // Loaded again, it is asked about again; keeping every pixel keeps them.
  dialogs.scale_answers = {std::nullopt};
  // An empty answer keeps the original size: 500 × 301 = 150,500 cells.
  load("large.bmp");
  EXPECT_EQ(dialogs.scale_questions.size(), 2u);
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_EQ(cells(), 500u * 301u);

  // Only the widths narrower than the picture are offered.
  load("narrow.bmp");
  // 400 is not narrower than 400, so only 150 and 250 are offered. The question is still asked,
  // because the height of 301 passes 300.
  ASSERT_EQ(dialogs.scale_questions.size(), 3u);
  ASSERT_EQ(dialogs.scale_questions[2].offers.size(), 2u);
  EXPECT_EQ(dialogs.scale_questions[2].offers[1].width, 250);

  // At the limit nothing is asked.
  load("limit.bmp");
  // No new question for 400×300.
  EXPECT_EQ(dialogs.scale_questions.size(), 3u);
  test::Widget<QPushButton>(form, "Button1")->click();
  // Every pixel is a cell: 400 × 300 = 120,000.
  EXPECT_EQ(cells(), 400u * 300u);
  EXPECT_TRUE(reports.errors.empty());
}

TEST_F(WindowTest, ExportWritesTheChosenFormatAsGenerateWouldAndOpensIt) {
  // This first run gives the reference document and the first request to open.
  test::Widget<QPushButton>(form, "Button1")->click();
  const std::string generated = Document();
  ASSERT_EQ(opener.requests.size(), 1u);

  // Without random sizes the generator draws nothing that would differ.
  auto chosen = [this](const std::string& name, DocumentFormat format,
                       std::optional<PageSize> page = {}) {
    // Each export is one ExportChoice queued for the export dialog: a path, a format and an
    // optional page.
    ExportChoice choice;
    choice.document.Path = Scratch(name).string();
    choice.document.Format = format;
    choice.document.Page = page;
    dialogs.exports.push_back(choice);
    test::Widget<QPushButton>(form, "ExportButton")->click();
  };
  chosen("copy.htm", DocumentFormat::Html);
  // The HTML export equals the run's document byte for byte, so both take the same path through
  // the generator.
  EXPECT_TRUE(ReadFile(Scratch("copy.htm")) == generated);
  chosen("mosaic.svg", DocumentFormat::Svg);
  // Each format is recognised by its own mark: an svg element, the PDF header, and "PNG" in bytes
  // 1 to 3 of the PNG signature.
  EXPECT_NE(ReadFile(Scratch("mosaic.svg")).find("<svg"), std::string::npos);
  chosen("poster.pdf", DocumentFormat::Pdf, ParsePageSize("A4"));
  EXPECT_EQ(ReadFile(Scratch("poster.pdf")).substr(0, 5), "%PDF-");
  chosen("picture.png", DocumentFormat::Png);
  EXPECT_EQ(ReadFile(Scratch("picture.png")).substr(1, 3), "PNG");
  EXPECT_TRUE(reports.errors.empty());
  // Each export is opened as a run opens its document; a cancelled dialog
  // writes and opens nothing.
  ASSERT_EQ(opener.requests.size(), 5u);
  // The fifth request is the last export, opened by its full path.
  EXPECT_EQ(opener.requests[4].file, Scratch("picture.png").string());
  // No choice is queued, so this click is a cancelled dialog, and the request count stays at 5.
  test::Widget<QPushButton>(form, "ExportButton")->click();
  EXPECT_EQ(opener.requests.size(), 5u);
  // "Generate Glyphquilt!" still writes output.htm.
  test::Widget<QPushButton>(form, "Button1")->click();
  // Exports leave what "Generate" writes unchanged.
  EXPECT_TRUE(Document() == generated);
}

TEST_F(WindowTest, ExportOfAPosterWritesItsSheetsAndRefusesAnyFormatButPdf) {
  ExportChoice choice;
  choice.document.Path = Scratch("sheets.pdf").string();
  choice.document.Format = DocumentFormat::Pdf;
  choice.document.Page = ParsePageSize("A4");
  // A poster in A2 size printed on A4 sheets.
  choice.document.Poster = ParsePageSize("A2");
  dialogs.exports.push_back(choice);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  EXPECT_TRUE(reports.errors.empty());
  ASSERT_EQ(opener.requests.size(), 1u);
  // The page count is checked only where the pdfinfo tool is installed.
  if (test::HaveCommand("pdfinfo")) {
    // The built-in picture lies wide: 4 x 2 portrait A4 sheets.
    const test::ProgramResult info = test::RunProgram({"pdfinfo", Scratch("sheets.pdf").string()});
    // Eight pages: four sheets across and two down.
    EXPECT_NE(info.out.find("\nPages:           8\n"), std::string::npos) << info.out;
    // Each sheet is portrait A4, 595.276 × 841.89 points.
    EXPECT_NE(info.out.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos);
  }
  choice.document.Path = Scratch("sheets.svg").string();
  choice.document.Format = DocumentFormat::Svg;
  dialogs.exports.push_back(choice);
  // The same poster asked for as SVG must be refused.
  test::Widget<QPushButton>(form, "ExportButton")->click();
  ASSERT_EQ(reports.errors.size(), 1u);
  EXPECT_EQ(reports.errors[0],
            "Ein Plakat aus mehreren Blättern gibt es nur als PDF-Dokument, "
            "eine Seite je Blatt.");
  EXPECT_EQ(reports.errors[0], ReportText(msg::kPosterNotPdf));
  // The refusal writes no file and opens nothing.
  EXPECT_FALSE(fs::exists(Scratch("sheets.svg")));
  EXPECT_EQ(opener.requests.size(), 1u);
}

TEST_F(WindowTest, ExportInTheColoursOfTheLoadedPicture) {
  // A 2×2 picture of red, white, a dark colour and green. The white pixel gives no cell.
  const auto bmp = test::BmpFile(test::Rgb24Fields({{0xFF0000, 0xFFFFFF}, {0x1A2B3C, 0x00FF00}}));
  WriteFile(Scratch("rgb.bmp"), std::string(bmp.begin(), bmp.end()));
  dialogs.pictures.push_back(QString::fromStdString(Scratch("rgb.bmp").string()));
  test::Widget<QPushButton>(form, "Button2")->click();
  // Button2 loaded the picture and moved the current folder to its folder, so this run writes into
  // the scratch folder.
  test::Widget<QPushButton>(form, "Button1")->click();  // into the picture's folder, chosen last
  const std::vector<std::string> plain = test::DocumentLines(ReadFile(Scratch(kOutputFileName)));
  // Three cells plus the three other lines.
  ASSERT_EQ(plain.size(), 3u + 3u);

  ExportChoice choice;
  choice.document.Path = Scratch("colour.htm").string();
  // Only the colour flag is set, so apart from colour the export matches the plain run.
  choice.colour = true;
  dialogs.exports.push_back(choice);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  EXPECT_TRUE(reports.errors.empty());
  const std::vector<std::string> lines = test::DocumentLines(ReadFile(Scratch("colour.htm")));
  ASSERT_EQ(lines.size(), plain.size());
  // The colours of the three cell pixels in reading order, in lower case hex.
  const char* colours[] = {"ff0000", "1a2b3c", "00ff00"};
  for (int i = 0; i < 3; ++i) {
    std::string expected = plain[2 + i];
    // Each coloured cell line is its plain line with a color declaration put before "position:",
    // and nothing else differs.
    expected.insert(expected.find("position:"), std::string("color:#") + colours[i] + ";");
    EXPECT_EQ(lines[2 + i], expected);
  }
  // The next run of "Generate Glyphquilt!" is as it was.
  test::Widget<QPushButton>(form, "Button1")->click();
  // The coloured export leaves the next run plain.
  EXPECT_EQ(test::DocumentLines(ReadFile(Scratch(kOutputFileName))), plain);
}

TEST_F(WindowTest, ExportFailureIsReportedLikeARunsAndTheWindowStays) {
  // Zero levels fails after the document is begun, so the export gives the same report as a run
  // would.
  test::Widget<QLineEdit>(form, "Edit2")->setText(QStringLiteral("0"));
  ExportChoice choice;
  choice.document.Path = Scratch("bad.pdf").string();
  choice.document.Format = DocumentFormat::Pdf;
  dialogs.exports.push_back(choice);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  ASSERT_EQ(reports.errors.size(), 1u);
  EXPECT_EQ(reports.errors[0], "Gleitkommadivision durch Null.");
  // A failed export opens nothing.
  EXPECT_TRUE(opener.requests.empty());
}

// The names in a folder, sorted.
std::vector<std::string> FileNames(const fs::path& folder) {
  // Directory order is unspecified, so the names are sorted to make the listings comparable.
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WindowTest, ExportReplacesItsFileOnlyOnceWholeWhileGenerateWritesInPlace) {
  // A second name of each file shows whether a run wrote into the file or
  // put a new one in its place.
  const fs::path output = cwd.dir.path() / kOutputFileName;
  // A hard link is a second name for the same file. Writing in place changes what both names read,
  // while putting a new file in its place leaves the link reading the old content.
  WriteFile(output, "old");
  fs::create_hard_link(output, Scratch("output-link"));
  WriteFile(Scratch("mosaic.htm"), "old");
  fs::create_hard_link(Scratch("mosaic.htm"), Scratch("mosaic-link"));
  // The sorted listing the scratch folder must keep, with no temporary file beside the others.
  const std::vector<std::string> names = {"mosaic-link", "mosaic.htm", "output-link"};
  ExportChoice choice;
  choice.document.Path = Scratch("mosaic.htm").string();

  // A run that fails once the document is begun.
  test::Widget<QLineEdit>(form, "Edit2")->setText(QStringLiteral("0"));
  // Zero levels in Edit2 makes this export fail after it has begun writing.
  dialogs.exports.push_back(choice);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  EXPECT_EQ(reports.errors, std::vector<std::string>{"Gleitkommadivision durch Null."});
  // The failed export left the old file whole.
  EXPECT_EQ(ReadFile(Scratch("mosaic.htm")), "old");
  EXPECT_EQ(FileNames(scratch.path()), names);  // nothing left beside it
  // "Generate" with the same failure writes in place, so its two-line header replaces the old
  // content under both names.
  test::Widget<QPushButton>(form, "Button1")->click();
  // The first report is still in the list, so this is the second one.
  EXPECT_EQ(reports.errors.size(), 2u);
  EXPECT_EQ(test::DocumentLines(Document()).size(), 2u);  // the header, in place
  // The link reads the header too, which proves the write went into the same file.
  EXPECT_EQ(ReadFile(Scratch("output-link")), Document());
  EXPECT_TRUE(opener.requests.empty());

  // Runs that succeed.
  test::Widget<QLineEdit>(form, "Edit2")->setText(QStringLiteral("12"));
  reports.errors.clear();
  test::Widget<QPushButton>(form, "Button1")->click();
  const std::string generated = Document();
  // The full document: 11,328 cells plus three lines.
  EXPECT_EQ(test::DocumentLines(generated).size(), 11331u);
  EXPECT_EQ(ReadFile(Scratch("output-link")), generated);
  dialogs.exports.push_back(choice);
  // A successful export writes a new file in place of mosaic.htm, so mosaic-link still reads
  // "old".
  test::Widget<QPushButton>(form, "ExportButton")->click();
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_EQ(ReadFile(Scratch("mosaic.htm")), generated);
  EXPECT_EQ(ReadFile(Scratch("mosaic-link")), "old");
  // The replacement left no temporary file behind.
  EXPECT_EQ(FileNames(scratch.path()), names);
  // Two openings: one for the run and one for the export.
  EXPECT_EQ(opener.requests.size(), 2u);
}

TEST_F(WindowTest, ExportRefusesToWriteOverTheLoadedPictureAndTextInTheToolsWords) {
  // A 2×2 indexed picture written as a bitmap file.
  const std::vector<std::vector<std::uint8_t>> rows = {{0, 128}, {64, 32}};
  const auto bytes = test::BmpFile(test::Indexed8Fields(rows));
  const std::string bmp(bytes.begin(), bytes.end());
  WriteFile(Scratch("photo.bmp"), bmp);
  // Button3 below loads this as the text.
  WriteFile(Scratch("words.txt"), "Hi there");
  dialogs.pictures.push_back(QString::fromStdString(Scratch("photo.bmp").string()));
  test::Widget<QPushButton>(form, "Button2")->click();
  dialogs.texts.push_back(QString::fromStdString(Scratch("words.txt").string()));
  test::Widget<QPushButton>(form, "Button3")->click();
  ASSERT_TRUE(reports.errors.empty());

  // Queues one export to the given path and format, then clicks the export button.
  auto export_to = [this](const fs::path& path, DocumentFormat format) {
    ExportChoice choice;
    choice.document.Path = path.string();
    choice.document.Format = format;
    dialogs.exports.push_back(choice);
    test::Widget<QPushButton>(form, "ExportButton")->click();
  };
  // The export dialog is told the loaded files, to refuse them as names;
  // a choice of one is refused by the run as well, in the words of
  // glyphquilt-cli after the document's name.
  export_to(Scratch("photo.bmp"), DocumentFormat::Html);
  ASSERT_EQ(dialogs.export_requests.size(), 1u);
  EXPECT_EQ(dialogs.export_requests[0].picture, Scratch("photo.bmp").string());
  EXPECT_EQ(dialogs.export_requests[0].text, Scratch("words.txt").string());
  export_to(Scratch("words.txt"), DocumentFormat::Svg);
  // Each refusal gives the path first and then the reason; nothing is written over.
  EXPECT_EQ(reports.errors, (std::vector<std::string>{
                                Scratch("photo.bmp").string() +
                                    ": is the picture; the document would be written over it.",
                                Scratch("words.txt").string() +
                                    ": is the text; the document would be written over it."}));
  // Both loaded files keep their bytes, and no other file appears.
  EXPECT_EQ(ReadFile(Scratch("photo.bmp")), bmp);
  EXPECT_EQ(ReadFile(Scratch("words.txt")), "Hi there");
  EXPECT_EQ(FileNames(scratch.path()), (std::vector<std::string>{"photo.bmp", "words.txt"}));
  EXPECT_TRUE(opener.requests.empty());

  // Any other name is written, and the window goes on as before.
  reports.errors.clear();
  // A new name is written and opened, as usual.
  export_to(Scratch("mosaic.htm"), DocumentFormat::Html);
  EXPECT_TRUE(reports.errors.empty());
  // The file starts with the HTML doctype.
  EXPECT_EQ(ReadFile(Scratch("mosaic.htm")).rfind("<!DOCTYPE", 0), 0u);
  EXPECT_EQ(opener.requests.size(), 1u);
}

TEST_F(WindowTest, ExportRefusesAPageForAnHtmlDocumentAndWritesNothing) {
  ExportChoice choice;
  choice.document.Path = Scratch("paged.htm").string();
  choice.document.Format = DocumentFormat::Html;
  // A page and a margin given for HTML must be refused.
  choice.document.Page = ParsePageSize("A4");
  choice.document.MarginPt = 72.0;
  dialogs.exports.push_back(choice);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  EXPECT_EQ(reports.errors,
            std::vector<std::string>{"Ein HTML-Dokument hat seine eigene Seite; eine Seitengröße "
                                     "gilt nur für SVG, PDF und PNG."});
  EXPECT_EQ(reports.errors[0], ReportText(msg::kPageOnHtml));
  // Nothing is written anywhere, either in scratch or in the working folder.
  EXPECT_TRUE(fs::is_empty(scratch.path()));
  EXPECT_FALSE(fs::exists(cwd.dir.path() / kOutputFileName));
  EXPECT_TRUE(opener.requests.empty());

  // The same page is taken for a drawing; the HTML document is taken on its
  // own page.
  reports.errors.clear();
  // The same page and margin are accepted for SVG.
  choice.document.Path = Scratch("paged.svg").string();
  choice.document.Format = DocumentFormat::Svg;
  dialogs.exports.push_back(choice);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  choice.document.Path = Scratch("paged.htm").string();
  choice.document.Format = DocumentFormat::Html;
  // Without a page or margin, the HTML export goes through.
  choice.document.Page.reset();
  choice.document.MarginPt.reset();
  dialogs.exports.push_back(choice);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  EXPECT_TRUE(reports.errors.empty());
  // Only the two accepted exports were written, and each was opened.
  EXPECT_EQ(FileNames(scratch.path()), (std::vector<std::string>{"paged.htm", "paged.svg"}));
  EXPECT_EQ(opener.requests.size(), 2u);
}

TEST_F(WindowTest, FontNameIsInTheCodePageOfTheClassicDocumentAndInUtf8OfAUnicodeOne) {
  // Ä and € are in Windows-1252, Ω is not.
  dialogs.fonts.push_back(QFont(QString::fromUtf8("Schrift Ä€Ω")));
  // Button4 opens the font dialog, which returns the queued font.
  test::Widget<QPushButton>(form, "Button4")->click();
  // The font name is held in UTF-8.
  EXPECT_EQ(form.ReadDocument().FontName, "Schrift \xC3\x84\xE2\x82\xAC\xCE\xA9");
  test::Widget<QPushButton>(form, "Button1")->click();
  ASSERT_TRUE(reports.errors.empty()) << reports.errors[0];
  const std::string classic = Document();
  // The classic document writes the name in Windows-1252: the two letters of the code page take
  // one byte each, and Ω becomes '?', both in the title and in the font-family list before its
  // fallbacks.
  EXPECT_NE(classic.find("; Font: Schrift \xC4\x80?)</title></head><body style=\"font-family:"
                         "'Schrift \xC4\x80?',Verdana,sans-serif\">"),
            std::string::npos);

  ExportChoice choice;
  choice.document.Path = Scratch("unicode.htm").string();
  // A Unicode export writes the name as the UTF-8 the form holds.
  choice.unicode = true;
  dialogs.exports.push_back(choice);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  ASSERT_TRUE(reports.errors.empty()) << reports.errors[0];
  EXPECT_NE(ReadFile(Scratch("unicode.htm"))
                .find("; Font: Schrift \xC3\x84\xE2\x82\xAC\xCE\xA9)</title></head><body "
                      "style=\"font-family:'Schrift \xC3\x84\xE2\x82\xAC\xCE\xA9',Verdana,"
                      "sans-serif\">"),
            std::string::npos);
}

TEST_F(WindowTest, LoadedTextAndPictureAreWhatTheNextRunUses) {
  fs::create_directories(Scratch("pictures"));
  fs::create_directories(Scratch("texts"));
  // Three gray levels in each of two rows.
  const std::vector<std::vector<std::uint8_t>> rows = {{0, 128, 255}, {64, 200, 32}};
  WriteFile(Scratch("pictures") / "small.bmp",
            test::BmpFile(test::WithSizeAndResolution(test::Indexed8Fields(rows))));
  // Windows-1252 bytes with lone LF line breaks and an accented letter.
  WriteFile(Scratch("texts") / "words.txt", "H\xE9\nthere\n");

  // Loading a picture moves the current folder to the folder of the picture.
  dialogs.pictures.push_back(QString::fromStdString((Scratch("pictures") / "small.bmp").string()));
  test::Widget<QPushButton>(form, "Button2")->click();
  EXPECT_EQ(fs::current_path(), Scratch("pictures"));
  // The box shows the 3×2 picture, with the index 128 drawn as gray 128.
  EXPECT_EQ(test::Widget<PictureBox>(form, "Image1")->Image().size(), QSize(3, 2));
  EXPECT_EQ(test::Widget<PictureBox>(form, "Image1")->Image().pixelColor(1, 0),
            QColor(128, 128, 128));

  // Loading a text moves the current folder again, this time to the text's folder.
  dialogs.texts.push_back(QString::fromStdString((Scratch("texts") / "words.txt").string()));
  test::Widget<QPushButton>(form, "Button3")->click();
  EXPECT_EQ(fs::current_path(), Scratch("texts"));
  // The code page byte is shown as é, and the LF breaks stay as they were.
  EXPECT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->toPlainText(),
            QString::fromUtf8("Hé\nthere\n"));
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_TRUE(reports.messages.empty());

  test::Widget<QPushButton>(form, "Button1")->click();
  ASSERT_TRUE(reports.errors.empty());
  // Written in the folder of the file chosen last.
  const std::string doc = ReadFile(Scratch("texts") / kOutputFileName);
  // A picture built from the same rows the bitmap holds.
  test::RowsPicture picture(rows);
  RandomGenerator fresh;
  EXPECT_EQ(doc,
            EngineDocument(MosaicSettings{}, picture, "H\xE9\r\nthere\r\n", fresh, Scratch("e")));
  // That byte is the glyph of a cell.
  EXPECT_NE(doc.find(">\xE9</div>"), std::string::npos);
  ASSERT_EQ(opener.requests.size(), 1u);
  // The request names only the file, which is relative to the current folder.
  EXPECT_EQ(opener.requests[0].file, kOutputFileName);
}

TEST_F(WindowTest, FailedOrCancelledPictureLoadKeepsThePicture) {
  // Each file fails in a different way: it is not a bitmap, it is a bitmap cut short, it is a GIF
  // with only its signature, or it has an extension the loader does not know.
  WriteFile(Scratch("text.bmp"), "no bitmap at all");
  WriteFile(Scratch("short.bmp"), "BM\x36\x04");
  WriteFile(Scratch("picture.gif"), "GIF89a");
  WriteFile(Scratch("picture.pcx"), "\x0a\x05\x01\x08");
  // The shown picture before any load, so that every failure can be checked against it.
  const QImage before = test::Widget<PictureBox>(form, "Image1")->Image();
  ASSERT_FALSE(before.isNull());

  struct Case {
    std::optional<QString> answer;
    std::string report;  // empty: nothing is reported
  };
  // This path is never created.
  const std::string missing = Scratch("missing.bmp").string();
  // An empty answer is a cancelled dialog and reports nothing. A missing file is reported with the
  // system's reason for ENOENT, formatted through msg::kCannotOpen.
  const Case cases[] = {
      {std::nullopt, ""},
      {QString::fromStdString(Scratch("text.bmp").string()), "Bitmap ist ungültig."},
      {QString::fromStdString(Scratch("short.bmp").string()), "Stream-Lesefehler."},
      {QString::fromStdString(Scratch("picture.gif").string()),
       "GIF-Fehler: No screen descriptor detected."},
      {QString::fromStdString(Scratch("picture.pcx").string()),
       "Unbekannte Bilddateierweiterung (.pcx)"},
      {QString::fromStdString(missing),
       ReportText(Format(msg::kCannotOpen, {missing, SystemReason(ENOENT)}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    reports.errors.clear();
    dialogs.pictures.push_back(c.answer);
    test::Widget<QPushButton>(form, "Button2")->click();
    if (c.report.empty()) {
      EXPECT_TRUE(reports.errors.empty());
    } else {
      EXPECT_EQ(reports.errors, std::vector<std::string>{c.report});
    }
    // The box keeps its picture after each failure.
    EXPECT_EQ(test::Widget<PictureBox>(form, "Image1")->Image(), before);
  }

  reports.errors.clear();
  // The run still uses the built-in picture. Its output is read from scratch, so the chosen files
  // moved the current folder there although they failed to load.
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_TRUE(reports.errors.empty());
  PictureSource sample;
  RandomGenerator fresh;
  EXPECT_EQ(ReadFile(Scratch(kOutputFileName)),
            EngineDocument(MosaicSettings{}, sample, InitialText(), fresh, Scratch("e")));
}

TEST_F(WindowTest, FailedOrCancelledTextLoadKeepsTheText) {
  const QString before = test::Widget<QPlainTextEdit>(form, "Memo1")->toPlainText();
  // Cancelling the text dialog shows no message.
  dialogs.texts.push_back(std::nullopt);
  test::Widget<QPushButton>(form, "Button3")->click();
  EXPECT_TRUE(reports.messages.empty());

  // A text that can't be loaded is shown as a message, not as an error report.
  dialogs.texts.push_back(QString::fromStdString(Scratch("missing.txt").string()));
  test::Widget<QPushButton>(form, "Button3")->click();
  EXPECT_EQ(reports.messages, std::vector<std::string>{"Fehler beim Laden der Datei!"});
  EXPECT_TRUE(reports.errors.empty());
  // The text box keeps its text.
  EXPECT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->toPlainText(), before);
}

TEST_F(WindowTest, FontDialogCancelledStillRewritesTheFontName) {
  const QFont before = test::Widget<QPlainTextEdit>(form, "Memo1")->font();
  test::Widget<QLineEdit>(form, "Edit5")->setText("stale");
  // No font is queued, so the dialog is cancelled.
  test::Widget<QPushButton>(form, "Button4")->click();
  ASSERT_EQ(dialogs.font_requests.size(), 1u);
  // The dialog opens on the box's current font.
  EXPECT_EQ(dialogs.font_requests[0], before);
  EXPECT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->font(), before);
  // Even when the dialog is cancelled, Edit5 is rewritten from the box's font, which replaces
  // "stale".
  EXPECT_EQ(test::Widget<QLineEdit>(form, "Edit5")->text().toStdString(),
            test::ChosenFontText("Verdana"));
}

TEST_F(WindowTest, FontDialogConfirmedGivesTheBoxFaceSizeAndStyle) {
  struct Case {
    int weight;
    bool italic;
    bool bold;
  };
  // Weights above 400 count as bold: 300 and 400 do not, while 401 and 700 do. Italic follows the
  // chosen font separately from the weight.
  const Case cases[] = {
      {300, false, false}, {400, true, false}, {401, false, true}, {700, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight);
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(14);
    chosen.setWeight(QFont::Weight(c.weight));
    chosen.setItalic(c.italic);
    dialogs.fonts.push_back(chosen);
    test::Widget<QPushButton>(form, "Button4")->click();
    const QFont now = test::Widget<QPlainTextEdit>(form, "Memo1")->font();
    EXPECT_EQ(now.family(), "DejaVu Serif");
    EXPECT_EQ(now.pointSize(), 14);
    EXPECT_EQ(now.bold(), c.bold);
    EXPECT_EQ(now.italic(), c.italic);
    // The font box shows the family alone, and the size and style do not appear in it.
    EXPECT_EQ(test::Widget<QLineEdit>(form, "Edit5")->text(), "DejaVu Serif");
  }
  test::Widget<QPushButton>(form, "Button1")->click();
  // The document's title names the family chosen last.
  EXPECT_NE(Document().find("; Font: DejaVu Serif)</title>"), std::string::npos);
}

TEST_F(WindowTest, FontBoxSaysWhatIsDrawnAndTheDocumentNamesTheChosenFont) {
  struct Case {
    const char* family;
    bool installed;
  };
  // Two installed families around one that is missing, so each case starts from the state the
  // previous one left.
  const Case cases[] = {{"DejaVu Serif", true}, {"No Such Font 17", false}, {"DejaVu Sans", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    // Small enough that the text box wraps none of the built-in lines.
    dialogs.fonts.push_back(QFont(QString::fromUtf8(c.family), 6));
    test::Widget<QPushButton>(form, "Button4")->click();
    const std::string shown = test::Widget<QLineEdit>(form, "Edit5")->text().toStdString();
    EXPECT_EQ(shown, test::ChosenFontText(c.family));
    // The box shows the bare family only when that family is installed.
    EXPECT_EQ(shown == c.family, c.installed);
    if (!c.installed) {
      // Otherwise the box begins with the family and "— not installed, ", followed by what it
      // draws instead.
      EXPECT_EQ(shown.rfind(std::string(c.family) + " \u2014 not installed, ", 0), 0u) << shown;
    }
    // The document names the font chosen, as it always did.
    EXPECT_EQ(form.ReadDocument().FontName, c.family);
    test::Widget<QPushButton>(form, "Button1")->click();
    ASSERT_TRUE(reports.errors.empty()) << reports.errors[0];
    DocumentDescription named;
    named.FontName = c.family;
    PictureSource sample;
    RandomGenerator fresh;
    const std::string expected =
        EngineDocument(MosaicSettings{}, sample, InitialText(), fresh, Scratch("e"), named);
    const std::string written = Document();
    EXPECT_TRUE(written == expected) << written.substr(0, 300);
    // The form's generator starts fresh again, so the next case's fresh engine generator matches
    // it.
    random = RandomGenerator();
  }
}

TEST_F(WindowTest, FontDialogOkWithoutAChangeKeepsTheTextBoxFont) {
  // The real dialog, opened on the box's font and confirmed as it opened.
  const QFont before = test::Widget<QPlainTextEdit>(form, "Memo1")->font();
  // The real dialog, not the canned one: opened on the box's font and taken as it stands.
  FontDialog dialog;
  dialog.SetCurrentFont(before);
  dialogs.fonts.push_back(dialog.SelectedFont());
  test::Widget<QPushButton>(form, "Button4")->click();
  const QFont after = test::Widget<QPlainTextEdit>(form, "Memo1")->font();
  // QFontInfo compares the fonts actually resolved, since the requested family and style names may
  // not match what is drawn.
  EXPECT_EQ(QFontInfo(after).family(), QFontInfo(before).family());
  EXPECT_EQ(QFontInfo(after).styleName(), QFontInfo(before).styleName());
  EXPECT_EQ(after.pointSize(), before.pointSize());
  // Taking the dialog unchanged must not add italic or bold.
  EXPECT_FALSE(after.italic());
  EXPECT_FALSE(after.bold());
}

TEST_F(WindowTest, InputMadeDuringARunIsDroppedNotDoneAfterIt) {
  // Posted input reaches the form only once its window is active.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QWindow* window = form.windowHandle();
  // Input as the window system queues it for the window while the window
  // does not listen.
  auto click = [window](QWidget* on) {
    const QPointF at = on->mapTo(on->window(), on->rect().center());
    const QPointF global = on->mapToGlobal(on->rect().center());
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                        Qt::LeftButton, Qt::LeftButton, {}));
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, {}));
  };
  // Posts a key press and release with the key's text to the window handle.
  auto key = [window](Qt::Key key, const QString& text) {
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, {}, text));
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, {}, text));
  };
  struct Case {
    const char* name;
    QWidget* focus;  // none: the focus stays where it is
    std::function<void()> input;
  };
  // Each case is input that would do something: start a run, open the donation page, or type into
  // the box.
  const Case cases[] = {
      {"click on Generate", nullptr, [&] { click(test::Widget<QPushButton>(form, "Button1")); }},
      {"Return on Generate", test::Widget<QPushButton>(form, "Button1"),
       [&] { key(Qt::Key_Return, "\r"); }},
      {"Space on Generate", test::Widget<QPushButton>(form, "Button1"),
       [&] { key(Qt::Key_Space, " "); }},
      {"click on Donate", nullptr, [&] { click(test::Widget<QPushButton>(form, "Button5")); }},
      {"typing into the text box", test::Widget<QPlainTextEdit>(form, "Memo1"),
       [&] { key(Qt::Key_X, "x"); }},
  };
  // What the input would change: the requests to open a file or a page, the text.
  auto state = [this] {
    // Both parts change when the input takes effect: a new opener request, or new text in the box.
    return std::make_pair(opener.requests.size(),
                          test::Widget<QPlainTextEdit>(form, "Memo1")->toPlainText());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.focus) c.focus->setFocus();
    // during_open runs inside the opener call a successful run makes, so the input is queued while
    // the run still holds control.
    opener.during_open = c.input;
    test::Widget<QPushButton>(form, "Button1")->click();
    const auto after_run = state();
    // The queued events are delivered now, and the form must drop them.
    QCoreApplication::processEvents();  // back in the event loop
    EXPECT_EQ(state(), after_run);

    // The same input after the run does what it does.
    c.input();
    QCoreApplication::processEvents();
    EXPECT_NE(state(), after_run);
  }
  EXPECT_TRUE(reports.errors.empty());
}

TEST_F(WindowTest, LinksOpenTheirPages) {
  // Button5 opens the donation page.
  test::Widget<QPushButton>(form, "Button5")->click();
  // A left double click on the picture opens the product page. The right one opens nothing, since
  // the list holds exactly two requests.
  QTest::mouseDClick(test::Widget<PictureBox>(form, "Image1"), Qt::LeftButton);
  QTest::mouseDClick(test::Widget<PictureBox>(form, "Image1"), Qt::RightButton);
  EXPECT_EQ(opener.requests, (std::vector<ShellRequest>{OpenRequest(web::kDonationPage),
                                                        OpenRequest(web::kProductPage)}));
  // The two pages differ, so the order of the requests is really checked.
  EXPECT_NE(std::string(web::kDonationPage), web::kProductPage);
}

TEST_F(WindowTest, AboutShowsTheOneAboutDialog) {
  test::Widget<QPushButton>(form, "Button6")->click();  // none set yet: nothing happens
  QWidget about;
  // SetConfig gives the form the dialog that Button6 shows.
  form.SetConfig(&about);
  test::Widget<QPushButton>(form, "Button6")->click();
  EXPECT_TRUE(about.isVisible());
  about.hide();
  // After the dialog is hidden, another click shows the same dialog again.
  test::Widget<QPushButton>(form, "Button6")->click();
  EXPECT_TRUE(about.isVisible());
  EXPECT_TRUE(reports.errors.empty());
}

// Counts the paint events of a widget; painted at once, they arrive without
// a return to the event loop.
class PaintCounter : public QObject {
 public:
  // Counts paints that reach the bar. Returning false lets each event through to the bar as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  // Read before and after each call; any increase means the bar painted before the call returned.
  int paints = 0;
};

TEST_F(WindowTest, ProgressBarIsDrawnAtOnceAndAtMostOncePerFrame) {
  // After the run the bar is left at 0 of 189.
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_EQ(test::Widget<QProgressBar>(form, "ProgressBar1")->maximum(), 189);
  EXPECT_EQ(test::Widget<QProgressBar>(form, "ProgressBar1")->value(), 0);

  using Clock = ProgressBarSink::Clock;
  // The sink's clock reads this value, so the test sets time by hand.
  Clock::time_point now{};
  ProgressBarSink sink(*test::Widget<QProgressBar>(form, "ProgressBar1"), [&now] { return now; });
  // A maximum of 0 with a minimum of 0 would make the bar a busy indicator, and the sink keeps the
  // minimum below the maximum.
  sink.SetMaximum(0);
  EXPECT_LT(test::Widget<QProgressBar>(form, "ProgressBar1")->minimum(),
            test::Widget<QProgressBar>(form, "ProgressBar1")->maximum());  // no busy indicator
  sink.SetMaximum(100);
  EXPECT_EQ(test::Widget<QProgressBar>(form, "ProgressBar1")->maximum(), 100);
  // Pending paints from the setup are handled before counting starts.
  QCoreApplication::processEvents();

  PaintCounter counter;
  test::Widget<QProgressBar>(form, "ProgressBar1")->installEventFilter(&counter);
  struct Step {
    int at_ms;
    int position;  // -1: Flush
    int shown;
    bool drawn;  // painted before the call returned
  };
  // Frames are 20 ms apart. A position within the same frame is held but not shown, and the first
  // call at least 20 ms after the last drawn one shows and paints at once. Flush shows the held 4,
  // and a step back to 0 is drawn at once.
  const Step steps[] = {
      {0, 0, 0, false},   // shows 0 already
      {0, 1, 0, false},   // within the frame that began at 0 ms
      {19, 2, 0, false},  //
      {20, 3, 3, true},   // a frame later
      {25, 4, 3, false},  //
      {26, -1, 4, true},  // flushed, as after a failed run
      {27, 0, 0, true},   // a step back is drawn at once
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at_ms);
    // The clock time for this step.
    now = Clock::time_point{} + std::chrono::milliseconds(s.at_ms);
    const int before = counter.paints;
    if (s.position < 0) {
      sink.Flush();
    } else {
      sink.SetPosition(s.position);
    }
    EXPECT_EQ(test::Widget<QProgressBar>(form, "ProgressBar1")->value(), s.shown);
    // A paint counted before the event loop runs shows that the sink repainted immediately.
    EXPECT_EQ(counter.paints > before, s.drawn);
  }
}

TEST_F(WindowTest, ExportKeepsTheTextInUnicodeFromTheBoxsDisplayLines) {
  // Words in Greek, an emoji with its skin tone and a combining accent, in
  // one paragraph long enough to wrap.
  const std::vector<std::string> word = {
      "\xCE\xBA", "\xCE\xB1",  "\xCE\xBB", "\xCE\xAE", " ", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
      " ",        "e\xCC\x81", " "};
  // The paragraph, together with its clusters in order; the clusters are the units each cell
  // should hold.
  std::string paragraph;
  std::vector<std::string> clusters;
  // Forty repeats of 9 clusters make 360 clusters, enough to wrap over several display lines.
  for (int i = 0; i < 40; ++i) {
    for (const std::string& c : word) paragraph += c, clusters.push_back(c);
  }
  // The text is written as UTF-16 bytes with a final line break.
  WriteFile(Scratch("le.txt"),
            test::Utf16Bytes(QString::fromStdString(paragraph).toStdU16String() + u"\n", false));
  dialogs.texts.push_back(QString::fromStdString(Scratch("le.txt").string()));
  test::Widget<QPushButton>(form, "Button3")->click();
  // The box holds every character of a UTF-16 file.
  ASSERT_EQ(test::Widget<QPlainTextEdit>(form, "Memo1")->toPlainText().toStdString(),
            paragraph + "\n");
  // At least three display lines show that the paragraph wrapped.
  const TextLines& shown = form.TextLinesOfMemo(true);
  ASSERT_GE(shown.Count(), 3);

  ExportChoice choice;
  choice.document.Path = Scratch("unicode.htm").string();
  choice.unicode = true;
  dialogs.exports.push_back(choice);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  ASSERT_TRUE(reports.errors.empty()) << reports.errors[0];
  const std::string doc = ReadFile(Scratch("unicode.htm"));
  EXPECT_NE(doc.find("charset=utf-8"), std::string::npos);
  const std::vector<std::string> glyphs = test::CellGlyphs(doc);
  // Every cluster in reading order, the space at the end of each display
  // line dropped as the classic feed drops it, at a soft wrap too.
  std::vector<std::string> expected;
  // k walks through the clusters across all display lines.
  std::size_t k = 0;
  for (std::int64_t line = 0; line < shown.Count(); ++line) {
    const std::string text = shown.Line(line);
    std::string taken;
    std::vector<std::string> of_line;
    // Clusters are taken until their bytes reach the display line's length. The equality check
    // then proves that no wrap split a cluster.
    while (k < clusters.size() && taken.size() < text.size()) {
      taken += clusters[k];
      of_line.push_back(clusters[k++]);
    }
    ASSERT_EQ(taken, text) << "display line " << line;
    while (!of_line.empty() && of_line.back() == " ") of_line.pop_back();
    // The line's clusters without its trailing space are what the feed yields for that line.
    expected.insert(expected.end(), of_line.begin(), of_line.end());
  }
  // The display lines together hold every cluster.
  ASSERT_EQ(k, clusters.size());
  const std::size_t cycle = expected.size();
  // Each display line ends in exactly one dropped space. For example, 360 clusters over N lines
  // give 360 − N glyphs per cycle.
  EXPECT_EQ(cycle, clusters.size() - static_cast<std::size_t>(shown.Count()));
  ASSERT_GT(glyphs.size(), cycle);
  EXPECT_EQ(std::vector<std::string>(glyphs.begin(), glyphs.begin() + cycle), expected);
  // After one cycle the feed starts again from the first cluster.
  EXPECT_EQ(glyphs[cycle], clusters[0]);  // and from the start again
  // "Generate" writes the classic document of the same box, in the folder
  // of the text.
  test::Widget<QPushButton>(form, "Button1")->click();
  const std::string classic = ReadFile(Scratch(kOutputFileName));
  // The classic document shows characters outside the code page as '?'.
  EXPECT_NE(classic.find(">?</div>"), std::string::npos);
  // The classic document declares no charset.
  EXPECT_EQ(classic.find("charset"), std::string::npos);
}

TEST_F(WindowTest, ExportLightOnDarkWithASpaceAtEveryDisplayLine) {
  std::string paragraph;
  // Thirty repeats of "ten eleven ", long enough to wrap.
  for (int i = 0; i < 30; ++i) paragraph += "ten eleven ";
  test::Widget<QPlainTextEdit>(form, "Memo1")->setPlainText(QString::fromStdString(paragraph));
  // The box's display lines are what the joined export follows.
  const TextLines& shown = form.TextLinesOfMemo(false);
  ASSERT_GE(shown.Count(), 3);
  // Each display line trimmed, one space after it, the soft wraps too.
  std::string expected;
  for (std::int64_t line = 0; line < shown.Count(); ++line) {
    // Each display line is trimmed and then followed by exactly one space, soft wraps included.
    expected += std::string(TrimLine(shown.Line(line))) + " ";
  }
  // After the last line the text starts again, so "ten" follows.
  expected += "ten";

  ExportChoice choice;
  choice.document.Path = Scratch("light.htm").string();
  choice.light_on_dark = true;
  // With lines joined, a space stands at the end of every display line instead of being dropped.
  choice.join_lines = true;
  dialogs.exports.push_back(choice);
  test::Widget<QPushButton>(form, "ExportButton")->click();
  ASSERT_TRUE(reports.errors.empty()) << reports.errors[0];
  const std::string doc = ReadFile(Scratch("light.htm"));
  const std::vector<std::string> lines = test::DocumentLines(doc);
  ASSERT_GE(lines.size(), 2u);
  // The body style ends with a black background and white text.
  EXPECT_NE(lines[1].find("sans-serif;background:#000000;color:#ffffff\">"), std::string::npos);
  std::string glyphs;
  for (const std::string& g : test::CellGlyphs(doc)) glyphs += g;
  EXPECT_EQ(glyphs.substr(0, expected.size()), expected);
  // The light pixels of the built-in picture give the cells.
  MosaicSettings inverted;
  // Inverted, the light pixels become the cells.
  inverted.Invert = true;
  PictureSource picture;
  // There is one glyph per cell that the inverted picture gives.
  EXPECT_EQ(glyphs.size(), static_cast<std::size_t>(CountCells(inverted, picture)));
  // This differs from the 11,328 cells of the dark pixels, so the export really did invert.
  EXPECT_NE(glyphs.size(), 11328u);
}

}  // namespace
}  // namespace gq
