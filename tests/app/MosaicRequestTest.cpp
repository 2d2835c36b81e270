// SPDX-License-Identifier: MIT
#include "app/MosaicRequest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "platform/Exceptions.h"
#include "sources/TextSource.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::ReadFile;
using test::RecordingProgress;
using test::TempDir;
using test::WriteFile;

const std::string kPicture = std::string(GQ_TEST_DATA) + "/bmpsuite/g/pal8.bmp";

// The request's services with a picture, feed and random generator of the
// fixture's own, and every warning kept.
class MosaicRequestTest : public ::testing::Test {
 protected:
  // Builds the services from the fixture's members on each call, so the picture, random generator,
  // progress, opener and warnings carry over from one run to the next within a test; the outcome
  // is kept in result. With no lines given, the run reads the text the request names itself.
  void Run(const MosaicRequest& request, const TextLines* text = nullptr) {
    RequestServices services{
        picture, feeds, random, text, progress, opener, [this](const std::string& w) {
          warnings.push_back(w);
        }};
    result = RunRequest(request, services);
  }
  // The file a failing request names, and its message.
  std::pair<std::string, std::string> Failure(const MosaicRequest& request) {
    // Only exceptions derived from Exception are caught; any other kind escapes to the test. The
    // pair gives the file the failure names and its message.
    try {
      Run(request);
    } catch (const Exception& e) {
      return {e.File(), e.Message()};
    }
    // When the request does not fail, a non-fatal failure is recorded and an empty pair returned,
    // so the caller's comparison fails as well.
    ADD_FAILURE() << "no failure";
    return {};
  }
  // The names are sorted so a test can compare them with an exact list and catch any file a run
  // leaves beside its document.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Every document goes into this directory, so Files sees all that a run leaves behind.
  TempDir dir;
  PictureSource picture;
  TextFeeds feeds;
  // A member so that a test can replace it with a fresh generator and replay the same draws.
  RandomGenerator random;
  RecordingProgress progress;
  RecordingOpener opener;
  std::vector<std::string> warnings;
  RequestResult result;
};

TEST_F(MosaicRequestTest, TheWindowsRunWritesInPlaceAndOpensTheDocument) {
  StringTextLines text("Hi there");
  MosaicRequest request;
  request.Document.Path = dir / "output.htm";
  request.WriteWhole = false;
  request.Open = true;
  Run(request, &text);
  const std::string doc = ReadFile(request.Document.Path);
  EXPECT_EQ(doc.rfind("<!DOCTYPE", 0), 0u);
  // ">H</div>" is the first letter of the given lines; the built-in text would not put it there.
  EXPECT_NE(doc.find(">H</div>"), std::string::npos);  // the lines given, not the built-in text
  ShellRequest open;
  open.file = request.Document.Path;
  // The document is opened with no further arguments.
  open.parameters = "";
  EXPECT_EQ(opener.requests, std::vector<ShellRequest>{open});
  // The first progress event sets the maximum and the last resets the position to 0.
  EXPECT_EQ(progress.events.front(), "max 189");  // the built-in picture
  EXPECT_EQ(progress.events.back(), "pos 0");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MosaicRequestTest, AWholeDocumentReplacesTheTargetOnlyWhenTheRunSucceeds) {
  MosaicRequest request;
  request.Document.Path = dir / "m.htm";
  request.Open = true;
  WriteFile(request.Document.Path, "keep");
  // A level count of 0 divides by zero only once the document has been begun, so this tests what a
  // failure after that point leaves.
  request.Run.Texts.Levels = "0";  // fails after the document was begun
  EXPECT_THROW(Run(request), EZeroDivide);
  EXPECT_EQ(ReadFile(request.Document.Path), "keep");
  // The target keeps its old bytes, and no partly written file is left beside it.
  EXPECT_EQ(Files(), std::vector<std::string>{"m.htm"});  // nothing left beside it
  EXPECT_TRUE(opener.requests.empty());

  // The opener's requests are not cleared, so a count of one also shows that the failed run opened
  // nothing.
  request.Run.Texts.Levels = "12";
  Run(request);
  EXPECT_EQ(ReadFile(request.Document.Path).rfind("<!DOCTYPE", 0), 0u);
  EXPECT_EQ(Files(), std::vector<std::string>{"m.htm"});
  EXPECT_EQ(opener.requests.size(), 1u);
}

