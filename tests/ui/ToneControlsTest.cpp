// SPDX-License-Identifier: MIT
// The tone stage's controls of the window: what they hand to a run, and how
// the window refuses what they cannot hand on.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "UiSupport.h"
#include "documents/DocumentMeasure.h"
#include "documents/HtmlDocument.h"
#include "engine/GenerateMosaic.h"
#include "engine/ToneLimits.h"
#include "platform/Exceptions.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"
#include "ui/ToneInputs.h"

namespace gq {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

class ToneControlsTest : public ::testing::Test, public test::WindowFixture {
 protected:
  QComboBox* Mode() const { return test::Widget<QComboBox>(form, "ToneMode"); }
  QLineEdit* Box(const char* name) const { return test::Widget<QLineEdit>(form, name); }
  void SetBoxes(const std::string& brightness, const std::string& contrast,
                const std::string& gamma, const std::string& threshold) {
    Box("Brightness")->setText(QString::fromStdString(brightness));
    Box("Contrast")->setText(QString::fromStdString(contrast));
    Box("Gamma")->setText(QString::fromStdString(gamma));
    Box("Threshold")->setText(QString::fromStdString(threshold));
  }
  fs::path Output() const { return cwd.dir.path() / kOutputFileName; }
  // The HTML document the engine alone makes of the built-in picture and
  // text with these settings, in the window's document.
  std::string EngineHtml(const MosaicSettings& settings) const {
    return test::EngineHtml(form, scratch.path(), settings);
  }
  // Clicks "Generate Glyphquilt!", then "Export..." into a file of its own:
  // both write the expected document.
  void ExpectGenerateAndExportWrite(const std::string& expected) {
    ExportChoice choice;
    choice.document.Path = (scratch.path() / "export.htm").string();
    dialogs.exports.push_back(choice);
    test::Widget<QPushButton>(form, "Button1")->click();
    test::Widget<QPushButton>(form, "ExportButton")->click();
    ASSERT_TRUE(reports.errors.empty());
    EXPECT_EQ(ReadFile(Output()), expected);
    EXPECT_EQ(ReadFile(scratch.path() / "export.htm"), expected);
  }
  test::TempDir scratch;
};

TEST_F(ToneControlsTest, InitialValuesAreTheIdentity) {
  EXPECT_EQ(Mode()->count(), 3);
  EXPECT_EQ(Mode()->currentIndex(), 0);
  EXPECT_EQ(Mode()->currentText(), "none (classic)");
  EXPECT_EQ(Box("Brightness")->text(), "0");
  EXPECT_EQ(Box("Contrast")->text(), "0");
  EXPECT_EQ(Box("Gamma")->text(), "1.0");
  EXPECT_EQ(Box("Threshold")->text(), "");
  EXPECT_EQ(Box("Threshold")->placeholderText(), "off");

  const ToneSettings tone = form.ReadSettings().Tone;
  EXPECT_TRUE(tone.IsIdentity());
  EXPECT_EQ(tone.Mode, ToneMode::None);
  EXPECT_EQ(tone.Brightness, 0);
  EXPECT_EQ(tone.Contrast, 0);
  EXPECT_EQ(tone.Gamma, 1.0);
  EXPECT_FALSE(tone.Threshold);
}

struct ToneCase {
  const char* name;
  int mode;  // index in the mode box
  std::string brightness, contrast, gamma, threshold;
  ToneSettings expected;
};

ToneSettings Tone(ToneMode mode, std::int32_t brightness, std::int32_t contrast, double gamma,
                  std::optional<std::int32_t> threshold) {
  ToneSettings t;
  t.Mode = mode;
  t.Brightness = brightness;
  t.Contrast = contrast;
  t.Gamma = gamma;
  t.Threshold = threshold;
  return t;
}

// Every number of the table has its caption, its box with its default, its
// place among the keys after the mode, and its option on the command line.
TEST_F(ToneControlsTest, EveryNumberOfTheTableHasItsBoxAndItsOption) {
  const test::ProgramResult help = test::RunProgram({GQ_CLI, "--help"});
  ASSERT_EQ(help.status, 0);
  QWidget* previous = Mode();
  for (const ToneLimit& limit : kToneLimits) {
    const std::string name = ToneName(limit);
    SCOPED_TRACE(name);
    QLineEdit* box = Box(name.c_str());
    EXPECT_EQ(box->text().toStdString(), ToneTexts::Initial(limit.Number));
    EXPECT_EQ(box->placeholderText() == "off", MayBeOff(limit));
    EXPECT_EQ(test::Widget<QLabel>(form, (name + "Label").c_str())->text().toStdString(),
              ToneCaption(limit));
    EXPECT_EQ(previous->nextInFocusChain(), box);
    previous = box;
    const std::string option = std::string("      --") + limit.Name + " " + limit.Argument + " ";
    EXPECT_NE(help.out.find(option), std::string::npos) << help.out;
  }
}

TEST_F(ToneControlsTest, TheBoxesReachTheRunsSettings) {
  const ToneCase cases[] = {
      {"auto alone", 1, "0", "0", "1.0", "", Tone(ToneMode::Auto, 0, 0, 1.0, {})},
      {"equalize alone", 2, "0", "0", "1.0", "", Tone(ToneMode::Equalize, 0, 0, 1.0, {})},
      {"every number", 0, "25", "-40", "2.2", "200", Tone(ToneMode::None, 25, -40, 2.2, 200)},
      {"the lower ends", 1, "-100", "-100", "0.1", "0", Tone(ToneMode::Auto, -100, -100, 0.1, 0)},
      {"the upper ends", 2, "100", "100", "10", "255",
       Tone(ToneMode::Equalize, 100, 100, 10.0, 255)},
      // The integers are read as the six number boxes read theirs.
      {"spaces, sign and hexadecimal", 0, " +7", "$10", "1", "  x20",
       Tone(ToneMode::None, 7, 16, 1.0, 32)},
      {"a decimal comma", 0, "0", "0", "0,5", "", Tone(ToneMode::None, 0, 0, 0.5, {})},
      {"an exponent", 0, "0", "0", "25e-1", "", Tone(ToneMode::None, 0, 0, 2.5, {})},
      {"no leading digit", 0, "0", "0", " .25", "", Tone(ToneMode::None, 0, 0, 0.25, {})},
      {"spaces alone leave the threshold off", 0, "0", "0", "1", "   ",
       Tone(ToneMode::None, 0, 0, 1.0, {})},
  };
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mode()->setCurrentIndex(c.mode);
    SetBoxes(c.brightness, c.contrast, c.gamma, c.threshold);
    const ToneSettings tone = form.ReadSettings().Tone;
    EXPECT_EQ(tone.Mode, c.expected.Mode);
    EXPECT_EQ(tone.Brightness, c.expected.Brightness);
    EXPECT_EQ(tone.Contrast, c.expected.Contrast);
    EXPECT_DOUBLE_EQ(tone.Gamma, c.expected.Gamma);
    EXPECT_EQ(tone.Threshold, c.expected.Threshold);
    EXPECT_EQ(tone.IsIdentity(), c.expected.IsIdentity());
  }
  // Back at the initial texts, in other spellings, the stage is the
  // identity again.
  Mode()->setCurrentIndex(0);
  SetBoxes("-0", " 0", "1,000", "");
  EXPECT_TRUE(form.ReadSettings().Tone.IsIdentity());
}

