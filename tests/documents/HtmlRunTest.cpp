// SPDX-License-Identifier: MIT
// Runs of small pictures into the HTML document, the document checked byte
// for byte.
#include <gtest/gtest.h>

#include "documents/HtmlDocument.h"
#include "engine/GenerateMosaic.h"
#include "engine/SizeRule.h"
#include "engine/TextLines.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::DocumentLines;
using test::OpenDescriptors;
using test::ReadFile;
using test::RecordingProgress;
using test::RowsPicture;
using test::TempDir;

// The expected line of a classic cell without its CRLF; std::to_string writes a sign only for
// negative numbers.
std::string Cell(int size, long long left, long long top, const std::string& glyph) {
  return "<div style=\"font-size:" + std::to_string(size) +
         "px;position:absolute;left: " + std::to_string(left) + "px; top: " + std::to_string(top) +
         "px;\">" + glyph + "</div>";
}
std::string Cell(int size, long long left, long long top, char c) {
  return Cell(size, left, top, std::string(1, c));
}

// The 3 x 2 picture of most runs here; its white pixel gives no cell.
RowsPicture Example() { return RowsPicture({{0, 128, 255}, {64, 200, 32}}); }

// The fields live for the whole test, so a second Run draws from the same RandomGenerator and
// reports to the same RecordingProgress.
class HtmlRunTest : public ::testing::Test {
 protected:
  // Runs with the state of this fixture into the HTML document at
  // output.htm; returns the document.
  std::string Run(GrayPicture& picture, const std::string& text = "Hi there") {
    // Run always sets output.htm, so it writes to a folder that can be written even after a test
    // has set a path that fails.
    document.Path = dir / "output.htm";
    RunAt(picture, text);
    return ReadFile(document.Path);
  }
  // Runs into the HTML document at document.Path.
  void RunAt(GrayPicture& picture, const std::string& text) {
    StringTextLines lines(text);
    // A new HtmlDocument per call, so each run writes a whole document of its own.
    HtmlDocument html(document.Path, document);
    GenerateMosaic(settings, {picture, lines}, {feeds, random, progress}, html);
  }

  TempDir dir;
  MosaicSettings settings;
  DocumentDescription document;
  TextFeeds feeds;
  RandomGenerator random;
  RecordingProgress progress;
};

// The white pixel (0, 2) gives no cell, so the five other pixels take the first five characters of
// the text in order: H, i, space, t, h. The darkest pixel (0) gets the largest size, 15.
TEST_F(HtmlRunTest, ThreeByTwoPictureDocumentByteForByte) {
  RowsPicture pic = Example();
  std::string doc = Run(pic);
  const std::string expected =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
      "\"http://www.w3.org/TR/html4/loose.dtd\"><html><head><title>Glyphquilt Generator 1.00 - "
      "Output \r\n"
      " (Different Font Sizes: 12; Minimum: 3; Maximum: 15; Base: 0; Random: 0; Grid: 6; Font: "
      "Verdana)</title></head><body style=\"font-family:'Verdana',Verdana,sans-serif\">\r\n" +
      Cell(15, 4, 4, 'H') + "\r\n" + Cell(9, 14, 8, 'i') + "\r\n" + Cell(12, 6, 12, ' ') + "\r\n" +
      Cell(6, 15, 15, 't') + "\r\n" + Cell(13, 18, 12, 'h') + "\r\n</body></html>\r\n";
  EXPECT_EQ(doc, expected);
  // 726 bytes in all, of which the first header line is 156.
  EXPECT_EQ(doc.size(), 726u);
  EXPECT_EQ(HeaderLine1().size(), 156u);
  // "max 2" for the two rows, one "pos" per row, then a last "pos 0" when the run has ended.
  EXPECT_EQ(progress.events, (std::vector<std::string>{"max 2", "pos 0", "pos 1", "pos 0"}));
}

// The line of a cell of its own colour, 0xRRGGBB.
std::string ColourCell(int size, long long left, long long top, char c, const char* colour) {
  std::string line = Cell(size, left, top, c);
  // The colour goes in before "position", the place the writer gives it after the size.
  return line.insert(line.find("position"), std::string("color:#") + colour + ";");
}

