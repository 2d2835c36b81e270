// SPDX-License-Identifier: MIT
// The window's preset, weights and fitting of the ink: what they fill, what
// they hand to a run, and that the classic run stays as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "UiSupport.h"
#include "documents/DocumentMeasure.h"
#include "documents/HtmlDocument.h"
#include "engine/GenerateMosaic.h"
#include "engine/MosaicPresets.h"
#include "engine/ToneLimits.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"
#include "support/SameRun.h"
#include "ui/ToneInputs.h"

namespace gq {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

class PresetControlsTest : public ::testing::Test, public test::WindowFixture {
 protected:
  QComboBox* Combo(const char* name) const { return test::Widget<QComboBox>(form, name); }
  QLineEdit* Box(const char* name) const { return test::Widget<QLineEdit>(form, name); }
  QCheckBox* Fit() const { return test::Widget<QCheckBox>(form, "FitInk"); }
  // Chooses the preset of a name as the user does, even when it is shown.
  void Choose(const char* name) {
    QComboBox* box = Combo("Preset");
    for (int i = 0; i < static_cast<int>(Presets().size()); ++i) {
      if (std::string(Presets()[static_cast<std::size_t>(i)].Name) != name) continue;
      box->setCurrentIndex(i);
      emit box->activated(i);
      return;
    }
    ADD_FAILURE() << "no preset " << name;
  }
  // A choice the user makes in a list box.
  static void Pick(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  void TypeWeights(const char* text) { Combo("Weights")->setEditText(QString::fromUtf8(text)); }
  // The HTML document the engine alone makes of the built-in picture and
  // text with these settings, in the window's document.
  std::string EngineHtml(const MosaicSettings& settings) const {
    return test::EngineHtml(form, scratch.path(), settings);
  }
  fs::path Output() const { return cwd.dir.path() / kOutputFileName; }
  test::TempDir scratch;
};

TEST_F(PresetControlsTest, TheWindowStartsAtClassicWithTheWeightsAndTheFittingOff) {
  ASSERT_EQ(Combo("Preset")->count(), static_cast<int>(Presets().size()));
  for (int i = 0; i < Combo("Preset")->count(); ++i) {
    EXPECT_EQ(Combo("Preset")->itemText(i).toStdString(),
              Presets()[static_cast<std::size_t>(i)].Caption);
  }
  EXPECT_EQ(Combo("Preset")->currentText(), "classic");
  EXPECT_TRUE(Combo("Weights")->isEditable());
  EXPECT_EQ(Combo("Weights")->currentText(), "off");
  EXPECT_FALSE(Fit()->isChecked());
  test::ExpectSameRun(form.ReadSettings(), MosaicSettings{});
}

TEST_F(PresetControlsTest, EachPresetFillsTheBoxesWithItsRun) {
  // Every box away from the preset's first, and the choices no preset sets.
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit6", "Edit7"}) {
    Box(name)->setText("9");
  }
  Box("Brightness")->setText("30");
  Box("Gamma")->setText("2.0");
  Box("Threshold")->setText("200");
  Pick(Combo("ToneMode"), 2);
  Pick(Combo("LayoutMode"), 1);
  TypeWeights("300-600");
  Fit()->setChecked(true);
  test::Widget<QCheckBox>(form, "CheckBox1")->setChecked(true);
  test::Widget<QAbstractButton>(form, "RadioButton1")->click();