TEST_F(MosaicRequestTest, TheFilesAFrontEndHoldsAreNotWrittenOverEither) {
  WriteFile(dir / "held.bmp", ReadFile(kPicture));
  WriteFile(dir / "held.txt", "Hi");
  // A hard link is the same file under another name, so this case is refused only if the check
  // compares files rather than paths.
  std::filesystem::create_hard_link(dir / "held.txt", dir / "linked.htm");
  const struct {
    const char* name;
    std::string target;
    std::string message;
  } cases[] = {
      {"picture", dir / "held.bmp", "is the picture; the document would be written over it"},
      {"text", dir / "held.txt", "is the text; the document would be written over it"},
      {"text by another name", dir / "linked.htm",
       "is the text; the document would be written over it"},
  };
  // In each case both held files are set, and the document would land on one of them or on the
  // link; each must be refused with EOverwritesInput naming the target as given.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MosaicRequest request;
    request.HeldPictureFile = dir / "held.bmp";
    request.HeldTextFile = dir / "held.txt";
    request.Document.Path = c.target;
    request.Document.Format = DocumentFormat::Html;
    try {
      Run(request);
      ADD_FAILURE() << "written";
    } catch (const EOverwritesInput& e) {
      EXPECT_EQ(e.File(), c.target);
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // After the refusals, neither held file has changed.
  EXPECT_EQ(ReadFile(dir / "held.bmp"), ReadFile(kPicture));
  EXPECT_EQ(ReadFile(dir / "held.txt"), "Hi");

  // A picture and a text of the request take the place of the held ones.
  MosaicRequest request;
  request.HeldPictureFile = dir / "held.bmp";
  request.HeldTextFile = dir / "held.txt";
  // The request's own picture replaces the held one, so held.bmp is no longer an input and may
  // become the document. The text is still held.txt, but the document does not land on it.
  request.PictureFile = kPicture;
  request.TextFile = dir / "held.txt";
  request.Document.Path = dir / "held.bmp";
  Run(request);
  EXPECT_EQ(ReadFile(dir / "held.bmp").rfind("<!DOCTYPE", 0), 0u);
}

TEST_F(MosaicRequestTest, ADescriptorOnAnInputIsRefusedAsItsNameIs) {
  WriteFile(dir / "held.txt", "Hi");
  // The descriptor is opened read-write on the text, so "/dev/fd/N" names that same file under
  // another name.
  const int fd = ::open((dir / "held.txt").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  MosaicRequest request;
  request.HeldTextFile = dir / "held.txt";
  request.Document.Path = "/dev/fd/" + std::to_string(fd);
  try {
    Run(request);
    ADD_FAILURE() << "written";
  } catch (const EOverwritesInput& e) {
    EXPECT_EQ(e.File(), request.Document.Path);
    EXPECT_EQ(e.Message(), "is the text; the document would be written over it");
  }
  ::close(fd);
  EXPECT_EQ(ReadFile(dir / "held.txt"), "Hi");
  // A descriptor other than 1 is not standard output, while each name in the loop below is.
  EXPECT_FALSE(OnStandardOutput(request.Document.Path));
  for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    EXPECT_TRUE(OnStandardOutput(name)) << name;
  }
}

// The window's run, written in place, is refused alike, in the words of
// its boxes, and nothing is written.
TEST_F(MosaicRequestTest, SettingsThatWouldWrapAreRefusedBeforeAnythingIsWritten) {
  // Each case gives the grid, the base text exactly as typed, an optional width and the expected
  // refusal. In the first pair the last column sits at 128 pitches: 16777215 × 128 = 2147483520
  // fits, but 16777216 × 128 = 2^31 does not. At width 20 there are 21 pitches: 102261126 × 21 =
  // 2147483646 fits, and one more gives 2147483667, which does not.
  const struct {
    std::string grid, base;
    std::optional<std::int32_t> width;
    std::string message;  // empty: written
  } cases[] = {
      // 127 × 64 pixels: the last column at 128 pitches.
      {"16777215", "0", std::nullopt, ""},
      {"16777216", "0", std::nullopt,
       "Mosaic Grid Size takes at most 16777215 for a picture of 127 × 64 cells, where the last "
       "cell's position stays within 2147483647 pixels, not '16777216'"},
      // Scaled to 20 × 10: 21 pitches.
      {"102261126", "0", 20, ""},
      {"102261127", "0", 20,
       "Mosaic Grid Size takes at most 102261126 for a picture of 20 × 10 cells, where the last "
       "cell's position stays within 2147483647 pixels, not '102261127'"},
      {"6", " 2147483633", 20,
       "Additional Base Font Size takes at most 2147483632 with these font sizes, where the "
       "largest stays within 2147483647 pixels, not ' 2147483633'"},
      {"6", "-2147483648", 20, ""},  // no size above 0, none wraps
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grid + " " + c.base);
    // The previous case's document is removed, so the exists check and the empty list refer to
    // this case only.
    std::filesystem::remove(dir / "output.htm");
    MosaicRequest request;
    request.PictureFile = kPicture;
    request.Width = c.width;
    request.Document.Path = dir / "output.htm";
    request.WriteWhole = false;
    request.Open = true;
    request.Run.Texts.GridSize = c.grid;
    request.Run.Texts.BaseExtra = c.base;
    // Cleared for each case, so a refusal is checked only against what this case opened.
    opener.requests.clear();
    if (c.message.empty()) {
      Run(request);
      EXPECT_TRUE(std::filesystem::exists(dir / "output.htm"));
      continue;
    }
    try {
      Run(request);
      ADD_FAILURE() << "written";
    } catch (const ESettingOutOfRange& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // Even written in place, a refused run leaves no file at all.
    EXPECT_EQ(Files(), std::vector<std::string>{});
    EXPECT_TRUE(opener.requests.empty());
  }
}

TEST_F(MosaicRequestTest, EveryFailureNamesTheFileItConcerns) {
  WriteFile(dir / "text.txt", "Hi");
  WriteFile(dir / "blank.txt", " \r\n");
  // Starts each request from a document at out.htm, which none of the failing cases may create,
  // then applies the case's change.
  const auto with = [&](auto change) {
    MosaicRequest r;
    r.Document.Path = dir / "out.htm";
    change(r);
    return r;
  };
  const std::string missing = dir / "missing.bmp";
  const struct {
    const char* name;
    MosaicRequest request;
    std::string file;
  } cases[] = {
      {"picture", with([&](MosaicRequest& r) { r.PictureFile = missing; }), missing},
      {"text", with([&](MosaicRequest& r) { r.TextFile = dir / "none.txt"; }), dir / "none.txt"},
      {"folder of the document",
       with([&](MosaicRequest& r) { r.Document.Path = dir / "no/out.htm"; }), dir / "no/out.htm"},
      {"document over the text", with([&](MosaicRequest& r) {
         r.TextFile = dir / "text.txt";
         r.Document.Path = dir / "text.txt";
       }),
       dir / "text.txt"},
      {"setting", with([&](MosaicRequest& r) { r.Run.Texts.GridSize = "x"; }), ""},
      {"text without characters", with([&](MosaicRequest& r) { r.TextFile = dir / "blank.txt"; }),
       ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Failure(c.request).first, c.file) << c.name;
  }
  // cases[3] is the document aimed at the text file.
  EXPECT_EQ(Failure(cases[3].request).second, "is the text; the document would be written over it");
  EXPECT_EQ(ReadFile(dir / "text.txt"), "Hi");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.htm"));
  EXPECT_TRUE(opener.requests.empty());
}

TEST_F(MosaicRequestTest, PictureWarningsAreToldOrStopTheRequestWhenStrict) {
  // A truncated JPEG loads with a warning rather than an error; its warning starts with the file's
  // path.
  const std::string cut = std::string(GQ_TEST_DATA) + "/jpeg/own-truncated.jpg";
  MosaicRequest request;
  request.PictureFile = cut;
  request.Document.Path = dir / "out.htm";
  Run(request);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0].rfind(cut + ": ", 0), 0u) << warnings[0];
  EXPECT_TRUE(std::filesystem::exists(request.Document.Path));

  std::filesystem::remove(request.Document.Path);
  // When strict, the same warning fails the request, names the picture and writes no document.
  request.Strict = true;
  EXPECT_EQ(Failure(request).first, cut);
  EXPECT_FALSE(std::filesystem::exists(request.Document.Path));
}