TEST_F(HtmlRunTest, ColoursComeFromThePixelsAndLeaveTheCellsAsTheyWere) {
  settings.Texts.RandomExtra = "10";
  test::ColourRowsPicture pic({{0, 128, 255}, {64, 200, 32}},
                              {{0x000000, 0x1A2B3C, 0xFFFFFF}, {0xFF0000, 0x00FF7F, 0x0A0B0C}});
  // Colour is off here, so this run is the baseline the coloured one is checked against.
  const std::string classic = Run(pic);
  EXPECT_EQ(pic.colour_rows_asked, 0);  // a run without colours leaves them alone

  settings.Colour = true;
  // A fresh generator, so the coloured run draws the same random sizes as the run before.
  random = RandomGenerator();
  // Two header lines, five cells and the closing line: 8.
  const std::vector<std::string> lines = DocumentLines(Run(pic));
  // Two asks, one for each row of the picture.
  EXPECT_EQ(pic.colour_rows_asked, 2);
  ASSERT_EQ(lines.size(), 8u);
  // The sizes and random draws of the first run of RandomSizesContinueAcrossRuns.
  EXPECT_EQ(lines[2], ColourCell(15, 4, 4, 'H', "000000"));
  EXPECT_EQ(lines[3], ColourCell(9, 14, 8, 'i', "1a2b3c"));
  // The space takes the colour of the pixel at row 1, column 0, ff0000: colours follow the cells,
  // and the white pixel with no cell gives none.
  EXPECT_EQ(lines[4], ColourCell(20, 6, 12, ' ', "ff0000"));
  EXPECT_EQ(lines[5], ColourCell(8, 15, 15, 't', "00ff7f"));
  EXPECT_EQ(lines[6], ColourCell(15, 18, 12, 'h', "0a0b0c"));
  // Nothing else differs from the run without colours.
  std::string uncoloured;
  for (const std::string& line : lines) {
    std::string l = line;
    const std::size_t at = l.find("color:#");
    // 14 characters: "color:#", six hex digits and the ";".
    if (at != std::string::npos) l.erase(at, 14);
    uncoloured += l + "\r\n";
  }
  EXPECT_TRUE(uncoloured == classic);
}

TEST_F(HtmlRunTest, APictureWithoutColoursIsColouredByItsGrayValues) {
  settings.Colour = true;
  RowsPicture pic = Example();
  const std::vector<std::string> lines = DocumentLines(Run(pic));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], ColourCell(15, 4, 4, 'H', "000000"));
  // Each channel is the gray value: 128 gives 808080.
  EXPECT_EQ(lines[3], ColourCell(9, 14, 8, 'i', "808080"));
  EXPECT_EQ(lines[4], ColourCell(12, 6, 12, ' ', "404040"));
  EXPECT_EQ(lines[5], ColourCell(6, 15, 15, 't', "c8c8c8"));
  EXPECT_EQ(lines[6], ColourCell(13, 18, 12, 'h', "202020"));
}

TEST_F(HtmlRunTest, RandomSizesContinueAcrossRuns) {
  RowsPicture pic = Example();
  settings.Texts.RandomExtra = "10";
  std::vector<std::string> first = DocumentLines(Run(pic));
  std::vector<std::string> second = DocumentLines(Run(pic));
  // The random extra is added on top of the classic sizes 15, 9, 12, 6 and 13, e.g. 20 for the
  // space against 12. The positions stay those of the classic run even where the size grows.
  const int sizes1[] = {15, 9, 20, 8, 15};
  const int sizes2[] = {21, 12, 13, 9, 17};
  const int left[] = {4, 14, 6, 15, 18}, top[] = {4, 8, 12, 15, 12};
  const char chars[] = "Hi th";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(first[2 + i], Cell(sizes1[i], left[i], top[i], chars[i]));
    EXPECT_EQ(second[2 + i], Cell(sizes2[i], left[i], top[i], chars[i]));
  }
}

TEST_F(HtmlRunTest, AfterARunWithoutRandomTheSequenceHasMoved) {
  RowsPicture pic = Example();
  // This run still takes five draws, so the next run gets the sizes of the second run of
  // RandomSizesContinueAcrossRuns: 21 for H and 17 for h.
  Run(pic);  // five cells draw with range 0
  settings.Texts.RandomExtra = "10";
  std::vector<std::string> lines = DocumentLines(Run(pic));
  EXPECT_EQ(lines[2], Cell(21, 4, 4, 'H'));
  EXPECT_EQ(lines[6], Cell(17, 18, 12, 'h'));
}