  for (const MosaicPreset& preset : Presets()) {
    SCOPED_TRACE(preset.Name);
    Choose(preset.Name);
    EXPECT_EQ(Combo("Preset")->currentText().toStdString(), preset.Caption);
    MosaicSettings expected = ApplyPreset(preset, MosaicSettings{});
    expected.SkipSpaces = true;
    expected.Case = CaseMode::Upper;
    test::ExpectSameRun(form.ReadSettings(), expected);
    // The boxes show it as they show the initial texts.
    EXPECT_EQ(Box("Edit2")->text().toStdString(), preset.Texts.Levels);
    EXPECT_EQ(Box("Gamma")->text(), "1.0");
    EXPECT_EQ(Box("Threshold")->text(), "");
    EXPECT_EQ(Combo("Weights")->currentText().toStdString(),
              WeightsBoxText(preset.WeightLow, preset.WeightHigh));
    EXPECT_EQ(Fit()->isChecked(), preset.FitInk);
  }
}

TEST_F(PresetControlsTest, BoxesChangedAfterThePresetHoldUntilItIsChosenAgain) {
  Choose("photo");
  const MosaicSettings photo = ApplyPreset(*FindPreset("photo"), MosaicSettings{});
  Box("Edit2")->setText("30");
  TypeWeights("300-600");
  Fit()->setChecked(false);
  Pick(Combo("ToneMode"), 2);
  MosaicSettings changed = photo;
  changed.Texts.Levels = "30";
  changed.WeightLow = 300;
  changed.WeightHigh = 600;
  changed.FitInk = false;
  changed.Tone.Mode = ToneMode::Equalize;
  test::ExpectSameRun(form.ReadSettings(), changed);
  EXPECT_EQ(Combo("Preset")->currentText().toStdString(), FindPreset("photo")->Caption);
  // Chosen once more, it fills them again.
  Choose("photo");
  test::ExpectSameRun(form.ReadSettings(), photo);
}

TEST_F(PresetControlsTest, APresetsToneStaysWithAnotherLayoutAndClassicsFollowsIt) {
  const auto tone = [&] { return form.ReadSettings().Tone.Mode; };
  // text chose auto: the grid keeps it.
  Choose("text");
  EXPECT_EQ(form.ReadSettings().Layout, LayoutMode::Flow);
  Pick(Combo("LayoutMode"), 0);
  EXPECT_EQ(tone(), ToneMode::Auto);
  // classic chose none: flow moves it to auto and the grid back, as the
  // window does from its start.
  Choose("classic");
  EXPECT_EQ(tone(), ToneMode::None);
  Pick(Combo("LayoutMode"), 1);
  EXPECT_EQ(tone(), ToneMode::Auto);
  Pick(Combo("LayoutMode"), 0);
  EXPECT_EQ(tone(), ToneMode::None);
}

TEST_F(PresetControlsTest, ClassicAfterAnyChangeWritesTheClassicDocument) {
  const std::string classic = EngineHtml(MosaicSettings{});
  Choose("photo");
  Box("Edit3")->setText("4");
  Box("Contrast")->setText("50");
  Choose("text");
  Choose("classic");
  test::Widget<QPushButton>(form, "Button1")->click();
  ASSERT_TRUE(reports.errors.empty()) << reports.errors.front();
  EXPECT_TRUE(ReadFile(Output()) == classic);
}

TEST_F(PresetControlsTest, TheWeightsBoxTakesARangeOrOffAndRefusesTheRest) {
  const struct {
    const char* text;
    std::int32_t low, high;
  } taken[] = {
      {"off", 0, 0},         {"", 0, 0},
      {"   ", 0, 0},         {" Off ", 0, 0},
      {"200-700", 200, 700}, {" 200 - 700 ", 200, 700},
      {"100-900", 100, 900}, {"700-700", 700, 700},
      {"450-451", 450, 451},
  };
  for (const auto& t : taken) {
    SCOPED_TRACE(t.text);
    TypeWeights(t.text);
    const MosaicSettings s = form.ReadSettings();
    EXPECT_EQ(s.WeightLow, t.low);
    EXPECT_EQ(s.WeightHigh, t.high);
  }
  // Each refused as the run starts, in the message's words, and nothing
  // is written.
  for (const char* text : {"200", "700-200", "99-700", "200-901", "0200-700", "200-700x",
                           "200--700", "-200-700", "200-", "bold", "2OO-7OO"}) {
    SCOPED_TRACE(text);
    reports.errors.clear();
    TypeWeights(text);
    test::Widget<QPushButton>(form, "Button1")->click();
    EXPECT_EQ(reports.errors,
              std::vector<std::string>{
                  std::string("Weights takes off or two weights from 100 to 900, the lighter "
                              "first (200-700), not '") +
                  text + "'"});
    EXPECT_FALSE(fs::exists(Output()));
  }
  // Put right, the run is made.
  reports.errors.clear();
  TypeWeights("200-700");
  test::Widget<QPushButton>(form, "Button1")->click();
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_TRUE(fs::exists(Output()));
}

TEST_F(PresetControlsTest, TheBoxesOfferedAndTypedAreRunsOfTheirOwn) {
  // Every range the list offers is one the box takes, and the first is off.
  QComboBox* weights = Combo("Weights");
  ASSERT_GE(weights->count(), 2);
  EXPECT_EQ(weights->itemText(0), "off");
  for (int i = 0; i < weights->count(); ++i) {
    SCOPED_TRACE(weights->itemText(i).toStdString());
    Pick(weights, i);
    EXPECT_EQ(weights->currentText(), weights->itemText(i));
    const MosaicSettings s = form.ReadSettings();
    EXPECT_EQ(i == 0, s.WeightLow == 0 && s.WeightHigh == 0);
  }
  // A range typed is not added to the list.
  const int offered = weights->count();
  TypeWeights("250-650");
  QTest::keyClick(weights, Qt::Key_Return);
  EXPECT_EQ(weights->count(), offered);
  EXPECT_EQ(weights->currentText(), "250-650");
  EXPECT_EQ(form.ReadSettings().WeightLow, 250);
}

}  // namespace
}  // namespace gq