TEST_F(MosaicRequestTest, ScalingAndTheWarningOfALargeDocument) {
  MosaicRequest request;
  request.PictureFile = kPicture;
  request.Document.Path = dir / "out.htm";
  request.Run.Texts.BaseExtra = "30";  // every pixel a cell
  request.WarnOfLargeDocument = true;
  request.Width = 20;
  Run(request);
  // The run's picture is scaled to the requested width, so the large-document warning does not
  // come.
  EXPECT_EQ(picture.RunSize().width, 20);
  EXPECT_TRUE(warnings.empty());  // scaled: no warning

  // A held picture keeps its scaling unless the request sets one.
  request.PictureFile.reset();
  request.Width.reset();
  Run(request);
  EXPECT_EQ(picture.RunSize().width, 20);
}

// Joins times copies of piece; reserving first avoids regrowing the string, and zero times gives
// an empty string.
std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A text far longer than the run places is read only as far as the run
// reads it, and the document is the one the whole text gives, byte for
// byte: the whole text is held here as a front end holds its lines.
TEST_F(MosaicRequestTest, ALongTextIsReadOnlyAsFarAsTheRunReadsIt) {
  // U+1F600 in UTF-16 LE: a surrogate pair.
  const std::string emoji = std::string("\x3D\xD8\x00\xDE", 4);
  // The defaults describe a Windows-1252 grid run, 20 cells wide, with no case change or skipping,
  // whose text is expected to be cut with one warning; each case overrides only what differs.
  const struct {
    const char* name;
    std::string text;
    bool unicode = false;
    CaseMode case_mode = CaseMode::None;
    bool skip = false;
    bool join = false;
    LayoutMode layout = LayoutMode::Grid;
    bool cut = true;
    std::int32_t width = 20;
  } cases[] = {
      {"lines", Repeat("hello world\r\n", 20000)},
      {"blank lines and runs of spaces, skipped, upper case", Repeat("  a b   c \n\n\t\n", 30000),
       false, CaseMode::Upper, true},
      {"one line of UTF-8, a character cut at each look", "x" + Repeat("\xE2\x82\xAC", 100000)},
      {"Windows-1252, joined lines", Repeat("caf\xE9\n", 40000), false, CaseMode::None, false,
       true},
      {"fewer characters than cells, far apart",
       "a" + Repeat(" ", 100000) + "\n" + Repeat("\r\n", 50000) + "b", false, CaseMode::None, false,
       false, LayoutMode::Grid, false},
      {"Unicode: combining marks cut from their letters", Repeat("e\xCC\x81", 60000), true},
      {"Unicode: sigma lowered before white space",
       Repeat("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3' ", 30000), true, CaseMode::Lower},
      // The sigma is not final: a capital follows all the apostrophes, and
      // a line without white space is read whole.
      {"Unicode: sigma lowered in a line without white space",
       "\xCE\x91\xCE\xA3" + Repeat("'", 200000) + "\xCE\x92", true, CaseMode::Lower, false, false,
       LayoutMode::Grid, false},
      {"Unicode: UTF-16 with surrogate pairs, joined lines",
       std::string("\xFF\xFE"
                   "a\0b\0",
                   6) +
           Repeat(emoji + std::string("\n\0", 2), 30000),
       true, CaseMode::None, false, true},
      {"Unicode: skipped spaces, joined lines",
       Repeat("\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E\r\n", 20000), true, CaseMode::None, true,
       true},
      {"flowing lines", Repeat("the quick brown fox\n", 80000), false, CaseMode::None, false, false,
       LayoutMode::Flow},
      {"Unicode: flowing lines, skipped spaces",
       Repeat("Gr\xC3\xBC\xC3\x9F"
              "e aus K\xC3\xB6ln\n",
              100000),
       true, CaseMode::None, true, false, LayoutMode::Flow},
      // Characters that take no room fill a line only up to its most: 16
      // lines of 4096, beyond the first look at the text.
      {"Unicode: flowing characters without an advance", Repeat("\xE2\x80\x8B", 1500000), true,
       CaseMode::None, false, false, LayoutMode::Flow, true, 100},
  };
  // Copied into the directory so both runs of each case read the same picture file.
  WriteFile(dir / "picture.bmp", ReadFile(kPicture));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "text.txt", c.text);
    MosaicRequest request;
    request.PictureFile = dir / "picture.bmp";
    request.Width = c.width;
    // Every pixel a cell; the flowing lines at the initial sizes.
    if (c.layout == LayoutMode::Grid) request.Run.Texts.BaseExtra = "30";
    request.Run.Unicode = c.unicode;
    request.Run.Case = c.case_mode;
    request.Run.SkipSpaces = c.skip;
    request.Run.JoinLines = c.join;
    request.Run.Layout = c.layout;
    request.Document.Format = DocumentFormat::Html;
    request.Document.Path = dir / "read.htm";
    request.TextFile = dir / "text.txt";
    warnings.clear();
    Run(request);
    const std::string read = ReadFile(request.Document.Path);
    // A cut text gives exactly one warning and an uncut one none; any unexpected warning is shown.
    ASSERT_EQ(warnings.size(), c.cut ? 1u : 0u) << (warnings.empty() ? "" : warnings[0]);

    // The whole text is decoded as the run's code page would decode it and handed over as lines a
    // front end holds. The document the partial read wrote must equal this one byte for byte.
    const StringTextLines whole(c.unicode ? UnicodeTextFromFileBytes(c.text)
                                          : TextFromFileBytes(c.text));
    // With no text file the run takes the given lines, not a file.
    request.TextFile.reset();
    request.Document.Path = dir / "whole.htm";
    Run(request, &whole);
    EXPECT_TRUE(read == ReadFile(request.Document.Path));
    if (!c.cut) continue;

    // The warning names where the text was cut.
    const std::string& warning = warnings[0];
    const std::string head = dir / "text.txt" + ": only the first ";
    ASSERT_EQ(warning.rfind(head, 0), 0u) << warning;
    // stoll reads the digits after the head and stops at the first character that is not part of a
    // number.
    const std::int64_t kept = std::stoll(warning.substr(head.size()));
    // More than the 20 × 10 cells were kept, yet less than half the bytes of the whole text, so
    // the cut saved real reading.
    EXPECT_GT(kept, 20 * 10);
    EXPECT_LT(kept, static_cast<std::int64_t>(whole.Text().size()) / 2);
    const PixelSize size = picture.RunSize();
    // The warning's wording depends on the layout: the grid names its cell count, while the
    // flowing page names its line limit.
    const std::string takes = c.layout == LayoutMode::Grid
                                  ? "the " + std::to_string(size.width) + " x " +
                                        std::to_string(size.height) + " cells of the grid take"
                                  : "the lines of the flowing page take (at most ";
    EXPECT_NE(warning.find(" characters of the text are read, more than " + takes),
              std::string::npos)
        << warning;
    EXPECT_TRUE(warning.ends_with("; the rest is left out")) << warning;
  }
}