TEST_F(HtmlRunTest, SettingsAreEchoedAsTyped) {
  // A single white pixel gives no cell, so the document is the two header lines and the closing
  // line.
  RowsPicture pic(std::vector<std::vector<std::uint8_t>>{{255}});
  settings.Texts.Levels = " 12";
  settings.Texts.GridSize = "$6";
  settings.Texts.BaseExtra = "+0";
  document.FontName = "Courier New";
  std::vector<std::string> lines = DocumentLines(Run(pic));
  ASSERT_EQ(lines.size(), 3u);
  // The texts come back as typed: the space before 12 stays and "$6" is echoed, not its number.
  EXPECT_EQ(lines[1],
            " (Different Font Sizes:  12; Minimum: 3; Maximum: 15; Base: +0; Random: 0; Grid: $6; "
            "Font: Courier New)</title></head><body style=\"font-family:'Courier "
            "New',Verdana,sans-serif\">");
  EXPECT_EQ(lines[2], "</body></html>");
}

TEST_F(HtmlRunTest, PageAndLetterColoursEndTheBodysStyle) {
  RowsPicture pic(std::vector<std::vector<std::uint8_t>>{{255}});
  // The head up to the open end of the body's style. Background comes before colour, and each is
  // added only when set.
  const std::string head =
      " (Different Font Sizes: 12; Minimum: 3; Maximum: 15; Base: 0; "
      "Random: 0; Grid: 6; Font: Verdana)</title></head><body "
      "style=\"font-family:'Verdana',Verdana,sans-serif";
  const struct {
    std::optional<RgbValue> background, foreground;
    const char* end;
  } cases[] = {
      {std::nullopt, std::nullopt, "\">"},
      {0x000000, std::nullopt, ";background:#000000\">"},
      {std::nullopt, 0xFFFFFF, ";color:#ffffff\">"},
      {0x0A0B0C, 0xA1B2C3, ";background:#0a0b0c;color:#a1b2c3\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    document.Background = c.background;
    document.Foreground = c.foreground;
    const std::vector<std::string> lines = DocumentLines(Run(pic));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], HeaderLine1());
    EXPECT_EQ(lines[1], head + c.end);
  }
}

TEST_F(HtmlRunTest, InvertedSizesAreThoseOfTheOppositeGray) {
  // A base size that makes every gray value a cell, and all 256 of them.
  settings.Texts.BaseExtra = "1";
  settings.Invert = true;
  std::vector<std::vector<std::uint8_t>> rows(16, std::vector<std::uint8_t>(16));
  // A 16 x 16 picture holds every gray value once: value v sits at row v / 16, column v % 16.
  for (int v = 0; v < 256; ++v) rows[v / 16][v % 16] = static_cast<std::uint8_t>(v);
  RowsPicture pic(rows);
  const std::vector<std::string> lines = DocumentLines(Run(pic, "x"));
  ASSERT_EQ(lines.size(), 3u + 256u);
  for (int v = 0; v < 256; ++v) {
    // The arguments are levels 12, minimum 3, maximum 15 and base 1 of these settings; the size is
    // that of the opposite gray, 255 - v.
    const CellSize size = ComputeCellSize(255 - v, 12, 3, 15, 1);
    ASSERT_TRUE(size.emits);
    EXPECT_EQ(lines[2 + v],
              Cell(size.size, 12 + 6 * (v % 16) - size.half, 12 + 6 * (v / 16) - size.half, 'x'))
        << v;
  }
}

TEST_F(HtmlRunTest, FontNameCannotBreakOutOfTheMarkup) {
  RowsPicture pic(std::vector<std::vector<std::uint8_t>>{{255}});
  document.FontName = "A<b>&\"c'\\";
  std::vector<std::string> lines = DocumentLines(Run(pic));
  // In the title < > & and " become references.
  EXPECT_NE(lines[1].find("Font: A&lt;b&gt;&amp;&quot;c'\\)</title>"), std::string::npos);
  EXPECT_NE(lines[1].find("font-family:'A&lt;b&gt;&amp;&quot;c\\'\\\\',Verdana"),
            std::string::npos);
}