struct RefusedCase {
  const char* box;
  std::string text;
  std::string report;
};

TEST_F(ToneControlsTest, NoNumberOrOneOutOfRangeIsReportedAndWritesNothing) {
  const RefusedCase cases[] = {
      {"Brightness", "", "'' ist kein gültiger Integerwert."},
      {"Brightness", "5 ", "'5 ' ist kein gültiger Integerwert."},
      {"Brightness", "101", "Die Helligkeit muss zwischen -100 und 100 liegen."},
      {"Brightness", "-101", "Die Helligkeit muss zwischen -100 und 100 liegen."},
      {"Contrast", "1.5", "'1.5' ist kein gültiger Integerwert."},
      {"Contrast", "-101", "Der Kontrast muss zwischen -100 und 100 liegen."},
      {"Contrast", "$7FFFFFFF", "Der Kontrast muss zwischen -100 und 100 liegen."},
      {"Gamma", "", "'' ist kein gültiger Gleitkommawert."},
      {"Gamma", "1.2.3", "'1.2.3' ist kein gültiger Gleitkommawert."},
      {"Gamma", "2e", "'2e' ist kein gültiger Gleitkommawert."},
      {"Gamma", "nan", "'nan' ist kein gültiger Gleitkommawert."},
      {"Gamma", "1e999", "'1e999' ist kein gültiger Gleitkommawert."},
      {"Gamma", "Γ", "'?' ist kein gültiger Gleitkommawert."},
      {"Gamma", "0.09", "Das Gamma muss zwischen 0,1 und 10 liegen."},
      {"Gamma", "10.01", "Das Gamma muss zwischen 0,1 und 10 liegen."},
      {"Gamma", "-1", "Das Gamma muss zwischen 0,1 und 10 liegen."},
      {"Threshold", "off", "'off' ist kein gültiger Integerwert."},
      {"Threshold", "256", "Die Schwelle muss zwischen 0 und 255 liegen."},
      {"Threshold", "-1", "Die Schwelle muss zwischen 0 und 255 liegen."},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.text);
    for (const char* button : {"Button1", "ExportButton"}) {
      SCOPED_TRACE(button);
      reports.errors.clear();
      ExportChoice choice;
      choice.document.Path = (scratch.path() / "export.htm").string();
      dialogs.exports.push_back(choice);
      Box(c.box)->setText(QString::fromUtf8(c.text.c_str()));

      test::Widget<QPushButton>(form, button)->click();
      EXPECT_EQ(reports.errors, std::vector<std::string>{c.report});
      EXPECT_FALSE(fs::exists(Output()));
      EXPECT_TRUE(fs::is_empty(scratch.path()));
      EXPECT_TRUE(opener.requests.empty());
      dialogs.exports.clear();
      SetBoxes("0", "0", "1.0", "");
    }
  }
  // The first box in the order brightness, contrast, gamma, threshold is
  // the one reported.
  SetBoxes("0", "x", "0", "300");
  reports.errors.clear();
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_EQ(reports.errors, std::vector<std::string>{"'x' ist kein gültiger Integerwert."});
  SetBoxes("0", "0", "0", "300");
  reports.errors.clear();
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_EQ(reports.errors, std::vector<std::string>{"Das Gamma muss zwischen 0,1 und 10 liegen."});

  // The window stays usable: with the boxes put right, the run is made.
  SetBoxes("0", "0", "1.0", "");
  reports.errors.clear();
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_TRUE(fs::exists(Output()));
  EXPECT_EQ(opener.requests.size(), 1u);
}