// Each format is run with default settings; the size check only shows that something substantial
// was written.
TEST_F(MosaicRequestTest, DocumentsOfEveryFormatAreWrittenWhole) {
  for (const DocumentFormat format :
       {DocumentFormat::Html, DocumentFormat::Svg, DocumentFormat::Pdf, DocumentFormat::Png}) {
    MosaicRequest request;
    request.Document.Format = format;
    request.Document.Path = dir / (std::string("out.") + FormatName(format));
    Run(request);
    EXPECT_GT(std::filesystem::file_size(request.Document.Path), 100u) << FormatName(format);
  }
  // Four documents and nothing else, so no format leaves a temporary file.
  EXPECT_EQ(Files().size(), 4u);
}

TEST_F(MosaicRequestTest, TheLikenessIsMeasuredOnTheSameCellsWhenAsked) {
  MosaicRequest request;
  // An extra random amount makes the document depend on the draws, so equal documents show equal
  // draws.
  request.Run.Texts.RandomExtra = "4";
  request.Document.Path = dir / "plain.htm";
  Run(request);
  EXPECT_FALSE(result.likeness);
  const std::string plain = ReadFile(request.Document.Path);

  request.Likeness = true;
  request.Document.Path = dir / "measured.htm";
  // A fresh generator replays the first run's draws, so any difference in the document would come
  // from measuring the likeness.
  random = RandomGenerator();  // draws as the first run did
  Run(request);
  ASSERT_TRUE(result.likeness);
  // One run: the same random draws into the document.
  EXPECT_EQ(ReadFile(request.Document.Path), plain);
  const LikenessFigures f = *result.likeness;
  EXPECT_GT(f.correlation, 0.8);
  EXPECT_GT(f.ssim, 0.2);
  EXPECT_LE(f.ssim, 1.0);
  EXPECT_LT(f.ink_min, 0.6);
  EXPECT_LE(f.ink_max, 1.0);
  EXPECT_TRUE(warnings.empty());  // the font warning, if any, comes once

  // The picture is compared as the run read it, before it is inverted.
  request.Run.Invert = true;
  Run(request);
  ASSERT_TRUE(result.likeness);
  EXPECT_LT(result.likeness->correlation, -0.5);
}

TEST_F(MosaicRequestTest, TheToneThatMatchesTheInkRunsWithTheMeterOfTheText) {
  for (const bool unicode : {false, true}) {
    MosaicRequest request;
    request.Run.Tone.Mode = ToneMode::Auto;
    request.Run.Unicode = unicode;
    request.Document.Path = dir / "auto.htm";
    Run(request);
    EXPECT_TRUE(std::filesystem::exists(request.Document.Path));
    // What the meter needs fails as the run would.
    request.Run.Texts.GridSize = "x";
    // A copy without the ink meter shows how the run itself fails on the bad grid size; the
    // metered request must fail with the same file and message.
    MosaicRequest classic = request;
    classic.Run.Tone.Mode = ToneMode::None;
    const auto failure = Failure(classic);
    EXPECT_EQ(failure.second, "'x' ist kein g\xC3\xBCltiger Integerwert");
    EXPECT_EQ(Failure(request), failure);
    request.Run.Texts.GridSize = "6";
    // Only spaces and a line break: there are no characters to place, so the run raises
    // EEmptyText.
    StringTextLines blank("  \r\n ");
    EXPECT_THROW(Run(request, &blank), EEmptyText);
  }
}

}  // namespace
}  // namespace gq