TEST_F(HtmlRunTest, CellCharactersAreWrittenUnescaped) {
  RowsPicture pic({{0, 0}});
  std::vector<std::string> lines = DocumentLines(Run(pic, "<&"));
  // Classic cells take the text's characters raw, unlike the Unicode run, which writes &amp; and
  // &lt;.
  EXPECT_EQ(lines[2], Cell(15, 4, 4, '<'));
  EXPECT_EQ(lines[3], Cell(15, 10, 4, '&'));
}

TEST_F(HtmlRunTest, NegativePositionsInTheFirstRowAndColumn) {
  // Grid 1, Levels 1, sizes set by the base: 6 gives -1, 5 gives 0.
  settings.Texts.GridSize = "1";
  settings.Texts.Levels = "1";
  settings.Texts.MinSize = "0";
  settings.Texts.MaxSize = "0";
  settings.Texts.BaseExtra = "6";
  RowsPicture pic(std::vector<std::vector<std::uint8_t>>{{0}});
  EXPECT_EQ(DocumentLines(Run(pic))[2], Cell(6, -1, -1, 'H'));
  settings.Texts.BaseExtra = "5";
  EXPECT_EQ(DocumentLines(Run(pic))[2], Cell(5, 0, 0, 'H'));
}

TEST_F(HtmlRunTest, EmptyPictureWritesHeaderAndFooterOnly) {
  RowsPicture pic({});
  // An empty picture still writes both header lines and the closing line.
  EXPECT_EQ(DocumentLines(Run(pic)).size(), 3u);
}

struct FailureCase {
  const char* name;
  SettingTexts texts;
  const char* message;
};

// A default SettingTexts with the one field set through the pointer to member.
SettingTexts With(std::string SettingTexts::*field, std::string value) {
  SettingTexts t;
  t.*field = std::move(value);
  return t;
}

TEST_F(HtmlRunTest, BadSettingsStopBeforeTheFileIsTouched) {
  SettingTexts both = With(&SettingTexts::MinSize, "y1");
  both.GridSize = "6 ";
  // "min first" has both MinSize and GridSize wrong, and the message names MinSize, so that
  // setting is checked before the grid.
  const FailureCase cases[] = {
      {"min first", both, "'y1' ist kein gültiger Integerwert"},
      {"grid", With(&SettingTexts::GridSize, "6 "), "'6 ' ist kein gültiger Integerwert"},
      {"empty base", With(&SettingTexts::BaseExtra, ""), "'' ist kein gültiger Integerwert"},
      {"levels", With(&SettingTexts::Levels, "1e3"), "'1e3' ist kein gültiger Integerwert"},
      {"beyond ASCII", With(&SettingTexts::MaxSize, "\xC3\xBC"),
       "'ü' ist kein gültiger Integerwert"},
  };
  RowsPicture pic = Example();
  document.Path = dir / "output.htm";
  // The file's old contents show that a failed check neither opens nor truncates it.
  test::WriteFile(document.Path, "keep");
  for (const auto& c : cases) {
    settings.Texts = c.texts;
    try {
      RunAt(pic, "Hi");
      ADD_FAILURE() << c.name;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
    EXPECT_EQ(ReadFile(document.Path), "keep") << c.name;
  }
  // No run got far enough to set up the progress bar.
  EXPECT_TRUE(progress.events.empty());
}

TEST_F(HtmlRunTest, LevelsZeroFailsAfterTheHeaderLines) {
  RowsPicture pic = Example();
  const std::pair<const char*, const char*> cases[] = {{"15", "Gleitkommadivision durch Null"},
                                                       {"3", "Ungültige Gleitkommaoperation"}};
  settings.Texts.Levels = "0";
  // Levels 0 fails in the arithmetic, with a message that depends on MaxSize.
  for (auto [max, message] : cases) {
    settings.Texts.MaxSize = max;
    try {
      Run(pic);
      ADD_FAILURE() << max;
    } catch (const EMathError& e) {
      EXPECT_EQ(e.Message(), message);
    }
    std::vector<std::string> lines = DocumentLines(ReadFile(document.Path));
    // Only the two header lines were written before the error.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], HeaderLine1());
  }
  // The progress bar keeps its place; nothing resets it to 0.
  EXPECT_EQ(progress.events.back(), "pos 0");
  // Two cases, each with "max 2" and "pos 0".
  EXPECT_EQ(progress.events.size(), 4u);
}

TEST_F(HtmlRunTest, OutputErrorsAreReportedAndTheNextRunSucceeds) {
  RowsPicture pic = Example();
  std::filesystem::create_directory(dir.path() / "taken");
  std::filesystem::create_directory(dir.path() / "taken" / "output.htm");
  test::LockedDir locked(dir.path() / "locked");
  std::vector<std::pair<std::string, std::string>> cases = {
      {dir / "missing/output.htm", "Datei nicht gefunden"},
      {dir / "taken/output.htm", "Dateizugriff verweigert"},
      {"/dev/full", "E/A-Fehler 112"},
  };
  // The locked folder is tried only where LockedDir could really take away access.
  if (locked.Locked()) cases.push_back({dir / "locked/output.htm", "Dateizugriff verweigert"});
  const int before = OpenDescriptors();
  for (const auto& [path, message] : cases) {
    document.Path = path;
    try {
      RunAt(pic, "Hi there");
      ADD_FAILURE() << path;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), message) << path;
    }
    // A failed open or write leaves no file descriptor open.
    EXPECT_EQ(OpenDescriptors(), before) << path;
    // The next run, into a folder that can be written, works.
    EXPECT_EQ(Run(pic).size(), 726u);
  }
}