TEST_F(ToneControlsTest, GenerateAndExportBothRunTheWindowsToneStage) {
  // Equalisation and the four numbers need nothing of the document's font,
  // so the engine alone makes the same document from the same settings.
  Mode()->setCurrentIndex(2);
  SetBoxes("20", "-30", "1.8", "200");
  MosaicSettings settings;
  settings.Tone = Tone(ToneMode::Equalize, 20, -30, 1.8, 200);
  ExpectGenerateAndExportWrite(EngineHtml(settings));
}

TEST_F(ToneControlsTest, TheLayoutReachesGenerateAndExport) {
  QComboBox* layout = test::Widget<QComboBox>(form, "LayoutMode");
  ASSERT_EQ(layout->count(), 2);
  EXPECT_EQ(layout->itemText(0), "grid (classic)");
  EXPECT_EQ(layout->itemText(1), "flow (lines to read)");
  EXPECT_EQ(form.ReadSettings().Layout, LayoutMode::Grid);
  layout->setCurrentIndex(1);
  EXPECT_EQ(form.ReadSettings().Layout, LayoutMode::Flow);
  // The classic tone follows the flowing layout to auto.
  EXPECT_EQ(form.ReadSettings().Tone.Mode, ToneMode::Auto);

  MosaicSettings settings;
  settings.Layout = LayoutMode::Flow;
  settings.Tone.Mode = ToneMode::Auto;
  const std::string expected = EngineHtml(settings);
  ExpectGenerateAndExportWrite(expected);
  // The grid's document is another.
  settings.Layout = LayoutMode::Grid;
  EXPECT_NE(EngineHtml(settings), expected);
}

TEST_F(ToneControlsTest, TheToneFollowsTheLayoutUnlessTheUserChoseOne) {
  QComboBox* layout = test::Widget<QComboBox>(form, "LayoutMode");
  const auto tone = [&] { return form.ReadSettings().Tone.Mode; };
  // Flow takes auto for the classic tone, the grid gives it back.
  layout->setCurrentIndex(1);
  EXPECT_EQ(tone(), ToneMode::Auto);
  layout->setCurrentIndex(0);
  EXPECT_EQ(tone(), ToneMode::None);
  // A tone the user chooses stays, either way.
  Mode()->setCurrentIndex(2);
  emit Mode()->activated(2);
  layout->setCurrentIndex(1);
  EXPECT_EQ(tone(), ToneMode::Equalize);
  layout->setCurrentIndex(0);
  EXPECT_EQ(tone(), ToneMode::Equalize);
  // Auto chosen by the user with flow stays auto on the grid.
  Mode()->setCurrentIndex(0);
  emit Mode()->activated(0);
  layout->setCurrentIndex(1);
  emit Mode()->activated(1);
  layout->setCurrentIndex(0);
  EXPECT_EQ(tone(), ToneMode::Auto);
}

// A number of the tone stage as the window's box, the command line and a
// run given its settings directly take it.
struct LimitCase {
  ToneNumber number;
  const char* text;     // typed into the box, given as --name=text
  const char* message;  // of the window and the run; none: taken
  const char* usage;    // of the command line
};