TEST_F(HtmlRunTest, EmptyTextStopsBeforeTheDocument) {
  RowsPicture pic = Example();
  document.Path = dir / "output.htm";
  try {
    // Space, CR, LF and tab only: no characters, so the run stops before the file is made.
    RunAt(pic, " \r\n\t");
    ADD_FAILURE();
  } catch (const EEmptyText& e) {
    EXPECT_EQ(e.Message(), "Der Text enthält keine Zeichen");
  }
  EXPECT_FALSE(std::filesystem::exists(document.Path));
}

TEST_F(HtmlRunTest, UnicodeDocumentByteForByte) {
  RowsPicture pic = Example();
  // Unicode mode adds the charset meta to the head and fills each cell with a whole cluster rather
  // than a byte.
  settings.Unicode = true;
  document.FontName = "Cr\xC3\xA8me";
  // A combining accent and an emoji with its skin tone each fill one cell;
  // & < > are character references.
  const std::string doc = Run(pic,
                              " \xCE\xB1"
                              "e\xCC\x81&\r\n\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD<\xC2\xA0");
  const std::string expected =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
      "\"http://www.w3.org/TR/html4/loose.dtd\"><html><head><meta http-equiv=\"Content-Type\" "
      "content=\"text/html; charset=utf-8\"><title>Glyphquilt Generator 1.00 - Output \r\n"
      " (Different Font Sizes: 12; Minimum: 3; Maximum: 15; Base: 0; Random: 0; Grid: 6; Font: "
      "Cr\xC3\xA8me)</title></head><body style=\"font-family:'Cr\xC3\xA8me',Verdana,sans-serif\">"
      "\r\n" +
      Cell(15, 4, 4, "\xCE\xB1") + "\r\n" + Cell(9, 14, 8, "e\xCC\x81") + "\r\n" +
      Cell(12, 6, 12, "&amp;") + "\r\n" + Cell(6, 15, 15, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") +
      "\r\n" + Cell(13, 18, 12, "&lt;") + "\r\n</body></html>\r\n";
  EXPECT_EQ(doc, expected);
  EXPECT_EQ(DocumentLines(doc)[0], HeaderLine1(true));

  // A text of white space only in Unicode's terms has no characters.
  EXPECT_THROW(RunAt(pic, "\xC2\xA0\r\n\xE3\x80\x80"), EEmptyText);
  // The next classic run is the classic document again.
  settings = MosaicSettings{};
  document = DocumentDescription{};
  EXPECT_EQ(DocumentLines(Run(pic))[2], Cell(15, 4, 4, 'H'));
}

}  // namespace
}  // namespace gq