TEST_F(ToneControlsTest, TheWindowTheCommandLineAndTheRunRefuseTheSameNumbers) {
  const char* const kBrightness = "Die Helligkeit muss zwischen -100 und 100 liegen";
  const char* const kContrast = "Der Kontrast muss zwischen -100 und 100 liegen";
  const char* const kGamma = "Das Gamma muss zwischen 0,1 und 10 liegen";
  const char* const kThreshold = "Die Schwelle muss zwischen 0 und 255 liegen";
  const char* const kWholeHundred = "a whole number from -100 to 100";
  const char* const kDecimal = "a decimal number from 0.1 to 10";
  const char* const kByte = "a whole number from 0 to 255";
  const LimitCase cases[] = {
      {ToneNumber::Brightness, "-101", kBrightness, kWholeHundred},
      {ToneNumber::Brightness, "101", kBrightness, kWholeHundred},
      {ToneNumber::Brightness, "-100", nullptr, nullptr},
      {ToneNumber::Brightness, "100", nullptr, nullptr},
      {ToneNumber::Contrast, "-101", kContrast, kWholeHundred},
      {ToneNumber::Contrast, "101", kContrast, kWholeHundred},
      {ToneNumber::Contrast, "-100", nullptr, nullptr},
      {ToneNumber::Contrast, "100", nullptr, nullptr},
      {ToneNumber::Gamma, "0", kGamma, kDecimal},
      {ToneNumber::Gamma, "0.09", kGamma, kDecimal},
      {ToneNumber::Gamma, "10.01", kGamma, kDecimal},
      {ToneNumber::Gamma, "0.1", nullptr, nullptr},
      {ToneNumber::Gamma, "10", nullptr, nullptr},
      {ToneNumber::Threshold, "-1", kThreshold, kByte},
      {ToneNumber::Threshold, "256", kThreshold, kByte},
      {ToneNumber::Threshold, "0", nullptr, nullptr},
      {ToneNumber::Threshold, "255", nullptr, nullptr},
  };
  const char* const kBoxes[] = {"Brightness", "Contrast", "Gamma", "Threshold"};
  for (const LimitCase& c : cases) {
    const std::string option = std::string("--") + LimitOf(c.number).Name;
    SCOPED_TRACE(option + "=" + c.text);
    const bool refused = c.message != nullptr;

    // The window.
    reports.errors.clear();
    fs::remove(Output());
    SetBoxes("0", "0", "1.0", "");
    Box(kBoxes[static_cast<int>(c.number)])->setText(QString::fromUtf8(c.text));
    test::Widget<QPushButton>(form, "Button1")->click();
    EXPECT_EQ(reports.errors, refused ? std::vector<std::string>{std::string(c.message) + "."}
                                      : std::vector<std::string>{});
    EXPECT_EQ(fs::exists(Output()), !refused);

    // The command line.
    const fs::path cli_output = scratch.path() / "cli.htm";
    const test::ProgramResult cli = test::RunProgram(
        {GQ_CLI, "-q", "--width", "8", "-o", cli_output.string(), option + "=" + c.text});
    EXPECT_EQ(cli.status, refused ? 2 : 0);
    if (refused) {
      EXPECT_EQ(cli.err, "glyphquilt-cli: " + option + " takes " + c.usage + ", not '" + c.text +
                             "'\nTry 'glyphquilt-cli --help' for more information.\n");
    } else {
      // Taken; the ends may leave the document without a cell, and say so.
      EXPECT_EQ(cli.err.find(" takes "), std::string::npos) << cli.err;
    }
    EXPECT_EQ(fs::exists(cli_output), !refused);
    fs::remove(cli_output);

    // A run given the number directly, past both front ends' checks.
    MosaicSettings settings;
    SetToneValue(settings.Tone, c.number, std::stod(c.text));
    try {
      EngineHtml(settings);
      EXPECT_FALSE(refused) << "the run took it";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), refused ? c.message : "") << "the run refused it";
    }
  }
}

TEST(ToneInputs, ParsesTheTextsInOrderAndChecksEachRange) {
  ToneTexts texts;
  EXPECT_TRUE(ParseToneTexts(texts).IsIdentity());
  texts.Mode = ToneMode::Auto;
  texts.Text(ToneNumber::Gamma) = "-0,0";
  try {
    ParseToneTexts(texts);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError&) {
    ADD_FAILURE() << "a number out of range is no conversion error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Das Gamma muss zwischen 0,1 und 10 liegen");
  }
  EXPECT_THROW(StrToFloat("+"), EConvertError);
  EXPECT_THROW(StrToFloat("."), EConvertError);
  EXPECT_THROW(StrToFloat("1e+"), EConvertError);
  EXPECT_THROW(StrToFloat("inf"), EConvertError);
  EXPECT_THROW(StrToFloat("0x1p3"), EConvertError);
  EXPECT_EQ(StrToFloat("-2."), -2.0);
  EXPECT_EQ(StrToFloat("+1E+1"), 10.0);
}

}  // namespace
}  // namespace gq
