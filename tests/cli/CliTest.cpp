// SPDX-License-Identifier: MIT
// Runs the real glyphquilt-cli, started without a shell, and checks its
// documents, messages and exit codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/BitmapFixtures.h"
#include "support/CostlyPictures.h"
#include "support/TestSupport.h"

namespace {

using gq::test::DocumentLines;
using gq::test::ReadFile;
using gq::test::TempDir;
using gq::test::WriteFile;

using gq::test::HaveCommand;
using gq::test::RunProgram;

using Args = std::vector<std::string>;

struct Result {
  int status;
  std::string err;
  std::string out;  // standard output, unless it went to a file
};

// Where the tool's standard streams go, files named in its folder:
// standard input from stdin_file, else /dev/null; standard output into
// stdout_file, else through a pipe into Result::out.
struct CliStreams {
  std::string stdin_file = {};
  std::string stdout_file = {};
};

// Runs the tool in dir with the arguments; standard error is captured.
Result RunCli(const TempDir& dir, const Args& args, const CliStreams& streams = {}) {
  Args argv{GQ_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  const gq::test::ProgramResult r =
      RunProgram(argv, {dir.path(), streams.stdin_file, streams.stdout_file});
  return {r.status, r.err, r.out};
}

// The arguments followed by more.
Args With(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The arguments as a command line shows them, for the failure messages.
std::string Shown(const Args& args) {
  std::string shown;
  for (const std::string& a : args) {
    if (!shown.empty()) shown += ' ';
    shown += a.empty() || a.find(' ') != std::string::npos ? "'" + a + "'" : a;
  }
  return shown;
}

TEST(Cli, DefaultsWriteTheBuiltInMosaicAndSayWhere) {
  TempDir dir;
  Result r = RunCli(dir, {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "glyphquilt-cli: wrote " + (dir / "output.htm") + "\n");
  auto lines = DocumentLines(ReadFile(dir / "output.htm"));
  ASSERT_EQ(lines.size(), 11331u);  // two header lines, 11,328 cells, the closing line
  EXPECT_NE(lines[1].find("(Different Font Sizes: 12; Minimum: 3; Maximum: 15;"),
            std::string::npos);
}

TEST(Cli, OptionsReachTheDocument) {
  TempDir dir;
  WriteFile(dir / "t.txt", "x y\n");
  Result r = RunCli(dir, {"-q", "--levels= 8", "--min-size", "2", "--max-size=0x10", "--base-extra",
                          "", "--text", "t.txt", "--font", "Cr\xC3\xA8me", "--case", "upper",
                          "--skip-spaces", "-o", "doc.htm"});
  // An empty box is not an integer.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "glyphquilt-cli: --base-extra: '' ist kein gültiger Integerwert.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "doc.htm"));

  r = RunCli(dir, {"-q", "--levels= 8", "--min-size", "2", "--max-size=0x10", "--base-extra", "0",
                   "--text", "t.txt", "--font", "Cr\xC3\xA8me", "--case", "upper", "--skip-spaces",
                   "-o", "doc.htm"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto lines = DocumentLines(ReadFile(dir / "doc.htm"));
  EXPECT_EQ(lines[1],
            " (Different Font Sizes:  8; Minimum: 2; Maximum: 0x10; Base: 0; Random: 0; Grid: 6; "
            "Font: Cr\xE8me)</title></head><body style=\"font-family:'Cr\xE8me',Verdana,sans-"
            "serif\">");
  // Upper case, spaces skipped: X, Y, X, ...
  EXPECT_EQ(lines[2].substr(lines[2].size() - 7), "X</div>");
  EXPECT_EQ(lines[3].substr(lines[3].size() - 7), "Y</div>");

  // Light on dark: the colours end the body's style, the light pixels give
  // the cells.
  r = RunCli(dir,
             {"-q", "--invert", "--background", "#000", "--foreground", "White", "-o", "dark.htm"});
  ASSERT_EQ(r.status, 0) << r.err;
  lines = DocumentLines(ReadFile(dir / "dark.htm"));
  EXPECT_EQ(lines[1].substr(lines[1].size() - 54),
            ",Verdana,sans-serif;background:#000000;color:#ffffff\">");
  EXPECT_NE(lines.size(), 3u + 11328u);
}

// The characters of the cells of an HTML document, in order.
std::string Glyphs(const std::string& document) {
  std::string glyphs;
  for (const std::string& g : gq::test::CellGlyphs(document)) glyphs += g;
  return glyphs;
}

TEST(Cli, JoinedLinesKeepTheirWords) {
  TempDir dir;
  // Twelve black pixels: twelve cells.
  const auto bmp = gq::test::BmpFile(
      gq::test::Indexed8Fields(std::vector<std::vector<std::uint8_t>>(2, {0, 0, 0, 0, 0, 0})));
  WriteFile(dir / "black.bmp", std::string(bmp.begin(), bmp.end()));
  const struct {
    const char* text;
    Args options;
    const char* glyphs;
  } cases[] = {
      {"ten\neleven\n", {"--join-lines"}, "ten eleven t"},
      {"one \n\n  two\r\n", {"--join-lines"}, "one two one "},
      {"ab", {"--join-lines"}, "ab ab ab ab "},
      {"ten\neleven", {"--join-lines", "--skip-spaces"}, "teneleventen"},
      {"ten\neleven", {}, "teneleventen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + Shown(c.options));
    WriteFile(dir / "t.txt", c.text);
    const Result r = RunCli(dir, With({"-q", "black.bmp", "-t", "t.txt"}, c.options));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Glyphs(ReadFile(dir / "output.htm")), c.glyphs);
  }
}

TEST(Cli, FailuresAndUsage) {
  TempDir dir;
  const struct {
    Args args;
    int status;
    std::string err;
  } cases[] = {
      {{"--bogus"},
       2,
       "glyphquilt-cli: unknown option '--bogus'\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--levels"},
       2,
       "glyphquilt-cli: option '--levels' needs a value\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--case", "title"},
       2,
       "glyphquilt-cli: --case takes none, upper or lower, not 'title'\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"a.bmp", "b.bmp"},
       2,
       "glyphquilt-cli: several pictures need -o with a folder (DIR/) or a name holding {name}, "
       "one document for each picture\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--width", "0"},
       2,
       "glyphquilt-cli: --width takes a number of pixels from 1 to 65535, not '0'\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--height=70000"},
       2,
       "glyphquilt-cli: --height takes a number of pixels from 1 to 65535, not '70000'\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--width", "12x"},
       2,
       "glyphquilt-cli: --width takes a number of pixels from 1 to 65535, not '12x'\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--color=yes"},
       2,
       "glyphquilt-cli: option '--color' takes no value\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--background", "orange"},
       2,
       "glyphquilt-cli: --background takes #rgb, #rrggbb or a basic colour name (black, white, "
       "gray, red, navy, ...), not 'orange'\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--foreground=#12345"},
       2,
       "glyphquilt-cli: --foreground takes #rgb, #rrggbb or a basic colour name (black, white, "
       "gray, red, navy, ...), not '#12345'\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--foreground"},
       2,
       "glyphquilt-cli: option '--foreground' needs a value\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--preset", "portrait"},
       2,
       "glyphquilt-cli: --preset takes classic, photo or text, not 'portrait'\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"--invert=1"},
       2,
       "glyphquilt-cli: option '--invert' takes no value\n"
       "Try 'glyphquilt-cli --help' for more information.\n"},
      {{"pic.pcx"}, 1, "glyphquilt-cli: pic.pcx: Unbekannte Bilddateierweiterung (.pcx)\n"},
      {{"-t", "missing.txt"},
       1,
       "glyphquilt-cli: missing.txt: Fehler beim Laden der Datei! (Das System kann die angegebene "
       "Datei nicht finden)\n"},
      {{"--levels", "0"}, 1, "glyphquilt-cli: Gleitkommadivision durch Null.\n"},
      {{"-o", "nodir/out.htm"}, 1, "glyphquilt-cli: nodir/out.htm: Datei nicht gefunden.\n"},
  };
  for (const auto& c : cases) {
    Result r = RunCli(dir, c.args);
    EXPECT_EQ(r.status, c.status) << Shown(c.args);
    EXPECT_EQ(r.err, c.err) << Shown(c.args);
  }
  EXPECT_EQ(RunCli(dir, {"--help"}).status, 0);
  EXPECT_EQ(RunCli(dir, {"--version"}).status, 0);
}

TEST(Cli, ToneOptionsRefuseWhatTheyCannotTake) {
  TempDir dir;
  const std::string try_help = "Try 'glyphquilt-cli --help' for more information.\n";
  const std::pair<Args, std::string> usage[] = {
      {{"--tone", "high"}, "--tone takes none, auto or equalize, not 'high'"},
      {{"--tone=Auto"}, "--tone takes none, auto or equalize, not 'Auto'"},
      {{"--tone"}, "option '--tone' needs a value"},
      {{"--brightness", "101"}, "--brightness takes a whole number from -100 to 100, not '101'"},
      {{"--brightness=-101"}, "--brightness takes a whole number from -100 to 100, not '-101'"},
      {{"--brightness", "+5"}, "--brightness takes a whole number from -100 to 100, not '+5'"},
      {{"--brightness", "-"}, "--brightness takes a whole number from -100 to 100, not '-'"},
      {{"--contrast", "1.5"}, "--contrast takes a whole number from -100 to 100, not '1.5'"},
      {{"--contrast", "--5"}, "--contrast takes a whole number from -100 to 100, not '--5'"},
      {{"--contrast", "99999999999"},
       "--contrast takes a whole number from -100 to 100, not '99999999999'"},
      {{"--gamma", "0.09"}, "--gamma takes a decimal number from 0.1 to 10, not '0.09'"},
      {{"--gamma", "10.01"}, "--gamma takes a decimal number from 0.1 to 10, not '10.01'"},
      {{"--gamma", "-1"}, "--gamma takes a decimal number from 0.1 to 10, not '-1'"},
      {{"--gamma", "1e0"}, "--gamma takes a decimal number from 0.1 to 10, not '1e0'"},
      {{"--gamma", ".5"}, "--gamma takes a decimal number from 0.1 to 10, not '.5'"},
      {{"--gamma", "2."}, "--gamma takes a decimal number from 0.1 to 10, not '2.'"},
      {{"--gamma", "1,5"}, "--gamma takes a decimal number from 0.1 to 10, not '1,5'"},
      {{"--threshold", "256"}, "--threshold takes a whole number from 0 to 255, not '256'"},
      {{"--threshold", "-1"}, "--threshold takes a whole number from 0 to 255, not '-1'"},
      {{"--threshold="}, "--threshold takes a whole number from 0 to 255, not ''"},
  };
  for (const auto& [args, message] : usage) {
    Result r = RunCli(dir, args);
    EXPECT_EQ(r.status, 2) << Shown(args);
    EXPECT_EQ(r.err, "glyphquilt-cli: " + message + "\n" + try_help) << Shown(args);
  }
  // Their limits are taken.
  for (const Args& args :
       {Args{"--brightness", "-100"}, Args{"--contrast=100"}, Args{"--gamma", "0.1"},
        Args{"--gamma", "10"}, Args{"--gamma", "2.50"}, Args{"--threshold", "0"},
        Args{"--threshold", "255"}, Args{"--tone", "equalize"}}) {
    EXPECT_EQ(RunCli(dir, With({"-q", "-o", "t.htm"}, args)).status, 0) << Shown(args);
  }
}

TEST(Cli, WeightsAndFittedInksRefuseWhatTheyCannotTake) {
  TempDir dir;
  const std::string try_help = "Try 'glyphquilt-cli --help' for more information.\n";
  const std::string takes = "--weights takes two CSS weights from 100 to 900, the lighter first";
  const std::pair<Args, std::string> usage[] = {
      {{"--weights", "700-200"}, takes + " (200-700), not '700-200'"},
      {{"--weights", "50-700"}, takes + " (200-700), not '50-700'"},
      {{"--weights", "200-901"}, takes + " (200-700), not '200-901'"},
      {{"--weights", "400"}, takes + " (200-700), not '400'"},
      {{"--weights", "200-"}, takes + " (200-700), not '200-'"},
      {{"--weights", "bold"}, takes + " (200-700), not 'bold'"},
      {{"--weights"}, "option '--weights' needs a value"},
      {{"--fit-ink=yes"}, "option '--fit-ink' takes no value"},
  };
  for (const auto& [args, message] : usage) {
    Result r = RunCli(dir, args);
    EXPECT_EQ(r.status, 2) << Shown(args);
    EXPECT_EQ(r.err, "glyphquilt-cli: " + message + "\n" + try_help) << Shown(args);
  }
  // One weight for both ends, and the whole range, are taken; the HTML
  // carries weights only with --weights.
  for (const Args& args : {Args{"--weights", "400-400"}, Args{"--weights=100-900"}}) {
    ASSERT_EQ(RunCli(dir, With({"-q", "--font", "DejaVu Sans", "-o", "w.htm"}, args)).status, 0)
        << Shown(args);
    EXPECT_NE(ReadFile(dir / "w.htm").find(";font-weight:"), std::string::npos) << Shown(args);
  }
  ASSERT_EQ(RunCli(dir, {"-q", "-o", "classic.htm"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"-q", "--fit-ink", "-o", "fit.htm"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "fit.htm").find("font-weight"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "fit.htm"), ReadFile(dir / "classic.htm"));
}

TEST(Cli, ToneNoneIsTheClassicDocumentAndAutoIsAnother) {
  TempDir dir;
  for (const std::string ext : {"htm", "png"}) {
    SCOPED_TRACE(ext);
    ASSERT_EQ(RunCli(dir, {"-q", "-o", "classic." + ext}).status, 0);
    ASSERT_EQ(RunCli(dir, {"-q", "--tone", "none", "-o", "none." + ext}).status, 0);
    ASSERT_EQ(RunCli(dir, {"-q", "--tone", "none", "--brightness", "0", "--contrast", "0",
                           "--gamma", "1.0", "-o", "zeros." + ext})
                  .status,
              0);
    ASSERT_EQ(RunCli(dir, {"-q", "--tone", "auto", "-o", "auto." + ext}).status, 0);
    EXPECT_TRUE(ReadFile(dir / ("none." + ext)) == ReadFile(dir / ("classic." + ext)));
    EXPECT_TRUE(ReadFile(dir / ("zeros." + ext)) == ReadFile(dir / ("classic." + ext)));
    EXPECT_FALSE(ReadFile(dir / ("auto." + ext)) == ReadFile(dir / ("classic." + ext)));
  }
}

TEST(Cli, PresetClassicIsTheClassicDocumentWhereverItStands) {
  TempDir dir;
  for (const std::string ext : {"htm", "svg", "png"}) {
    SCOPED_TRACE(ext);
    ASSERT_EQ(RunCli(dir, {"-q", "-o", "classic." + ext}).status, 0);
    ASSERT_EQ(RunCli(dir, {"-q", "--preset", "classic", "-o", "preset." + ext}).status, 0);
    EXPECT_TRUE(ReadFile(dir / ("preset." + ext)) == ReadFile(dir / ("classic." + ext)));
    // Given after the options, it leaves them as they are.
    ASSERT_EQ(RunCli(dir, {"-q", "--levels", "20", "--tone", "auto", "-o", "given." + ext}).status,
              0);
    ASSERT_EQ(RunCli(dir, {"-q", "--levels", "20", "--tone", "auto", "--preset=classic", "-o",
                           "given-preset." + ext})
                  .status,
              0);
    EXPECT_TRUE(ReadFile(dir / ("given-preset." + ext)) == ReadFile(dir / ("given." + ext)));
    EXPECT_FALSE(ReadFile(dir / ("given." + ext)) == ReadFile(dir / ("classic." + ext)));
  }
}

TEST(Cli, LayoutGridIsTheClassicDocumentAndFlowIsAnother) {
  TempDir dir;
  const std::string try_help = "Try 'glyphquilt-cli --help' for more information.\n";
  const std::pair<Args, std::string> usage[] = {
      {{"--layout", "Flow"}, "--layout takes grid or flow, not 'Flow'"},
      {{"--layout=lines"}, "--layout takes grid or flow, not 'lines'"},
      {{"--layout"}, "option '--layout' needs a value"},
  };
  for (const auto& [args, message] : usage) {
    Result r = RunCli(dir, args);
    EXPECT_EQ(r.status, 2) << Shown(args);
    EXPECT_EQ(r.err, "glyphquilt-cli: " + message + "\n" + try_help) << Shown(args);
  }
  for (const std::string ext : {"htm", "svg", "pdf", "png"}) {
    SCOPED_TRACE(ext);
    ASSERT_EQ(RunCli(dir, {"-q", "-o", "classic." + ext}).status, 0);
    ASSERT_EQ(RunCli(dir, {"-q", "--layout", "grid", "-o", "grid." + ext}).status, 0);
    ASSERT_EQ(RunCli(dir, {"-q", "--layout", "flow", "-o", "flow." + ext}).status, 0);
    EXPECT_TRUE(ReadFile(dir / ("grid." + ext)) == ReadFile(dir / ("classic." + ext)));
    EXPECT_FALSE(ReadFile(dir / ("flow." + ext)) == ReadFile(dir / ("classic." + ext)));
  }
  // A flowing run stretches its tones unless --tone says otherwise; the
  // grid keeps them.
  for (const std::string tone : {"auto", "none"}) {
    ASSERT_EQ(RunCli(dir, {"-q", "--layout", "flow", "--tone", tone, "-o", "flow-" + tone + ".svg"})
                  .status,
              0);
    ASSERT_EQ(RunCli(dir, {"-q", "--tone", tone, "-o", "grid-" + tone + ".svg"}).status, 0);
  }
  EXPECT_TRUE(ReadFile(dir / "flow.svg") == ReadFile(dir / "flow-auto.svg"));
  EXPECT_FALSE(ReadFile(dir / "flow.svg") == ReadFile(dir / "flow-none.svg"));
  EXPECT_TRUE(ReadFile(dir / "grid-none.svg") == ReadFile(dir / "classic.svg"));
  EXPECT_FALSE(ReadFile(dir / "grid-auto.svg") == ReadFile(dir / "classic.svg"));
  // The flowing run's likeness, from the drawing beside its document.
  Result r = RunCli(dir, {"-q", "--layout", "flow", "--likeness", "-o", "flow.htm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("likeness: correlation 0."), std::string::npos) << r.out;
}

TEST(Cli, PictureScaledToCellsAcrossOrDown) {
  TempDir dir;
  // Black: every pixel of the scaled picture is a cell.
  const std::vector<std::vector<std::uint8_t>> rows(500, std::vector<std::uint8_t>(600, 0));
  const auto bmp = gq::test::BmpFile(gq::test::Indexed8Fields(rows));
  WriteFile(dir / "black.bmp", std::string(bmp.begin(), bmp.end()));
  const std::pair<Args, std::size_t> cases[] = {
      {{"--width", "60"}, 60 * 50},
      {{"--height=25"}, 30 * 25},
      {{"--width", "60", "--height", "10"}, 12 * 10},  // fits inside both
  };
  for (const auto& [args, cells] : cases) {
    SCOPED_TRACE(Shown(args));
    Result r = RunCli(dir, With({"-q", "black.bmp"}, args));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(DocumentLines(ReadFile(dir / "output.htm")).size() - 3, cells);
  }
  // Grown past what a browser shows quickly: written after a warning too.
  Result r = RunCli(dir, {"-q", "black.bmp", "--width", "1200"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "glyphquilt-cli: warning: the document will hold 1200000 cells (about 96 MB), more "
            "than a browser shows quickly; a smaller --width or --height gives fewer cells\n");
  EXPECT_EQ(DocumentLines(ReadFile(dir / "output.htm")).size() - 3, 1200u * 1000u);
  // Without either option a document this large is written after a warning.
  r = RunCli(dir, {"-q", "black.bmp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "glyphquilt-cli: warning: the document will hold 300000 cells (about 24 MB) for the "
            "600 x 500 pixels of the picture, more than a browser shows quickly; --width N or "
            "--height N scales the picture down\n");
  EXPECT_EQ(DocumentLines(ReadFile(dir / "output.htm")).size() - 3, 300000u);

  // Every format warns in its own terms, before anything is written: into a
  // folder that is not there, the run fails right after the warning.
  const std::string unscaled = "; --width N or --height N scales the picture down\n";
  const std::string scaled = "; a smaller --width or --height gives fewer cells\n";
  const std::pair<Args, std::string> formats[] = {
      {{"-o", "nodir/x.svg"},
       "the SVG will hold 300000 cells (about 15 MB), more than a viewer shows quickly" + unscaled},
      {{"-o", "nodir/x.pdf"},
       "the PDF will hold 300000 cells, and its page is kept in memory until it is written (about "
       "19 MB)" +
           unscaled},
      {{"-o", "nodir/x.png"},
       "the PNG will draw 300000 cells, glyph by glyph, which takes long" + unscaled},
      {{"-o", "nodir/x.pdf", "--width", "1200"},
       "the PDF will hold 1200000 cells, and its page is kept in memory until it is written (about "
       "77 MB)" +
           scaled},
      {{"-o", "nodir/x.svg", "--height", "1000"},
       "the SVG will hold 1200000 cells (about 60 MB), more than a viewer shows quickly" + scaled},
      // Set in lines, the characters of the page's area at their sizes:
      // 1000 lines of 1.2 x 15 pixels, of 9000 / (0.5 x 15) characters.
      {{"-o", "nodir/x.pdf", "--width", "1500", "--layout", "flow"},
       "the PDF will hold about 499200 characters, and its page is kept in memory until it is "
       "written (about 200 MB); a smaller --width or --height gives fewer characters\n"},
      {{"-o", "nodir/x.htm", "--height", "1250", "--layout", "flow"},
       "the document will hold about 499200 characters (about 40 MB), more than a browser shows "
       "quickly; a smaller --width or --height gives fewer characters\n"},
  };
  for (const auto& [args, warning] : formats) {
    SCOPED_TRACE(Shown(args));
    r = RunCli(dir, With({"-q", "black.bmp"}, args));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "glyphquilt-cli: warning: " + warning);
  }
  // Below the number of cells, none.
  r = RunCli(dir, {"-q", "black.bmp", "--width", "500", "-o", "nodir/x.pdf"});
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
  r = RunCli(dir, {"-q", "black.bmp", "--width", "1000", "--layout", "flow", "-o", "nodir/x.pdf"});
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

// cairo holds a PDF's page in memory until it is written: a PDF beyond the
// page's budget is refused before the run, and nothing is written.
TEST(Cli, APdfBeyondItsMemoryIsRefusedBeforeTheRun) {
  TempDir dir;
  const std::vector<std::vector<std::uint8_t>> rows(500, std::vector<std::uint8_t>(600, 0));
  const auto bmp = gq::test::BmpFile(gq::test::Indexed8Fields(rows));
  WriteFile(dir / "black.bmp", std::string(bmp.begin(), bmp.end()));
  const std::pair<Args, std::string> cases[] = {
      {{"--width", "4500"},
       "16875000 cells, and its page is kept in memory until it is written: about 1080 MB, "
       "more than the 1 GiB a PDF may take (at most 16777216 cells)"},
      {{"--width", "1800", "--colour"},
       "2700000 cells, and its page is kept in memory until it is written: about 1080 MB, "
       "more than the 1 GiB a PDF may take (at most 2684354 cells in colour)"},
  };
  for (const auto& [args, cost] : cases) {
    SCOPED_TRACE(Shown(args));
    Result r = RunCli(dir, With({"-q", "black.bmp", "-o", "x.pdf"}, args));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "glyphquilt-cli: x.pdf: the PDF would hold " + cost +
                         "; a smaller --width or --height gives fewer cells.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.pdf"));
  }
  // Set in lines, the same picture holds fewer characters than cells, but
  // each takes more of the page: refused by the characters its area holds
  // at their sizes, before the run.
  Result flow =
      RunCli(dir, {"-q", "black.bmp", "-o", "x.pdf", "--width", "4500", "--layout", "flow"});
  EXPECT_EQ(flow.status, 1);
  EXPECT_EQ(flow.err,
            "glyphquilt-cli: x.pdf: the PDF would hold about 4500000 characters, and its page is "
            "kept in memory until it is written: about 1800 MB, more than the 1 GiB a PDF may "
            "take (at most 2684354 characters); a smaller --width or --height gives fewer "
            "characters.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "x.pdf"));
  // Fewer, not refused: the run goes as far as opening its file.
  flow = RunCli(dir, {"-q", "black.bmp", "-o", "nodir/x.pdf", "--width", "3000", "--layout", "flow",
                      "--colour"});
  EXPECT_EQ(flow.status, 1);
  EXPECT_EQ(flow.err.find("would hold"), std::string::npos) << flow.err;
  EXPECT_NE(flow.err.find("nodir/x.pdf"), std::string::npos) << flow.err;
}

// A picture too large once scaled is refused in the same words whether
// its reader decodes it first (a bitmap) or refuses it from its header (a
// PNG, whose rows can take minutes to decode).
TEST(Cli, APictureTooLargeOnceScaledIsRefusedAlikeInEveryKind) {
  TempDir dir;
  const auto bmp = gq::test::BmpFile(gq::test::Indexed8Fields(
      std::vector<std::vector<std::uint8_t>>(300000, std::vector<std::uint8_t>(1, 0))));
  WriteFile(dir / "tall.bmp", std::string(bmp.begin(), bmp.end()));
  const auto png = gq::test::BlackPng(1, 300000);
  WriteFile(dir / "tall.png", std::string(png.begin(), png.end()));
  for (const char* picture : {"tall.bmp", "tall.png"}) {
    for (const Args& more : {Args{}, Args{"-q", "-o", "x.pdf"}}) {
      SCOPED_TRACE(picture + (" " + Shown(more)));
      const Result r = RunCli(dir, With({picture, "--width", "1000"}, more));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                "glyphquilt-cli: Das skalierte Bild wäre zu groß (1000 × 300000000 Pixel)\n");
    }
  }
  EXPECT_EQ(RunCli(dir, {"-q", "tall.png", "--width", "1", "-o", "x.htm"}).status, 0);
}

// What the tool writes to a terminal that script(1) gives it, run in dir
// with args (each with a space before it, for the shell); it must succeed.
std::string OnTerminal(const std::filesystem::path& dir, const std::string& args) {
  const gq::test::ProgramResult r =
      RunProgram({"script", "-qec", "'" GQ_CLI "'" + args, "/dev/null"}, {dir});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(Cli, ProgressOnlyOnATerminal) {
  TempDir dir;
  // script(1) gives the tool a terminal; without one it stays quiet. It
  // takes the tool's command line as one string for the shell.
  if (!HaveCommand("script")) GTEST_SKIP() << "no script(1)";
  auto on_terminal = [&](const std::string& args) { return OnTerminal(dir.path(), args); };
  EXPECT_NE(on_terminal("").find("100%"), std::string::npos);
  EXPECT_EQ(on_terminal(" -q").find('%'), std::string::npos);
  EXPECT_EQ(RunCli(dir, {}).err.find('%'), std::string::npos);
}

// A black bitmap of w x h pixels, every pixel a cell.
std::string BlackBmp(int w, int h) {
  const auto bmp = gq::test::BmpFile(gq::test::Indexed8Fields(
      std::vector<std::vector<std::uint8_t>>(h, std::vector<std::uint8_t>(w, 0))));
  return std::string(bmp.begin(), bmp.end());
}

// A black icon of w x h pixels (8 bits a pixel, w a multiple of 32), no
// pixel transparent: its colour rows, then its mask's, each w / 8 bytes.
std::string BlackIco(int w, int h) {
  gq::test::DibFields s = gq::test::Indexed8Fields(
      std::vector<std::vector<std::uint8_t>>(h, std::vector<std::uint8_t>(w, 0)));
  s.height = 2 * h;
  s.pixels.insert(s.pixels.end(), static_cast<std::size_t>(h * w / 8), 0);  // the mask
  const gq::test::Bytes dib = gq::test::Dib(s);
  gq::test::Bytes file(6 + 16);
  gq::test::Put16(file, 2, 1);
  gq::test::Put16(file, 4, 1);
  file[6] = static_cast<std::uint8_t>(w);
  file[7] = static_cast<std::uint8_t>(h);
  gq::test::Put16(file, 6 + 4, 1);
  gq::test::Put16(file, 6 + 6, 8);
  gq::test::Put32(file, 6 + 8, static_cast<std::uint32_t>(dib.size()));
  gq::test::Put32(file, 6 + 12, static_cast<std::uint32_t>(file.size()));
  file.insert(file.end(), dib.begin(), dib.end());
  return std::string(file.begin(), file.end());
}

TEST(Cli, DamagedPicturesAreWarnedOfAndRefusedWhenStrict) {
  TempDir dir;
  const std::string whole = BlackBmp(40, 10);
  // Directory, header, palette: then 32 bytes a colour row, 4 a mask row.
  const std::string icon = BlackIco(32, 10);
  const std::size_t icon_pixels = icon.size() - 10 * 32 - 10 * 4;
  ASSERT_EQ(RunCli(dir, {"-q", "--strict", "-o", "whole.htm"}).status, 0);
  WriteFile(dir / "whole.ico", icon);
  ASSERT_EQ(RunCli(dir, {"-q", "--strict", "whole.ico", "-o", "whole.htm"}).status, 0);
  WriteFile(dir / "cut.ico", icon.substr(0, icon_pixels + 3 * 32 + 5));
  WriteFile(dir / "cutmask.ico", icon.substr(0, icon_pixels + 10 * 32 + 7 * 4 + 1));
  WriteFile(dir / "nomask.ico", icon.substr(0, icon_pixels + 10 * 32));
  // Header, palette and four of the ten rows (40 bytes each), and a bit more.
  WriteFile(dir / "cut.bmp", whole.substr(0, 14 + 40 + 1024 + 4 * 40 + 7));
  const std::string jpeg = ReadFile(std::string(GQ_TEST_DATA) + "/jpeg/testorig.jpg");
  WriteFile(dir / "cut.jpg", jpeg.substr(0, jpeg.size() / 3));
  WriteFile(dir / "empty.bmp", "");
  const struct {
    const char* picture;
    std::string what;
  } cases[] = {
      {"cut.bmp", "cut.bmp: 6 of 10 rows are missing from the pixel data and read as black"},
      {"cut.jpg", "cut.jpg: JPEG: Premature end of JPEG file"},
      {"empty.bmp", "empty.bmp: the picture has no pixels"},
      {"cut.ico", "cut.ico: 7 of 10 rows are missing from the pixel data and read as black"},
      {"cutmask.ico",
       "cutmask.ico: 3 of 10 rows of the transparency mask are missing and read as opaque"},
      {"nomask.ico",
       "nomask.ico: 10 of 10 rows of the transparency mask are missing and read as opaque"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    std::filesystem::remove(dir / "output.htm");
    Result r = RunCli(dir, {"-q", c.picture});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "glyphquilt-cli: warning: " + c.what + "\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "output.htm"));

    std::filesystem::remove(dir / "output.htm");
    r = RunCli(dir, {"-q", "--strict", c.picture});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "glyphquilt-cli: " + c.what + ".\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "output.htm"));
  }
  // A sound picture gives no warning, strict or not.
  EXPECT_EQ(RunCli(dir, {"-q", "--strict"}).err, "");
}

// Every file in a folder, by name.
std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Cli, ExistingTargetIsReplacedWholeOrLeftAsItWas) {
  TempDir dir;
  WriteFile(dir / "pic.bmp", BlackBmp(40, 10));
  WriteFile(dir / "cut.bmp", BlackBmp(40, 10).substr(0, 1200));
  WriteFile(dir / "blank.txt", "  \r\n\t\r\n");
  WriteFile(dir / "words.txt", "words");
  std::filesystem::create_hard_link(dir / "pic.bmp", dir / "same-pic.bmp");
  std::filesystem::create_directory(dir / "folder");
  WriteFile(dir / "folder/k.htm", "old");
  gq::test::LockedDir locked(dir.path() / "locked");
  const struct {
    Args args;
    std::string target, err;
  } cases[] = {
      {{"--grid-size", "x"},
       "k.htm",
       "glyphquilt-cli: --grid-size: 'x' ist kein gültiger Integerwert.\n"},
      {{"--levels=0"}, "k.htm", "glyphquilt-cli: Gleitkommadivision durch Null.\n"},
      {{"-t", "blank.txt"}, "k.htm", "glyphquilt-cli: Der Text enthält keine Zeichen.\n"},
      {{"--strict", "cut.bmp"},
       "k.htm",
       "glyphquilt-cli: cut.bmp: 7 of 10 rows are missing from the pixel data and read as "
       "black.\n"},
      {{"-p", "missing.bmp"},
       "k.htm",
       "glyphquilt-cli: missing.bmp: Datei " + (dir / "missing.bmp") +
           " kann nicht geöffnet werden. Das System kann die angegebene Datei nicht finden.\n"},
      // Never over an input, by device and inode.
      {{"pic.bmp"},
       "same-pic.bmp",
       "glyphquilt-cli: same-pic.bmp: is the picture; the document would be written over it.\n"},
      {{"-t", "words.txt"},
       "words.txt",
       "glyphquilt-cli: words.txt: is the text; the document would be written over it.\n"},
      {{}, "/dev/full", "glyphquilt-cli: /dev/full: E/A-Fehler 112.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.args) + " -o " + c.target);
    const std::string target = c.target[0] == '/' ? c.target : dir / c.target;
    if (c.target == "k.htm") WriteFile(target, "old");
    const std::string before = c.target[0] == '/' ? "" : ReadFile(target);
    const auto names = Names(dir.path());
    Result r = RunCli(dir, With(c.args, {"-q", "-o", c.target}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    if (c.target[0] != '/') {
      EXPECT_EQ(ReadFile(target), before);
    }
    EXPECT_EQ(Names(dir.path()), names);  // no temporary file left behind
  }

  // A folder that cannot be written into.
  if (locked.Locked()) {
    Result r = RunCli(dir, {"-q", "-o", "locked/k.htm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "glyphquilt-cli: locked/k.htm: Dateizugriff verweigert.\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
  }

  // Ended by a signal in the middle of a long run (a million cells), once
  // its temporary file is there; the tool starts with these signals at their
  // default actions.
  auto writing = [&] {
    for (const auto& e : std::filesystem::directory_iterator(dir / "folder")) {
      if (e.path().filename().string().rfind(".k.htm.", 0) == 0) return true;
    }
    return false;
  };
  // Those that dump core by default are to leave no core file either.
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  const rlimit no_core{0, core.rlim_max};
  ::setrlimit(RLIMIT_CORE, &no_core);
  // The whole document of the run, for a signal that comes too late.
  ASSERT_EQ(RunCli(dir, {"-q", "--width", "2000", "pic.bmp", "-o", "whole.htm"}).status, 0);
  const std::string whole = ReadFile(dir / "whole.htm");
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ}) {
    SCOPED_TRACE(::strsignal(signal));
    // On a busy machine this process may not look again, or its signal not
    // arrive, before the run has replaced the target with the whole
    // document; such a run tells nothing of the signal and is run again.
    bool late = true;
    for (int attempt = 0; attempt < 20 && late; ++attempt) {
      WriteFile(dir / "folder/k.htm", "old");
      gq::test::StartedProgram run({GQ_CLI, "-q", "--width", "2000", "../pic.bmp", "-o", "k.htm"},
                                   {dir.path() / "folder"});
      while (!writing() && run.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ::kill(run.Pid(), signal);
      const gq::test::ProgramResult r = run.Wait();
      EXPECT_EQ(Names(dir / "folder"), std::vector<std::string>{"k.htm"});
      const std::string target = ReadFile(dir / "folder/k.htm");
      late = target != "old";
      if (late) {
        EXPECT_TRUE(target == whole) << "the target is neither as it was nor the whole document";
      } else {
        EXPECT_NE(r.status, 0);
      }
    }
    EXPECT_FALSE(late) << "every run replaced the target before the signal came";
  }
  ::setrlimit(RLIMIT_CORE, &core);

  // A run that succeeds replaces the target and keeps its permissions.
  WriteFile(dir / "k.htm", "old");
  std::filesystem::permissions(dir / "k.htm", std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_write |
                                                  std::filesystem::perms::group_read);
  EXPECT_EQ(RunCli(dir, {"-q", "pic.bmp", "-o", "k.htm"}).status, 0);
  EXPECT_EQ(DocumentLines(ReadFile(dir / "k.htm")).size(), 3u + 400u);
  EXPECT_EQ(std::filesystem::status(dir / "k.htm").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

// A shell command line run in dir, the tool as "$1": for the redirections
// the cases below are about.
Result RunShell(const TempDir& dir, const std::string& script) {
  const gq::test::ProgramResult r =
      RunProgram({"sh", "-c", script, "sh", GQ_CLI}, {dir.path(), "", ""});
  return {r.status, r.err, r.out};
}

// Standard output, however named, is written through its descriptor once
// the document is whole: appended where it appends, after what the shell
// wrote before, into a pipe; never replaced, never over the picture or
// the text it is on.
TEST(Cli, StandardOutputIsWrittenThroughItsDescriptorNeverReplaced) {
  TempDir dir;
  std::filesystem::create_directory(dir / "tmp");
  WriteFile(dir / "pic.bmp", BlackBmp(40, 10));
  WriteFile(dir / "cut.bmp", BlackBmp(40, 10).substr(0, 1200));
  WriteFile(dir / "words.txt", "words");
  ASSERT_EQ(RunCli(dir, {"-q", "pic.bmp", "-t", "words.txt", "-o", "ref.htm"}).status, 0);
  const std::string ref = ReadFile(dir / "ref.htm");
  const std::string run = "TMPDIR=tmp \"$1\" -q pic.bmp -t words.txt ";
  for (const std::string name : {"-", "/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
    SCOPED_TRACE(name);
    const std::string to = "-o " + name;
    const std::string shown = name == "-" ? "standard output" : name;
    Result r = RunShell(dir, "echo LOG >log; " + run + to + " >>log");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir / "log") == "LOG\n" + ref);
    r = RunShell(dir, "{ echo H; " + run + to + "; echo F; } >f");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir / "f") == "H\n" + ref + "F\n");
    r = RunShell(dir, run + to + " | cat >piped");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir / "piped") == ref);
    // A run that fails writes nothing.
    r = RunShell(dir, "echo LOG >log; TMPDIR=tmp \"$1\" -q --strict cut.bmp " + to + " >>log");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(dir / "log"), "LOG\n");
    // On the picture or the text, refused as their names are.
    const std::string picture = ReadFile(dir / "pic.bmp");
    r = RunShell(dir, run + to + " 1<>pic.bmp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "glyphquilt-cli: " + shown +
                         ": is the picture; the document would be written over it.\n");
    EXPECT_TRUE(ReadFile(dir / "pic.bmp") == picture);
    r = RunShell(dir, run + to + " 1<>words.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "glyphquilt-cli: " + shown +
                         ": is the text; the document would be written over it.\n");
    EXPECT_EQ(ReadFile(dir / "words.txt"), "words");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));  // no temporary file left
  }
  // Another descriptor, appended to as well; a text read from standard
  // input, refused where standard output is on its file.
  Result r = RunShell(dir, "echo LOG >log; " + run + "-o /dev/fd/3 3>>log");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(dir / "log") == "LOG\n" + ref);
  r = RunShell(dir, "\"$1\" -q pic.bmp -t - -o - <words.txt 1<>words.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "glyphquilt-cli: standard output: is the text; the document would be written over it.\n");
  EXPECT_EQ(ReadFile(dir / "words.txt"), "words");
  // The figures beside a document on standard output go to standard error.
  r = RunShell(dir, run + "--likeness -o /dev/stdout | cat >piped");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("likeness: correlation ", 0), 0u) << r.err;
  EXPECT_TRUE(ReadFile(dir / "piped") == ref);
}

// The temporary file beside the target keeps within the folder's longest
// name, whatever the target's length.
TEST(Cli, ANameAsLongAsTheFolderTakesIsWritten) {
  TempDir dir;
  WriteFile(dir / "pic.bmp", BlackBmp(40, 10));
  for (std::size_t length : {247u, 248u, 251u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".htm";
    Result r = RunCli(dir, {"-q", "pic.bmp", "-o", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(DocumentLines(ReadFile(dir / name)).size(), 3u + 400u);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{name, "pic.bmp"}));
    std::filesystem::remove(dir / name);
  }
  Result r = RunCli(dir, {"-q", "pic.bmp", "-o", std::string(252, 'n') + ".htm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with(".htm: Ungültiger Dateiname.\n")) << r.err;
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pic.bmp"});
}

TEST(Cli, FullDiskLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::string disk = dir / "disk";
  std::filesystem::create_directory(disk);
  if (RunProgram({"mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk}).status != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  WriteFile(disk + "/k.htm", "old");
  Result r = RunCli(dir, {"-q", "-o", "disk/k.htm"});  // the built-in mosaic is about 900 KB
  const std::string after = ReadFile(disk + "/k.htm");
  const auto names = Names(disk);
  RunProgram({"umount", disk});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "glyphquilt-cli: disk/k.htm: E/A-Fehler 112.\n");
  EXPECT_EQ(after, "old");
  EXPECT_EQ(names, std::vector<std::string>{"k.htm"});
}

TEST(Cli, TextFromStandardInputDocumentToStandardOutput) {
  TempDir dir;
  WriteFile(dir / "words.txt", "Hello\nworld");
  ASSERT_EQ(RunCli(dir, {"-q", "-t", "words.txt", "-o", "ref.htm"}).status, 0);
  Result r =
      RunCli(dir, {"-t", "-", "-o", "-"}, {.stdin_file = "words.txt", .stdout_file = "piped.htm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "glyphquilt-cli: wrote standard output\n");
  EXPECT_EQ(ReadFile(dir / "piped.htm"), ReadFile(dir / "ref.htm"));
  // Into a pipe, read at its other end here.
  r = RunCli(dir, {"-q", "-t", "-", "-o", "-"}, {.stdin_file = "words.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ReadFile(dir / "ref.htm"));
}

// A text from a pipe is read only as far as the run takes it: a writer of
// far more is left behind and ends on the closed pipe, and the document is
// that of a file whose text starts alike.
TEST(Cli, APipedTextIsReadOnlyAsFarAsTheRunTakesIt) {
  TempDir dir;
  std::string lines;
  for (int i = 0; i < 50000; ++i) lines += "hello\n";
  WriteFile(dir / "hello.txt", lines);
  ASSERT_EQ(RunCli(dir, {"-q", "-t", "hello.txt", "--width", "100", "-o", "file.htm"}).status, 0);
  // 64 MiB of the same lines.
  const std::string command = "yes hello | head -c 67108864 | \"$0\" -t - --width 100 -o piped.htm";
  const gq::test::ProgramResult r = RunProgram({"/bin/sh", "-c", command, GQ_CLI}, {dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.rfind("glyphquilt-cli: warning: standard input: only the first ", 0), 0u)
      << r.err;
  EXPECT_NE(r.err.find("more than the 100 x "), std::string::npos) << r.err;
  EXPECT_TRUE(ReadFile(dir / "piped.htm") == ReadFile(dir / "file.htm"));
}

TEST(Cli, LikenessIsPrintedBesideTheSameDocument) {
  TempDir dir;
  ASSERT_EQ(RunCli(dir, {"-q", "--random-extra", "3", "-o", "ref.htm"}).status, 0);
  Result r = RunCli(dir, {"-q", "--random-extra", "3", "--likeness", "-o", "m.htm"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir / "m.htm"), ReadFile(dir / "ref.htm"));
  static const std::regex line(
      R"(likeness: correlation (0\.\d{4}), SSIM (0\.\d{4}), ink (0\.\d{3}) to (1\.000|0\.\d{3})\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, line)) << r.out;
  EXPECT_GT(std::stod(m[1]), 0.8);  // the built-in picture shows
  EXPECT_LT(std::stod(m[3]), std::stod(m[4]));
  const std::string figures = r.out;

  // The figures are the run's, whatever the format; beside a document on
  // standard output, on standard error.
  r = RunCli(dir, {"-q", "--random-extra", "3", "--likeness", "-o", "m.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, figures);
  r = RunCli(dir, {"-q", "--random-extra", "3", "--likeness", "-o", "-"},
             {.stdout_file = "piped.htm"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, figures);
  EXPECT_EQ(ReadFile(dir / "piped.htm"), ReadFile(dir / "ref.htm"));

  // Light letters the light pixels: the picture is compared as it is.
  r = RunCli(dir, {"-q", "--invert", "--likeness", "-o", "inverted.htm"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("likeness: correlation -0.", 0), 0u) << r.out;
}

}  // namespace

namespace {

std::string Head(const std::string& path, std::size_t n) { return ReadFile(path).substr(0, n); }

TEST(Cli, FormatFollowsTheExtensionUnlessGiven) {
  TempDir dir;
  const std::string html = "<!DOCTYPE HTML";
  struct Case {
    Args args;
    std::string file, start;
  };
  const Case cases[] = {
      {{"-o", "m.svg"}, "m.svg", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "},
      {{"-o", "m.pdf"}, "m.pdf", "%PDF-"},
      {{"-o", "M.PDF"}, "M.PDF", "%PDF-"},
      {{"-o", "m.png"}, "m.png", "\x89PNG\r\n\x1a\n"},
      {{"-o", "m.html"}, "m.html", html},
      {{"-o", "m.htm"}, "m.htm", html},
      // A name without extension is HTML, as is any with --format html.
      {{"--format", "html", "-o", "m.txt"}, "m.txt", html},
      {{"-o", "m"}, "m", html},
      {{"--format", "svg", "-o", "f.htm"}, "f.htm", "<?xml"},
      {{"--format=pdf", "-o", "f.png"}, "f.png", "%PDF-"},
      {{"--format", "html", "-o", "f.pdf"}, "f.pdf", html},
  };
  for (const Case& c : cases) {
    Result r = RunCli(dir, With({"-q", "--font", "DejaVu Sans"}, c.args));
    EXPECT_EQ(r.status, 0) << Shown(c.args) << ": " << r.err;
    EXPECT_EQ(r.err, "") << Shown(c.args);
    EXPECT_EQ(Head(dir / c.file, c.start.size()), c.start) << Shown(c.args);
  }
  // The HTML document stays byte for byte whatever its name.
  EXPECT_EQ(ReadFile(dir / "m.html"), ReadFile(dir / "m.htm"));
  EXPECT_EQ(ReadFile(dir / "m.txt"), ReadFile(dir / "m.htm"));
}

TEST(Cli, APictureNameForTheDocumentIsAUsageErrorUnlessTheFormatIsGiven) {
  TempDir dir;
  const std::string try_help = "Try 'glyphquilt-cli --help' for more information.\n";
  // Every kind the tool reads and does not write, in any case.
  for (const char* name : {"x.jpg", "x.JPEG", "x.gif", "x.webp", "x.tif", "x.Tiff", "x.bmp",
                           "x.ico", "x.wmf", "x.emf", "sub/photo.JPG"}) {
    SCOPED_TRACE(name);
    const std::string ext = std::string(name).substr(std::string(name).rfind('.') + 1);
    const Result r = RunCli(dir, {"-q", "-o", name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "glyphquilt-cli: '" + std::string(name) + "' names a ." + ext +
                         " picture, which the tool reads but does not write; it writes HTML, "
                         "SVG, PDF and PNG (.htm or .html, .svg, .pdf, .png), and --format html "
                         "writes HTML under this name\n" +
                         try_help);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // Insisted on, the document is written as asked under that name; the
  // names the tool writes stay as they were.
  const std::string html = "<!DOCTYPE HTML";
  const struct {
    Args args;
    const char* file;
    std::string start;
  } written[] = {
      {{"--format", "html", "-o", "x.jpg"}, "x.jpg", html},
      {{"--format=png", "-o", "x.GIF"}, "x.GIF", "\x89PNG"},
      {{"-o", "x.PNG"}, "x.PNG", "\x89PNG"},
      {{"-o", "x.jpg.htm"}, "x.jpg.htm", html},
      {{"--format", "html", "-o", "photo.jpg.d"}, "photo.jpg.d", html},
  };
  for (const auto& w : written) {
    const Result r = RunCli(dir, With({"-q", "--font", "DejaVu Sans", "--width", "40"}, w.args));
    EXPECT_EQ(r.status, 0) << Shown(w.args) << ": " << r.err;
    EXPECT_EQ(ReadFile(dir / w.file).substr(0, w.start.size()), w.start) << Shown(w.args);
  }
}

// The chunks of a PNG file: type and data, in order.
std::vector<std::pair<std::string, std::string>> PngChunks(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  std::size_t at = 8;
  const auto be32 = [&](std::size_t i) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(png[i + k]);
    return v;
  };
  while (at + 12 <= png.size()) {
    const std::uint32_t length = be32(at);
    if (at + 12 + length > png.size()) break;
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    // Every chunk's CRC, over its type and data, checked bit by bit.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = at + 4; i < at + 8 + length; ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        const bool one = ((crc ^ (static_cast<unsigned char>(png[i]) >> bit)) & 1u) != 0;
        crc = (crc >> 1) ^ (one ? 0xEDB88320u : 0u);
      }
    }
    EXPECT_EQ(crc ^ 0xFFFFFFFFu, be32(at + 8 + length)) << chunks.back().first;
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return chunks;
}

TEST(Cli, PngRecordsItsPixelsPerInch) {
  TempDir dir;
  const struct {
    Args args;
    std::uint32_t per_metre;  // 39.37 inches to the metre, rounded
  } cases[] = {
      {{}, 3780},  // 96, the default without a sheet
      {{"--dpi", "96"}, 3780},
      {{"--dpi", "150"}, 5906},
      {{"--dpi", "300"}, 11811},
      {{"--page", "A5", "--margin", "0mm"}, 11811},  // 300, the default on a sheet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const Result r =
        RunCli(dir, With({"-q", "--font", "DejaVu Sans", "--width", "30", "-o", "r.png"}, c.args));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto chunks = PngChunks(ReadFile(dir / "r.png"));
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].first, "IHDR");
    // Right after the header, once, before the pixels.
    EXPECT_EQ(chunks[1].first, "pHYs");
    EXPECT_EQ(std::count_if(chunks.begin(), chunks.end(),
                            [](const auto& chunk) { return chunk.first == "pHYs"; }),
              1);
    EXPECT_EQ(chunks.back().first, "IEND");
    const std::string& phys = chunks[1].second;
    ASSERT_EQ(phys.size(), 9u);
    const auto be32 = [&](std::size_t i) {
      std::uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(phys[i + k]);
      return v;
    };
    EXPECT_EQ(be32(0), c.per_metre);
    EXPECT_EQ(be32(4), c.per_metre);
    EXPECT_EQ(phys[8], '\1');  // the metre
  }
}

// A bitmap of w x h pixels of one gray value.
std::string GrayBmp(int w, int h, std::uint8_t gray) {
  const auto bmp = gq::test::BmpFile(gq::test::Indexed8Fields(
      std::vector<std::vector<std::uint8_t>>(h, std::vector<std::uint8_t>(w, gray))));
  return std::string(bmp.begin(), bmp.end());
}

TEST(Cli, ARunThatWritesNoCellIsWarnedOfAndFailsWhenStrict) {
  TempDir dir;
  WriteFile(dir / "light.bmp", GrayBmp(20, 10, 250));
  WriteFile(dir / "dark.bmp", GrayBmp(20, 10, 10));
  const std::string none = "the document holds no cell: ";
  const struct {
    Args args;
    std::string reason;
  } cases[] = {
      // With 12 sizes from 3 to 15, gray 245 and lighter get no size.
      {{"light.bmp"},
       none + "every pixel is lighter than the sizes allow: only gray values up to 244 of 255 "
              "get a cell"},
      {{"--invert", "dark.bmp"},
       none + "every pixel is darker than the sizes allow: only gray values from 11 of 255 up "
              "get a cell"},
      {{"--threshold", "5", "dark.bmp"},
       none + "every pixel is lighter after the tone stage than the sizes allow: only gray "
              "values up to 244 of 255 get a cell"},
      {{"--min-size", "7", "--max-size", "7", "dark.bmp"},
       none + "the minimum and the maximum font size are both 7, which leaves no step between "
              "them; a --max-size above --min-size gives the dark pixels their sizes"},
      {{"--base-extra", "-20", "dark.bmp"},
       none + "the sizes give no gray value a font size above 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    for (const char* format : {"htm", "svg", "pdf", "png"}) {
      const std::string name = std::string("empty.") + format;
      Result r = RunCli(dir, With({"-q", "--font", "DejaVu Sans", "-o", name}, c.args));
      EXPECT_EQ(r.status, 0) << format;
      EXPECT_EQ(r.err, "glyphquilt-cli: warning: " + c.reason + "\n") << format;
      EXPECT_TRUE(std::filesystem::exists(dir / name)) << format;
      std::filesystem::remove(dir / name);
      r = RunCli(dir, With({"-q", "--font", "DejaVu Sans", "--strict", "-o", name}, c.args));
      EXPECT_EQ(r.status, 1) << format;
      EXPECT_EQ(r.err, "glyphquilt-cli: " + c.reason + ".\n") << format;
      EXPECT_FALSE(std::filesystem::exists(dir / name)) << format;
    }
  }
  // Standard output gets nothing either.
  Result r = RunCli(dir, {"-q", "--strict", "-o", "-", "light.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // One cell is enough, and the settings' own errors come first.
  WriteFile(dir / "one.bmp", GrayBmp(1, 1, 0));
  r = RunCli(dir, {"-q", "--strict", "-o", "one.htm", "one.bmp"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = RunCli(dir, {"-q", "--strict", "--levels", "0", "-o", "zero.htm", "light.bmp"});
  EXPECT_EQ(r.err, "glyphquilt-cli: Gleitkommadivision durch Null.\n");
}

// The largest value of a setting for which no position or size of the run
// passes 32 bits, and the next one, refused as a usage error naming the
// option, with the limit.
TEST(Cli, SettingsThatWouldWrapPositionsOrSizesAreRefusedNamingTheOption) {
  TempDir dir;
  WriteFile(dir / "pic.bmp", BlackBmp(40, 10));  // 40 columns: the last at 41 pitches
  const std::string try_help = "\nTry 'glyphquilt-cli --help' for more information.\n";
  const std::string grid_most =
      "takes at most 52377649 for a picture of 40 × 10 cells, where the "
      "last cell's position stays within 2147483647 pixels, not '";
  // The largest size is 15: 2147483632 more reach 2^31 - 1.
  const std::string base_most =
      "takes at most 2147483632 with these font sizes, where the "
      "largest stays within 2147483647 pixels, not '";
  const struct {
    Args args;
    std::string err;  // empty: written
  } cases[] = {
      {{"--grid-size", "52377649"}, ""},
      {{"--grid-size", "52377650"}, "--grid-size " + grid_most + "52377650'"},
      {{"--grid-size", "2147483647"}, "--grid-size " + grid_most + "2147483647'"},
      {{"--grid-size", "$7FFFFFFF"}, "--grid-size " + grid_most + "$7FFFFFFF'"},
      {{"--grid-size", "-52377649"}, ""},
      {{"--grid-size", "-52377650"},
       "--grid-size takes at least -52377649 for a picture of 40 × 10 cells, where the last "
       "cell's position stays within -2147483648 pixels, not '-52377650'"},
      {{"--grid-size", "2147483647", "--layout", "flow"},
       "--grid-size takes at most 51130563 for a picture of 40 × 10 cells, where the page's side "
       "stays within 2147483647 pixels, not '2147483647'"},
      {{"--base-extra", "2147483632"}, ""},
      {{"--base-extra", "2147483633"}, "--base-extra " + base_most + "2147483633'"},
      {{"--base-extra", "2147483640", "--layout", "flow"},
       "--base-extra " + base_most + "2147483640'"},
      {{"--base-extra", "2147483630", "--random-extra", "3"}, ""},
      {{"--base-extra", "2147483630", "--random-extra", "4"},
       "--random-extra takes at most 3 with these font sizes, where the largest stays within "
       "2147483647 pixels, not '4'"},
      {{"--min-size", "2147483647", "--max-size", "0"},
       "--min-size takes a size whose font sizes, with the maximum and the levels, stay within 32 "
       "bits (here from 0 to 4294967294 pixels), not '2147483647'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    std::filesystem::remove(dir / "g.htm");
    const Result r = RunCli(dir, With({"-q", "pic.bmp", "-o", "g.htm"}, c.args));
    if (c.err.empty()) {
      ASSERT_EQ(r.status, 0) << r.err;
      // Every cell written, each at its place in 32 bits.
      const auto lines = DocumentLines(ReadFile(dir / "g.htm"));
      ASSERT_EQ(lines.size(), 3u + 400u);
      static const std::regex cell(
          R"(font-size:(-?\d+)px;position:absolute;left: (-?\d+)px; top: (-?\d+)px;)");
      for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(lines[i], m, cell)) << lines[i];
        EXPECT_GT(std::stoll(m[1]), 0) << lines[i];
        for (int k = 1; k <= 3; ++k) {
          EXPECT_LE(std::stoll(m[k]), 2147483647LL) << lines[i];
          EXPECT_GE(std::stoll(m[k]), -2147483648LL) << lines[i];
        }
      }
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "glyphquilt-cli: " + c.err + try_help);
      EXPECT_FALSE(std::filesystem::exists(dir / "g.htm"));
    }
  }
  // At the largest pitch the last column's cells sit where the classic
  // arithmetic puts them: 41 pitches less half the size.
  ASSERT_EQ(RunCli(dir, {"-q", "pic.bmp", "--grid-size", "52377649", "-o", "g.htm"}).status, 0);
  const auto lines = DocumentLines(ReadFile(dir / "g.htm"));
  EXPECT_NE(lines[41].find("font-size:15px;position:absolute;left: 2147483601px; top: "
                           "104755290px;"),
            std::string::npos)
      << lines[41];
}

// A font name the documents cannot hold, a sheet beyond what they take and
// an opener that is not there.
TEST(Cli, AFontNameNotInUtf8ASheetTooLargeAndNoOpener) {
  TempDir dir;
  WriteFile(dir / "pic.bmp", BlackBmp(40, 10));
  const std::string try_help = "\nTry 'glyphquilt-cli --help' for more information.\n";
  const std::string sides = "takes sides from 1pt to 200 inches (5080mm), not '";
  const struct {
    Args args;
    std::string err;  // empty: written
  } cases[] = {
      {{"--font", "Cr\xE8me", "-o", "f.svg"}, "--font takes a name in UTF-8, not 'Cr\\xE8me'"},
      {{"--font", "Cr\xC3\xA8me\xC3", "-o", "f.svg"},
       "--font takes a name in UTF-8, not 'Cr\xC3\xA8me\\xC3'"},
      {{"--font", "Cr\xC3\xA8me", "-o", "f.svg"}, ""},
      {{"--page", "200inx10in", "-o", "f.svg"}, ""},
      {{"--page", "5080mmx100mm", "-o", "f.svg"}, ""},
      {{"--page", "508cmx10cm", "-o", "f.svg"}, ""},
      {{"--page", "5081mmx100mm", "-o", "f.svg"}, "--page " + sides + "5081mmx100mm'"},
      {{"--page", "201inx10in", "-o", "f.svg"}, "--page " + sides + "201inx10in'"},
      {{"--page", "10inx0.5pt", "-o", "f.svg"}, "--page " + sides + "10inx0.5pt'"},
      {{"--page", "A4", "--poster", "100inx14401pt", "-o", "f.pdf"},
       "--poster " + sides + "100inx14401pt'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const std::string file = c.args.back();
    std::filesystem::remove(dir / file);
    const Result r = RunCli(dir, With({"-q", "--font", "DejaVu Sans", "pic.bmp"}, c.args));
    if (c.err.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      if (HaveCommand("xmllint")) {
        EXPECT_EQ(RunProgram({"xmllint", "--noout", dir / file}).status, 0);
      }
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "glyphquilt-cli: " + c.err + try_help);
      EXPECT_FALSE(std::filesystem::exists(dir / file));
    }
  }
  // The sheet of 5080 mm is the one of 200 inches.
  ASSERT_EQ(RunCli(dir, {"-q", "--page", "5080mmx100mm", "pic.bmp", "-o", "mm.svg"}).status, 0);
  EXPECT_NE(ReadFile(dir / "mm.svg").find("width=\"5080mm\" height=\"100mm\""), std::string::npos);

  // No xdg-open on the PATH: written, and said.
  std::filesystem::create_directory(dir / "empty");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir / "empty").c_str(), 1);
  const Result r = RunCli(dir, {"-q", "pic.bmp", "--open", "-o", "o.htm"});
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "glyphquilt-cli: warning: o.htm: not opened: xdg-open, which opens files on the "
            "desktop, is not installed (not found in PATH)\n");
  EXPECT_EQ(DocumentLines(ReadFile(dir / "o.htm")).size(), 3u + 400u);
}

TEST(Cli, PagesAndSizesBeyondWhatTheDocumentsDrawAreRefused) {
  TempDir dir;
  WriteFile(dir / "wide.bmp", GrayBmp(2500, 2, 0));
  const std::string try_page = "--page SIZE scales the mosaic onto a sheet.\n";
  const std::string too_large =
      " is larger than a PDF or PNG document draws (65535 at most); a "
      "smaller --max-size, --base-extra or --random-extra keeps the "
      "sizes within it.\n";
  const struct {
    Args args;
    std::string err;  // empty: written
  } cases[] = {
      // 2,500 cells 6 pixels apart at 96 pixels per inch: 157 inches wide.
      {{"wide.bmp", "-o", "p.pdf"}, ""},
      {{"wide.bmp", "--grid-size", "8", "-o", "p.pdf"},
       "glyphquilt-cli: the PDF page would be 209 × 1 inches, larger than PDF viewers show (200 "
       "inches a side); " +
           try_page},
      {{"wide.bmp", "--grid-size", "8", "--page", "A4", "-o", "p.pdf"}, ""},
      {{"--max-size", "2147483647", "--page", "A4", "-o", "p.pdf"},
       "glyphquilt-cli: a font size of 2147483647 pixels" + too_large},
      {{"--max-size", "2147483647", "--page", "A4", "-o", "p.png"},
       "glyphquilt-cli: a font size of 2147483647 pixels" + too_large},
      {{"--max-size", "65535", "--width", "3", "--page", "A4", "-o", "p.pdf"}, ""},
      {{"--max-size", "65530", "--random-extra", "7", "--width", "3", "--page", "A4", "-o",
        "p.pdf"},
       "glyphquilt-cli: a font size of 65536 pixels" + too_large},
      // The drawings of a browser draw what they are given.
      {{"--max-size", "2147483647", "--width", "3", "-o", "p.svg"}, ""},
      {{"--max-size", "2147483647", "--width", "3", "-o", "p.htm"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const std::string file = c.args.back();
    std::filesystem::remove(dir / file);
    const Result r = RunCli(dir, With({"-q", "--font", "DejaVu Sans"}, c.args));
    if (c.err.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(std::filesystem::exists(dir / file));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
      EXPECT_FALSE(std::filesystem::exists(dir / file));
    }
  }
}

TEST(Cli, SheetAndPictureOptions) {
  TempDir dir;
  const std::string try_help = "Try 'glyphquilt-cli --help' for more information.\n";
  const std::pair<Args, std::string> usage[] = {
      {{"--format", "gif"}, "--format takes html, svg, pdf or png, not 'gif'"},
      {{"--page", "A6", "-o", "x.pdf"},
       "--page takes A0 to A5, letter, legal, tabloid or WxH with mm, cm, in or pt, not 'A6'"},
      {{"--page", "420x297", "-o", "x.pdf"},
       "--page takes A0 to A5, letter, legal, tabloid or WxH with mm, cm, in or pt, not "
       "'420x297'"},
      {{"--page", "A4", "--margin", "10", "-o", "x.pdf"},
       "--margin takes a length with mm, cm, in or pt, not '10'"},
      {{"--page", "A4", "--orientation", "sideways", "-o", "x.pdf"},
       "--orientation takes auto, portrait or landscape, not 'sideways'"},
      {{"--dpi", "0", "-o", "x.png"}, "--dpi takes a whole number from 1 to 9600, not '0'"},
      {{"--dpi", "72.5", "-o", "x.png"}, "--dpi takes a whole number from 1 to 9600, not '72.5'"},
      {{"--dpi", "99999999999", "-o", "x.png"},
       "--dpi takes a whole number from 1 to 9600, not '99999999999'"},
      {{"--dpi"}, "option '--dpi' needs a value"},
      {{"--page", "A4"}, "--page does not apply to an HTML document"},
      {{"--page", "A4", "--margin", "5mm", "-o", "x.html"},
       "--page does not apply to an HTML document"},
      {{"--margin", "5mm", "-o", "x.pdf"}, "--margin needs --page"},
      {{"--orientation", "portrait", "-o", "x.svg"}, "--orientation needs --page"},
      {{"--dpi", "300", "-o", "x.pdf"}, "--dpi applies to a PNG picture only"},
      {{"--page", "A4", "--dpi", "300", "--format", "svg", "-o", "x.png"},
       "--dpi applies to a PNG picture only"},
      {{"--page", "A5", "--margin", "80mm", "-o", "x.pdf"}, "--margin leaves no room on the page"},
  };
  for (const auto& [args, message] : usage) {
    Result r = RunCli(dir, args);
    EXPECT_EQ(r.status, 2) << Shown(args);
    EXPECT_EQ(r.err, "glyphquilt-cli: " + message + "\n" + try_help) << Shown(args);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()) || !std::filesystem::exists(dir / "x.pdf"));

  // A3 turned to landscape; a sheet in inches at 100 pixels per inch.
  ASSERT_EQ(RunCli(dir, {"-q", "--page", "a3", "--orientation", "landscape", "-o", "p.pdf"}).status,
            0);
  ASSERT_EQ(
      RunCli(dir, {"-q", "--page", "11inx17in", "--margin", "0.5in", "--dpi", "100", "-o", "p.png"})
          .status,
      0);
  const std::string png = ReadFile(dir / "p.png");
  ASSERT_GE(png.size(), 24u);
  auto be32 = [&](std::size_t at) {
    unsigned long v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  // The built-in picture is wide: auto turns the sheet.
  EXPECT_EQ(be32(16), 1700u);
  EXPECT_EQ(be32(20), 1100u);
  if (HaveCommand("pdfinfo")) {
    const gq::test::ProgramResult info = RunProgram({"pdfinfo", dir / "p.pdf"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Page size:       1190.55 x 841.89 pts (A3)"), std::string::npos)
        << info.out;
  }
}

TEST(Cli, PosterOptionsRefuseWhatNoPosterCanFollow) {
  TempDir dir;
  const std::string try_help = "Try 'glyphquilt-cli --help' for more information.\n";
  const std::string pdf_only = "--poster applies to a PDF document only, one page per sheet";
  const std::pair<Args, std::string> usage[] = {
      {{"--poster", "A2", "--page", "A4"}, pdf_only},
      {{"--poster", "A2", "--page", "A4", "-o", "x.svg"}, pdf_only},
      {{"--poster", "A2", "--page", "A4", "-o", "x.png"}, pdf_only},
      {{"--poster", "A2", "--page", "A4", "--format", "html", "-o", "x.pdf"}, pdf_only},
      {{"--poster", "A2", "-o", "x.pdf"}, "--poster needs --page, the sheet the printer takes"},
      {{"--overlap", "5mm", "--page", "A4", "-o", "x.pdf"}, "--overlap needs --poster"},
      {{"--poster", "A6", "--page", "A4", "-o", "x.pdf"},
       "--poster takes A0 to A5, letter, legal, tabloid or WxH with mm, cm, in or pt, not 'A6'"},
      {{"--poster", "A2", "--page", "A4", "--overlap", "5", "-o", "x.pdf"},
       "--overlap takes a length with mm, cm, in or pt, not '5'"},
      // An A4 holds 190 mm across inside margins of 10 mm.
      {{"--poster", "A2", "--page", "A4", "--overlap", "95.5mm", "-o", "x.pdf"},
       "--overlap takes at most half of the sheet inside its margins"},
      // Tiles of 10 mm, 85 x 119 of them.
      {{"--poster", "A0", "--page", "30x30mm", "--overlap", "0", "-o", "x.pdf"},
       "--poster would take more than 1000 sheets of the --page"},
      {{"--poster", "A2", "--page", "A4", "--margin", "150mm", "-o", "x.pdf"},
       "--margin leaves no room on the page"},
      // The margin fits the sheet, not the poster.
      {{"--poster", "30x30mm", "--page", "A4", "--margin", "20mm", "-o", "x.pdf"},
       "--margin leaves no room on the page"},
  };
  for (const auto& [args, message] : usage) {
    Result r = RunCli(dir, args);
    EXPECT_EQ(r.status, 2) << Shown(args);
    EXPECT_EQ(r.err, "glyphquilt-cli: " + message + "\n" + try_help) << Shown(args);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // At the limits: half the sheet as the overlap, and sheets of 10 mm
  // overlapping by 5 mm, 31 x 31 of them.
  EXPECT_EQ(
      RunCli(dir, {"-q", "--poster", "A2", "--page", "A4", "--overlap", "95mm", "-o", "x.pdf"})
          .status,
      0);
  EXPECT_EQ(RunCli(dir, {"-q", "--poster", "160x160mm", "--page", "30x30mm", "--overlap", "5mm",
                         "--margin", "10mm", "-o", "y.pdf"})
                .status,
            0);
}

// pdfinfo's size of each page of a PDF, in points, and the page count.
struct PdfPages {
  int count = 0;
  std::vector<std::string> sizes;  // "595.276 x 841.89 pts (A4)"
};

PdfPages PagesOf(const std::string& pdf) {
  PdfPages pages;
  const gq::test::ProgramResult info = RunProgram({"pdfinfo", pdf});
  std::smatch m;
  if (std::regex_search(info.out, m, std::regex(R"(\nPages:\s+(\d+)\n)"))) {
    pages.count = std::stoi(m[1]);
  }
  const gq::test::ProgramResult each =
      RunProgram({"pdfinfo", "-f", "1", "-l", std::to_string(pages.count), pdf});
  static const std::regex size(R"(Page\s+\d+ size:\s+(.*))");
  for (std::sregex_iterator it(each.out.begin(), each.out.end(), size), end; it != end; ++it) {
    pages.sizes.push_back((*it)[1]);
  }
  return pages;
}

// The sheets a side of the poster takes by the overlap rule: the first
// tile, then one more per tile less the overlap, until the side is covered.
int SheetsAlong(int poster_mm, int tile_mm, int overlap_mm) {
  int sheets = 1;
  while (tile_mm + (sheets - 1) * (tile_mm - overlap_mm) < poster_mm) ++sheets;
  return sheets;
}

TEST(Cli, PosterOfA2OnSheetsOfA4GluesBackIntoTheA2PageInEitherLayout) {
  if (!HaveCommand("pdfinfo") || !HaveCommand("pdftoppm") || !HaveCommand("pdftotext")) {
    GTEST_SKIP() << "no poppler-utils";
  }
  TempDir dir;
  for (const char* layout : {"grid", "flow"}) {
    SCOPED_TRACE(layout);
    const std::string whole_pdf = dir / (std::string(layout) + "-whole.pdf");
    const std::string poster_pdf = dir / (std::string(layout) + "-poster.pdf");
    ASSERT_EQ(RunCli(dir, {"-q", "--layout", layout, "--page", "A2", "-o", whole_pdf}).status, 0);
    const Result run =
        RunCli(dir, {"--layout", layout, "--poster", "A2", "--page", "A4", "-o", poster_pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("glyphquilt-cli: wrote " + poster_pdf + "\n"), std::string::npos)
        << run.err;
    // Every sheet holds its part: none is left out.
    EXPECT_EQ(run.err.find("poster:"), std::string::npos) << run.err;

    // The built-in picture is wide: the A2 lies in landscape, 594 x 420 mm.
    const PdfPages whole = PagesOf(whole_pdf);
    ASSERT_EQ(whole.sizes, std::vector<std::string>{"1683.78 x 1190.55 pts (A2)"});
    // Sheets with 10 mm margins overlapping by 10 mm: 190 x 277 mm of the
    // poster on each portrait sheet, 277 x 190 on a landscape one; the fewer.
    const int portrait = SheetsAlong(594, 190, 10) * SheetsAlong(420, 277, 10);
    const int landscape = SheetsAlong(594, 277, 10) * SheetsAlong(420, 190, 10);
    ASSERT_EQ(portrait, 8);
    ASSERT_EQ(landscape, 9);
    const int columns = SheetsAlong(594, 190, 10), rows = SheetsAlong(420, 277, 10);
    const PdfPages poster = PagesOf(poster_pdf);
    EXPECT_EQ(poster.count, portrait);
    EXPECT_EQ(poster.sizes,
              std::vector<std::string>(std::size_t(portrait), "595.276 x 841.89 pts (A4)"));
    ASSERT_EQ(poster.count, columns * rows);

    // At 50.8 pixels per inch a millimetre is two pixels.
    constexpr double kDpi = 50.8;
    constexpr int kPx = 2;
    const gq::test::GrayImage one = gq::test::RenderPdfPage(whole_pdf, 1, kDpi, dir / "one");
    ASSERT_GE(one.width, 594 * kPx);
    ASSERT_GE(one.height, 420 * kPx);
    const gq::test::SheetGrid grid{columns,   rows,      10 * kPx, 190 * kPx,
                                   277 * kPx, 180 * kPx, 267 * kPx};
    std::vector<gq::test::GrayImage> sheets;
    for (int page = 1; page <= poster.count; ++page) {
      const int row = (page - 1) / columns, column = (page - 1) % columns;
      SCOPED_TRACE("sheet " + std::to_string(page));
      sheets.push_back(gq::test::RenderPdfPage(poster_pdf, page, kDpi, dir / "sheet"));
      const gq::test::GrayImage& sheet = sheets.back();
      ASSERT_GE(sheet.width, 210 * kPx);
      ASSERT_GE(sheet.height, 297 * kPx);
      // Its part of the mosaic: the tile, inked, against the same part of
      // the page.
      const int left = column * grid.step_x, top = row * grid.step_y;
      const int width = std::min(grid.tile_width, 594 * kPx - left);
      const int height = std::min(grid.tile_height, 420 * kPx - top);
      const gq::test::GrayImage tile = sheet.Part(grid.margin, grid.margin, width, height);
      const std::vector<double> ink = gq::test::DarknessBlocks(tile, kPx);
      const double inked = static_cast<double>(std::count_if(
                               ink.begin(), ink.end(), [](double dark) { return dark > 0; })) /
                           static_cast<double>(ink.size());
      EXPECT_GT(inked, 0.01);
      const double part_r = gq::test::Correlation(
          ink, gq::test::DarknessBlocks(one.Part(left, top, width, height), kPx));
      std::printf(
          "%s: sheet %d against its part of the A2 page: correlation %.4f, %.1f %% of "
          "its blocks inked\n",
          layout, page, part_r, 100 * inked);
      EXPECT_GT(part_r, 0.9);
      // Beyond the poster's edge, blank paper.
      const auto blank = [](const gq::test::GrayImage& part) {
        return std::all_of(part.pixels.begin(), part.pixels.end(),
                           [](std::uint8_t v) { return v == 255; });
      };
      EXPECT_TRUE(blank(
          sheet.Part(grid.margin + width, grid.margin, grid.tile_width - width, grid.tile_height)));
      EXPECT_TRUE(blank(sheet.Part(grid.margin, grid.margin + height, grid.tile_width,
                                   grid.tile_height - height)));
      // The label says where it goes, in the margin.
      const gq::test::ProgramResult text = RunProgram(
          {"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), poster_pdf, "-"});
      EXPECT_NE(text.out.find("row " + std::to_string(row + 1) + ", column " +
                              std::to_string(column + 1) + " of 2 \xC3\x97 4"),
                std::string::npos)
          << text.out.substr(text.out.size() > 200 ? text.out.size() - 200 : 0);
      // Cut marks at the four corners of the tile, in the margin: a dark
      // pixel along each edge of the tile just beyond each corner.
      const int mark = 3 * kPx;  // 3 mm out from the corner
      const int x0 = grid.margin, y0 = grid.margin;
      const int x1 = grid.margin + grid.tile_width, y1 = grid.margin + grid.tile_height;
      const auto dark_near = [&](int x, int y) {
        for (int j = -1; j <= 1; ++j) {
          for (int i = -1; i <= 1; ++i) {
            if (sheet.At(x + i, y + j) < 128) return true;
          }
        }
        return false;
      };
      EXPECT_TRUE(dark_near(x0 - mark, y0) && dark_near(x0, y0 - mark));
      EXPECT_TRUE(dark_near(x1 + mark, y0) && dark_near(x1, y0 - mark));
      EXPECT_TRUE(dark_near(x0 - mark, y1) && dark_near(x0, y1 + mark));
      EXPECT_TRUE(dark_near(x1 + mark, y1) && dark_near(x1, y1 + mark));
    }

    // At 72 pixels per inch the tile's edge, 10 mm in, falls inside a pixel:
    // the first sheet's tile starts with the poster's margin of 10 mm, blank
    // paper up to the edge of the tile.
    const gq::test::GrayImage first = gq::test::RenderPdfPage(poster_pdf, 1, 72, dir / "72");
    const int edge = static_cast<int>(10 / 25.4 * 72);
    for (const gq::test::GrayImage& strip : {first.Part(edge, edge, edge, 277 * 72 / 25.4),
                                             first.Part(edge, edge, 190 * 72 / 25.4, edge)}) {
      EXPECT_TRUE(std::all_of(strip.pixels.begin(), strip.pixels.end(),
                              [](std::uint8_t v) { return v == 255; }));
    }

    // The sheets glued, each over the strip it shares with the one before:
    // the A2 page again.
    const gq::test::GrayImage glued = gq::test::JoinSheets(sheets, grid, 594 * kPx, 420 * kPx);
    const double glued_r =
        gq::test::Correlation(gq::test::DarknessBlocks(glued, kPx),
                              gq::test::DarknessBlocks(one.Part(0, 0, 594 * kPx, 420 * kPx), kPx));
    std::printf("%s: A2 poster glued from %d A4 sheets against the A2 page: correlation %.4f\n",
                layout, poster.count, glued_r);
    EXPECT_GE(glued_r, 0.98);
  }
}

TEST(Cli, PosterSheetsFollowTheOverlapAndTheSheetsOrientation) {
  if (!HaveCommand("pdfinfo") || !HaveCommand("pdftotext")) GTEST_SKIP() << "no poppler-utils";
  TempDir dir;
  struct Case {
    Args args;
    const char* grid;  // rows x columns, as the labels give it
    int pages;         // the sheets that hold cells
    const char* size;
  };
  const Case cases[] = {
      // 370 mm across: two portrait tiles of 190 mm overlapping by 10 mm
      // cover it exactly, one more millimetre of overlap takes a third,
      // which holds only the poster's margin and is left out.
      {{"--poster", "370x277mm", "--orientation", "landscape"},
       "1 \xC3\x97 2",
       2,
       "595.276 x 841.89 pts (A4)"},
      {{"--poster", "370x277mm", "--orientation", "landscape", "--overlap", "11mm"},
       "1 \xC3\x97 3",
       2,
       "595.276 x 841.89 pts (A4)"},
      {{"--poster", "370x277mm", "--orientation", "landscape", "--overlap", "0.43in"},
       "1 \xC3\x97 3",
       2,
       "595.276 x 841.89 pts (A4)"},
      // A landscape sheet holds it whole.
      {{"--poster", "277x190mm", "--orientation", "landscape"},
       "1 \xC3\x97 1",
       1,
       "841.89 x 595.276 pts (A4)"},
      // A1 on A4: 5 x 3 portrait sheets rather than 4 x 4 landscape ones.
      {{"--poster", "A1"}, "3 \xC3\x97 5", 15, "595.276 x 841.89 pts (A4)"},
  };
  for (const Case& c : cases) {
    const Args args = With({"-q", "--page", "A4", "-o", "p.pdf"}, c.args);
    ASSERT_EQ(RunCli(dir, args).status, 0) << Shown(args);
    const PdfPages pages = PagesOf(dir / "p.pdf");
    EXPECT_EQ(pages.count, c.pages) << Shown(args);
    EXPECT_EQ(pages.sizes, std::vector<std::string>(std::size_t(c.pages), c.size)) << Shown(args);
    const gq::test::ProgramResult first =
        RunProgram({"pdftotext", "-f", "1", "-l", "1", dir / "p.pdf", "-"});
    EXPECT_NE(first.out.find("row 1, column 1 of " + std::string(c.grid)), std::string::npos)
        << Shown(args);
  }
}

TEST(Cli, PosterLeavesOutTheSheetsThatHoldNoCellAndNamesThem) {
  if (!HaveCommand("pdfinfo") || !HaveCommand("pdftoppm") || !HaveCommand("pdftotext")) {
    GTEST_SKIP() << "no poppler-utils";
  }
  TempDir dir;
  // The full grid of sheets, and the rows of it written (from 1), every
  // column of each; none for a poster without cells, which keeps its first
  // sheet.
  struct Sheets {
    int rows, columns;
    bool landscape;
    int first_kept = 0, last_kept = 0;
  };
  struct Case {
    const char* what;
    Args args;           // beside the poster and its sheet
    const char* poster;  // --poster, and --page for the page of the poster's size
    Sheets sheets;
    const char* warning;
  };
  const char* top_and_bottom =
      "poster: left out 6 sheets that hold no cell: row 1, column 1; row 1, column 2; row 1, "
      "column 3; row 5, column 1; row 5, column 2; row 5, column 3";
  const char* none =
      "poster: no sheet holds a cell; only the first of its 15 sheets (row 1, column 1) is "
      "written";
  const Case cases[] = {
      // The wide mosaic across a standing A1, on 3 x 5 landscape sheets: the
      // top and bottom rows lie beyond it.
      {"grid, standing A1",
       {"--orientation", "portrait"},
       "A1",
       {5, 3, true, 2, 4},
       top_and_bottom},
      {"flow, standing A1",
       {"--layout", "flow", "--orientation", "portrait"},
       "A1",
       {5, 3, true, 2, 4},
       top_and_bottom},
      // Laid out 1000 x 560 mm on 4 x 4 landscape sheets, the last row starts
      // 3 mm below the mosaic's last ink: the glyphs of the bottom cells come
      // that near, and ink nothing of it.
      {"last row just below the mosaic",
       {},
       "560x1000mm",
       {4, 4, true, 1, 3},
       "poster: left out 4 sheets that hold no cell: row 4, column 1; row 4, column 2; row 4, "
       "column 3; row 4, column 4"},
      // Without a cell the first sheet stays, so that the PDF has a page. The
      // grid's page without cells stands, the flowing frame keeps the
      // picture's shape.
      {"no cell", {"--base-extra", "-100"}, "A1", {5, 3, true}, none},
      {"no cell, flowing", {"--layout", "flow", "--base-extra", "-100"}, "A1", {3, 5, false}, none},
  };
  constexpr double kDpi = 50.8;  // two pixels a millimetre
  constexpr int kPx = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Sheets& cut = c.sheets;
    const Args args = With({"--poster", c.poster, "--page", "A4", "-o", "p.pdf"}, c.args);
    const Result run = RunCli(dir, args);
    ASSERT_EQ(run.status, 0) << Shown(args) << "\n" << run.err;
    EXPECT_NE(run.err.find("glyphquilt-cli: warning: " + std::string(c.warning) + "\n"),
              std::string::npos)
        << run.err;
    const bool cells = cut.first_kept > 0;
    const int kept = cells ? (cut.last_kept - cut.first_kept + 1) * cut.columns : 1;
    const PdfPages pages = PagesOf(dir / "p.pdf");
    ASSERT_EQ(pages.count, kept) << run.err;

    const int tile_width = cut.landscape ? 277 : 190, tile_height = cut.landscape ? 190 : 277;
    const gq::test::SheetGrid grid{cut.columns,
                                   cut.rows,
                                   10 * kPx,
                                   tile_width * kPx,
                                   tile_height * kPx,
                                   (tile_width - 10) * kPx,
                                   (tile_height - 10) * kPx};
    // Blank paper in the place of a sheet left out.
    std::vector<gq::test::GrayImage> sheets(std::size_t(cut.rows) * std::size_t(cut.columns));
    const std::string of =
        " of " + std::to_string(cut.rows) + " \xC3\x97 " + std::to_string(cut.columns);
    for (int page = 1; page <= pages.count; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const int row = std::max(cut.first_kept, 1) + (page - 1) / cut.columns;
      const int column = 1 + (page - 1) % cut.columns;
      // Its label names its place in the full grid of sheets.
      const gq::test::ProgramResult text =
          RunProgram({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page),
                      dir / "p.pdf", "-"});
      EXPECT_NE(
          text.out.find("row " + std::to_string(row) + ", column " + std::to_string(column) + of),
          std::string::npos)
          << text.out.substr(text.out.size() > 200 ? text.out.size() - 200 : 0);
      gq::test::GrayImage& sheet =
          sheets[std::size_t(row - 1) * std::size_t(cut.columns) + std::size_t(column - 1)];
      sheet = gq::test::RenderPdfPage(dir / "p.pdf", page, kDpi, dir / "sheet");
      // Inked where it holds cells, else blank.
      const std::vector<double> ink = gq::test::DarknessBlocks(
          sheet.Part(grid.margin, grid.margin, grid.tile_width, grid.tile_height), kPx);
      EXPECT_EQ(*std::max_element(ink.begin(), ink.end()) > 0, cells);
    }
    if (!cells) continue;

    // Glued back with blank paper for the sheets left out: the page of the
    // poster's size, nothing drawn left out with them.
    const Args page_args = With({"-q", "--page", c.poster, "-o", "whole.pdf"}, c.args);
    ASSERT_EQ(RunCli(dir, page_args).status, 0) << Shown(page_args);
    const gq::test::GrayImage one =
        gq::test::RenderPdfPage(dir / "whole.pdf", 1, kDpi, dir / "one");
    const gq::test::GrayImage glued = gq::test::JoinSheets(sheets, grid, one.width, one.height);
    const double r = gq::test::Correlation(gq::test::DarknessBlocks(glued, kPx),
                                           gq::test::DarknessBlocks(one, kPx));
    std::printf("%s: %d of %d sheets glued back against the page: correlation %.4f\n", c.what, kept,
                cut.rows * cut.columns, r);
    EXPECT_GE(r, 0.98);
  }
}

using gq::test::ScopedEnv;

TEST(Cli, APdfIsTheSameOnEveryRunAndDatedBySourceDateEpoch) {
  TempDir dir, again;
  const Args run = {"-q", "--font", "DejaVu Sans", "--width", "40", "-o"};
  {
    const ScopedEnv unset("SOURCE_DATE_EPOCH", nullptr);
    ASSERT_EQ(RunCli(dir, With(run, {"p.pdf"})).status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // into another second
    ASSERT_EQ(RunCli(again, With(run, {"p.pdf"})).status, 0);
    EXPECT_TRUE(ReadFile(dir / "p.pdf") == ReadFile(again / "p.pdf"));
    EXPECT_TRUE(std::regex_search(ReadFile(dir / "p.pdf"),
                                  std::regex(R"(/CreationDate \((D:)?19700101000000)")));
  }
  struct Case {
    const char* epoch;
    const char* date;  // in the PDF, in UTC
  };
  const Case cases[] = {
      {"1700000000", "20231114221320"},
      {"0", "19700101000000"},
      // not a number of seconds: the fixed date
      {"soon", "19700101000000"},
      {"-5", "19700101000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.epoch);
    const ScopedEnv epoch("SOURCE_DATE_EPOCH", c.epoch);
    ASSERT_EQ(RunCli(dir, With(run, {"e.pdf"})).status, 0);
    const std::string bytes = ReadFile(dir / "e.pdf");
    // cairo 1.16 leaves out the prefix "D:" of a date it is given.
    for (const char* key : {"/CreationDate", "/ModDate"}) {
      EXPECT_TRUE(std::regex_search(bytes, std::regex(std::string(key) + R"( \((D:)?)" + c.date)))
          << key;
    }
  }
  if (HaveCommand("pdfinfo")) {
    const ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
    ASSERT_EQ(RunCli(dir, With(run, {"e.pdf"})).status, 0);
    const ScopedEnv utc("TZ", "UTC");
    const gq::test::ProgramResult info = RunProgram({"pdfinfo", "-isodates", dir / "e.pdf"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(CreationDate:\s+2023-11-14T22:13:20)")))
        << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(ModDate:\s+2023-11-14T22:13:20)")))
        << info.out;
  }
}

TEST(Cli, ColourOptionColoursEveryFormatAndChangesNothingElse) {
  TempDir dir;
  const auto bmp = gq::test::BmpFile(
      gq::test::Rgb24Fields({{0xFF0000, 0x00FF00, 0xFFFFFF}, {0x1A2B3C, 0x0000FF, 0x808080}}));
  WriteFile(dir / "rgb.bmp", std::string(bmp.begin(), bmp.end()));
  // A document without the second the PDF records it was made in.
  auto read = [&](const std::string& name) {
    std::string bytes = ReadFile(dir / name);
    const std::size_t at = bytes.find("/CreationDate (");
    if (at != std::string::npos) bytes.erase(at, bytes.find(')', at) - at);
    return bytes;
  };
  for (const std::string ext : {"htm", "svg", "pdf", "png"}) {
    SCOPED_TRACE(ext);
    const Args run = {"-q", "--font", "DejaVu Sans", "--random-extra", "5", "rgb.bmp", "-o"};
    ASSERT_EQ(RunCli(dir, With(run, {"plain." + ext})).status, 0);
    ASSERT_EQ(RunCli(dir, With(run, {"colour." + ext, "--colour"})).status, 0);
    ASSERT_EQ(RunCli(dir, With(run, {"color." + ext, "--color"})).status, 0);
    EXPECT_TRUE(read("colour." + ext) == read("color." + ext));
    EXPECT_FALSE(read("colour." + ext) == read("plain." + ext));
  }
  // In HTML, the colour of each pixel after the size, and nothing else
  // changed: the same cells, sizes and random draws.
  const auto lines = DocumentLines(ReadFile(dir / "colour.htm"));
  const auto plain = DocumentLines(ReadFile(dir / "plain.htm"));
  ASSERT_EQ(lines.size(), 3u + 5u);
  ASSERT_EQ(plain.size(), lines.size());
  const char* colours[] = {"ff0000", "00ff00", "1a2b3c", "0000ff", "808080"};
  for (int i = 0; i < 5; ++i) {
    std::string expected = plain[2 + i];
    expected.insert(expected.find("position:"), std::string("color:#") + colours[i] + ";");
    EXPECT_EQ(lines[2 + i], expected);
  }
  EXPECT_EQ(lines[0], plain[0]);
  EXPECT_EQ(lines[1], plain[1]);
  EXPECT_EQ(lines[7], plain[7]);
}

TEST(Cli, DocumentFailuresAndFontWarnings) {
  TempDir dir;
  for (const char* format : {"html", "svg", "pdf", "png"}) {
    Result r = RunCli(dir, {"--font", "DejaVu Sans", "-o", "/dev/full", "--format", format});
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(r.err, "glyphquilt-cli: /dev/full: E/A-Fehler 112.\n") << format;
    r = RunCli(dir, {"--font", "DejaVu Sans", "-o", std::string("nodir/out.") + format});
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(r.err,
              std::string("glyphquilt-cli: nodir/out.") + format + ": Datei nicht gefunden.\n")
        << format;
  }
  // The font put in place of one that is not installed is named.
  const std::string substitute = [&] {
    const gq::test::ProgramResult r =
        RunProgram({"fc-match", "-f", "%{family[0]}", "No Such Font 17"});
    return r.status == 0 ? r.out : std::string();
  }();
  ASSERT_FALSE(substitute.empty());
  Result r = RunCli(dir, {"--font", "No Such Font 17", "-o", "f.pdf"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "glyphquilt-cli: warning: font 'No Such Font 17' is not installed; using '" +
                       substitute + "'\nglyphquilt-cli: wrote " + (dir / "f.pdf") + "\n");
  // The HTML document leaves the font to the browser.
  EXPECT_EQ(RunCli(dir, {"-q", "--font", "No Such Font 17"}).err, "");
}

}  // namespace

namespace {

using gq::test::CellGlyphs;
using gq::test::Scripts;
using gq::test::Utf16Bytes;

TEST(Cli, UnicodeKeepsEveryClusterWhateverTheFileEncoding) {
  TempDir dir;
  const auto& sample = Scripts();
  WriteFile(dir / "utf8.txt", sample.utf8);
  WriteFile(dir / "mark.txt", "\xEF\xBB\xBF" + sample.utf8);
  WriteFile(dir / "le.txt", Utf16Bytes(sample.utf16, false));
  WriteFile(dir / "be.txt", Utf16Bytes(sample.utf16, true));

  Result r = RunCli(
      dir, {"-q", "--unicode", "-t", "utf8.txt", "-o", "utf8.htm", "--font", "Cr\xC3\xA8me"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string doc = ReadFile(dir / "utf8.htm");
  const auto lines = DocumentLines(doc);
  EXPECT_EQ(lines[0].find("<html><head><meta http-equiv=\"Content-Type\" "
                          "content=\"text/html; charset=utf-8\"><title>"),
            lines[0].find("<html>"));
  // The font name stays UTF-8 in the title and the style.
  EXPECT_NE(
      lines[1].find("Font: Cr\xC3\xA8me)</title></head><body style=\"font-family:'Cr\xC3\xA8me'"),
      std::string::npos);
  const std::vector<std::string> glyphs = CellGlyphs(doc);
  ASSERT_EQ(glyphs.size(), 11328u);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    std::string expected = sample.clusters[i % sample.clusters.size()];
    if (expected == "&") expected = "&amp;";
    if (expected == "<") expected = "&lt;";
    if (expected == ">") expected = "&gt;";
    ASSERT_EQ(glyphs[i], expected) << "cell " << i;
  }

  // The same text from every encoding with a mark, and from standard input.
  for (const char* name : {"mark.txt", "le.txt", "be.txt"}) {
    r = RunCli(dir, {"-q", "--unicode", "--font", "Cr\xC3\xA8me", "-o", "other.htm", "-t", name});
    ASSERT_EQ(r.status, 0) << name << r.err;
    EXPECT_TRUE(ReadFile(dir / "other.htm") == doc) << name;
  }
  r = RunCli(dir, {"-q", "--unicode", "--font", "Cr\xC3\xA8me", "-t", "-", "-o", "-"},
             {.stdin_file = "le.txt", .stdout_file = "piped.htm"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(dir / "piped.htm") == doc);
  // A file that is neither UTF-8 nor UTF-16 with its mark is Windows-1252.
  WriteFile(dir / "cp1252.txt", "Cr\xE8me\n");
  ASSERT_EQ(RunCli(dir, {"-q", "--unicode", "-t", "cp1252.txt", "-o", "cp.htm"}).status, 0);
  const auto cp = CellGlyphs(ReadFile(dir / "cp.htm"));
  EXPECT_EQ(std::vector<std::string>(cp.begin(), cp.begin() + 6),
            (std::vector<std::string>{"C", "r", "\xC3\xA8", "m", "e", "C"}));
}

TEST(Cli, WithoutUnicodeWhatTheCodePageLacksIsCountedInAWarning) {
  TempDir dir;
  WriteFile(dir / "greek.txt", "\xCE\xB1\xCE\xB2\xCE\xB3 caf\xC3\xA9 ?\n");
  WriteFile(dir / "plain.txt", "caf\xC3\xA9 ?\n");
  Result r = RunCli(dir, {"-q", "-t", "greek.txt"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "glyphquilt-cli: warning: greek.txt: 3 characters of the text are not in Windows-1252 "
            "and became '?'; --unicode keeps them\n");
  const auto glyphs = CellGlyphs(ReadFile(dir / "output.htm"));
  EXPECT_EQ(std::vector<std::string>(glyphs.begin(), glyphs.begin() + 9),
            (std::vector<std::string>{"?", "?", "?", " ", "c", "a", "f", "\xE9", " "}));
  // The header stays as it was.
  EXPECT_EQ(DocumentLines(ReadFile(dir / "output.htm"))[0].find("<meta"), std::string::npos);
  r = RunCli(dir, {"-q", "-t", "-"}, {.stdin_file = "greek.txt"});
  EXPECT_EQ(r.err,
            "glyphquilt-cli: warning: standard input: 3 characters of the text are not in "
            "Windows-1252 and became '?'; --unicode keeps them\n");
  // A literal '?' and what the code page holds are no loss.
  EXPECT_EQ(RunCli(dir, {"-q", "-t", "plain.txt"}).err, "");
  WriteFile(dir / "one.txt", "\xE2\x82\xAC\xE2\x88\x9E\n");
  EXPECT_EQ(RunCli(dir, {"-q", "-t", "one.txt"}).err,
            "glyphquilt-cli: warning: one.txt: 1 character of the text is not in Windows-1252 "
            "and became '?'; --unicode keeps them\n");
  // UTF-16 is no Windows-1252 either.
  WriteFile(dir / "le.txt", Utf16Bytes(u"Hi\n", false));
  EXPECT_EQ(RunCli(dir, {"-q", "-t", "le.txt"}).err,
            "glyphquilt-cli: warning: le.txt: the text is UTF-16, read here byte by byte as "
            "Windows-1252; --unicode reads it as UTF-16\n");
}

TEST(Cli, ZeroBytesInATextAreToldAndStrictRefusesThem) {
  TempDir dir;
  WriteFile(dir / "zero.txt", std::string("one\0two\n", 8));
  WriteFile(dir / "le.txt", Utf16Bytes(u"Hello there\n", false).substr(2));
  WriteFile(dir / "be.txt", Utf16Bytes(u"Hello there\n", true).substr(2));
  const std::string zero =
      "zero.txt: the text holds a zero byte at byte 3; what follows it is left out";
  const std::string utf16 =
      ": the text looks like UTF-16 without its byte-order mark, and is read as bytes up to its "
      "first zero byte; saved as UTF-8, or as UTF-16 with its mark, it is read whole";
  const std::pair<std::string, std::string> files[] = {
      {"zero.txt", zero}, {"le.txt", "le.txt" + utf16}, {"be.txt", "be.txt" + utf16}};
  for (const auto& [file, said] : files) {
    for (bool unicode : {false, true}) {
      SCOPED_TRACE(file + (unicode ? " --unicode" : ""));
      Args run = {"-q", "-t", file, "-o", "z.htm"};
      if (unicode) run.push_back("--unicode");
      Result r = RunCli(dir, run);
      EXPECT_EQ(r.status, said.rfind("be.txt", 0) == 0 ? 1 : 0);  // big-endian: no character
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "glyphquilt-cli: warning: " + said + "\n");
      std::filesystem::remove(dir / "z.htm");
      r = RunCli(dir, With(run, {"--strict"}));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "glyphquilt-cli: " + said + ".\n");
      EXPECT_FALSE(std::filesystem::exists(dir / "z.htm"));
    }
  }
  // From standard input, named as such.
  Result r = RunCli(dir, {"-q", "-t", "-", "-o", "z.htm"}, {dir / "zero.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "glyphquilt-cli: warning: standard input: the text holds a zero byte at byte 3; "
            "what follows it is left out\n");
}

TEST(Cli, AClusterOfManyMarksIsCutWithOneWarning) {
  TempDir dir;
  std::string marks;
  for (int i = 0; i < 20000; ++i) marks += "\xCC\x81";  // U+0301, 40 KB
  WriteFile(dir / "marks.txt", "a" + marks + "b" + marks + "\ncd\n");
  WriteFile(dir / "few.txt",
            "a\xCC\x81\xCC\x88"
            "b\n");
  const std::string warning =
      "glyphquilt-cli: warning: the text holds 2 grapheme clusters of more than 31 characters "
      "(combining marks, joiners); a cell holds its first 31\n";
  for (const char* format : {"htm", "svg", "pdf"}) {
    SCOPED_TRACE(format);
    const std::string out = std::string("m.") + format;
    Result r = RunCli(dir, {"-q", "--unicode", "--font", "DejaVu Sans", "-t", "marks.txt",
                            "--width", "40", "-o", out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, warning);
    // 40 x 20 cells of at most 61 bytes of cluster each
    EXPECT_LT(std::filesystem::file_size(dir / out), 400000u);
  }
  const auto glyphs = CellGlyphs(ReadFile(dir / "m.htm"));
  ASSERT_GE(glyphs.size(), 4u);
  std::string cut = "a";
  for (int i = 0; i < 30; ++i) cut += "\xCC\x81";
  EXPECT_EQ(glyphs[0], cut);
  EXPECT_EQ(glyphs[2], "c");
  // A few marks are no warning.
  EXPECT_EQ(RunCli(dir, {"-q", "--unicode", "-t", "few.txt", "--width", "40"}).err, "");
}

TEST(Cli, UnicodeFeedRulesAndEveryFormat) {
  TempDir dir;
  // Upper case by the full mappings, every white space skipped: the no-break
  // space and the ideographic space too.
  WriteFile(dir / "t.txt", "\xC3\x9F\xC2\xA0\xC3\xA9\xE3\x80\x80x\n");
  ASSERT_EQ(
      RunCli(dir, {"-q", "--unicode", "--case", "upper", "--skip-spaces", "-t", "t.txt"}).status,
      0);
  const auto glyphs = CellGlyphs(ReadFile(dir / "output.htm"));
  EXPECT_EQ(std::vector<std::string>(glyphs.begin(), glyphs.begin() + 5),
            (std::vector<std::string>{"S", "S", "\xC3\x89", "X", "S"}));
  for (const char* format : {"svg", "pdf", "png"}) {
    Result r = RunCli(dir, {"-q", "--unicode", "-t", "t.txt", "--format", format, "-o", "out"});
    EXPECT_EQ(r.status, 0) << format << r.err;
  }
  EXPECT_EQ(RunCli(dir, {"--unicode=yes"}).status, 2);
}

}  // namespace

namespace {

// The option lines of a usage text: from the first line that starts with
// "  -" to the last line of that block, every line of which is indented.
std::vector<std::string> OptionLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (lines.empty() && line.rfind("  -", 0) != 0) continue;
    if (line.rfind("  ", 0) != 0) break;
    lines.push_back(line);
  }
  return lines;
}

TEST(Cli, ReadmeShowsTheOptionsOfHelp) {
  TempDir dir;
  const Result help = RunCli(dir, {"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  const std::vector<std::string> options = OptionLines(help.out);
  ASSERT_FALSE(options.empty());
  EXPECT_EQ(options.front().rfind("  -p, --picture", 0), 0u) << options.front();
  EXPECT_NE(options.back().find("--version"), std::string::npos) << options.back();

  // The usage block of the section on the tool.
  const std::string readme = ReadFile(GQ_README);
  const std::size_t section = readme.find("\n## The command-line tool\n");
  ASSERT_NE(section, std::string::npos);
  const std::size_t open = readme.find("\n```\n", section);
  ASSERT_NE(open, std::string::npos);
  const std::size_t close = readme.find("\n```\n", open + 1);
  ASSERT_NE(close, std::string::npos);
  // As one text each, so that a failure shows the lines that differ.
  auto joined = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  };
  EXPECT_EQ(joined(OptionLines(readme.substr(open + 5, close - open - 5))), joined(options));
}

}  // namespace

namespace {

const std::string kData = std::string(GQ_TEST_DATA) + "/";

// A file of every kind the tool reads, by its own extension.
const std::pair<const char*, std::string> kKindFixtures[] = {
    {"bmp", "bmpsuite/g/pal8.bmp"},
    {"jpg", "jpeg/testorig.jpg"},
    {"png", "pngsuite/png/basn2c08.png"},
    {"webp", "pictures/webp/lossy-rgb.webp"},
    {"tif", "pictures/tiff/rgb8-deflate.tif"},
    {"gif", "pictures/gif/palette.gif"},
};

TEST(Cli, APictureFromAPipeOrUnderAnyNameGivesTheDocumentOfItsOwnName) {
  TempDir dir;
  WriteFile(dir / "words.txt", "pipes and names");
  const Args run = {"-q", "--width", "40", "-t", "words.txt"};
  WriteFile(dir / "icon.ico", BlackIco(32, 10));
  std::vector<std::string> kinds = {"ico"};
  for (const auto& [kind, fixture] : kKindFixtures) {
    WriteFile(dir / ("pic." + std::string(kind)), ReadFile(kData + fixture));
    kinds.push_back(kind);
  }
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    const std::string file = kind == "ico" ? "icon.ico" : "pic." + kind;
    ASSERT_EQ(RunCli(dir, With(run, {file, "-o", "ref.htm"})).status, 0);
    const std::string ref = ReadFile(dir / "ref.htm");
    // Standard input as - or by name, through a pipe and from a file, and
    // a FIFO.
    const std::string tool = "\"$1\" -q --width 40 -t words.txt ";
    for (const std::string& script :
         {"cat " + file + " | " + tool + "- -o x.htm",
          "cat " + file + " | " + tool + "/dev/stdin -o x.htm", tool + "- -o x.htm < " + file,
          tool + "-p - -o x.htm < " + file,
          "cat " + file + " > fifo & " + tool + "fifo -o x.htm; wait"}) {
      SCOPED_TRACE(script);
      std::filesystem::remove(dir / "x.htm");
      const Result r = RunShell(dir, script);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(ReadFile(dir / "x.htm"), ref);
    }
    // Without extension, silently; under another kind's name, with a
    // warning.
    std::filesystem::copy_file(dir / file, dir / "nameless",
                               std::filesystem::copy_options::overwrite_existing);
    Result r = RunCli(dir, With(run, {"nameless", "-o", "x.htm"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir / "x.htm"), ref);
    const std::string other = kind == "png" ? "misnamed.jpg" : "misnamed.png";
    std::filesystem::copy_file(dir / file, dir / other,
                               std::filesystem::copy_options::overwrite_existing);
    r = RunCli(dir, With(run, {other, "-o", "x.htm"}));
    EXPECT_EQ(r.status, 0);
    const std::string name =
        kind == "jpg"    ? "JPEG"
        : kind == "tif"  ? "TIFF"
        : kind == "webp" ? "WebP"
                         : std::string(1, kind[0] - 32) + char(kind[1] - 32) + char(kind[2] - 32);
    EXPECT_EQ(r.err, "glyphquilt-cli: warning: " + other + ": holds a " + name +
                         " picture; read as " + name + "\n");
    EXPECT_EQ(ReadFile(dir / "x.htm"), ref);
    // --strict fails where the name is not the kind.
    EXPECT_EQ(RunCli(dir, With(run, {"--strict", other, "-o", "x.htm"})).status, 1);
  }
  // Bytes of no kind from a pipe keep the refusal of a file without
  // extension; standard input is the picture or the text, not both.
  Result r = RunShell(dir, "echo junk | \"$1\" -q - -o x.htm");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "glyphquilt-cli: -: Unbekannte Bilddateierweiterung (.)\n");
  for (const Args& args : {Args{"-", "-t", "-"}, Args{"/dev/stdin", "-t", "/dev/fd/0"},
                           Args{"-t", "/dev/stdin", "-p", "-"}}) {
    r = RunCli(dir, args);
    EXPECT_EQ(r.status, 2) << Shown(args);
    EXPECT_EQ(r.err,
              "glyphquilt-cli: standard input can be the picture or the text (-t -), not both\n"
              "Try 'glyphquilt-cli --help' for more information.\n")
        << Shown(args);
  }
}

TEST(Cli, ShortOptionsBundleAsGetoptTakesThem) {
  TempDir dir;
  WriteFile(dir / "pic.bmp", BlackBmp(20, 8));
  ASSERT_EQ(RunCli(dir, {"-q", "-o", "ref.htm", "pic.bmp"}).status, 0);
  const std::string ref = ReadFile(dir / "ref.htm");
  for (const Args& args : {Args{"-qo", "x.htm", "pic.bmp"}, Args{"-qox.htm", "pic.bmp"},
                           Args{"-qqp", "pic.bmp", "-ox.htm"}, Args{"-qpbic.bmp", "-o", "x.htm"}}) {
    SCOPED_TRACE(Shown(args));
    std::filesystem::remove(dir / "x.htm");
    const Result r = RunCli(dir, args);
    if (args[0] == "-qpbic.bmp") {
      // -p takes the rest of its argument as the picture.
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "glyphquilt-cli: bic.bmp: Datei " + (dir / "bic.bmp") +
                           " kann nicht geöffnet werden. Das System kann die angegebene Datei "
                           "nicht finden.\n");
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir / "x.htm"), ref);
  }
  const struct {
    Args args;
    std::string err;
  } refused[] = {
      {{"-qz"}, "unknown option '-z'"},
      {{"-zq"}, "unknown option '-zq'"},
      {{"-qo"}, "option '-o' needs a value"},
      {{"-hx"}, "unknown option '-x'"},
  };
  for (const auto& c : refused) {
    const Result r = RunCli(dir, c.args);
    EXPECT_EQ(r.status, 2) << Shown(c.args);
    EXPECT_EQ(r.err,
              "glyphquilt-cli: " + c.err + "\nTry 'glyphquilt-cli --help' for more information.\n")
        << Shown(c.args);
  }
}

TEST(Cli, SvgzIsTheSvgCompressedAndOtherExtensionsAreUsageErrors) {
  if (!HaveCommand("gunzip")) GTEST_SKIP() << "no gunzip";
  TempDir dir;
  WriteFile(dir / "pic.bmp", BlackBmp(20, 8));
  ASSERT_EQ(RunCli(dir, {"-q", "--font", "DejaVu Sans", "pic.bmp", "-o", "m.svg"}).status, 0);
  for (const Args& args :
       {Args{"-o", "m.svgz"}, Args{"-o", "M.SVGZ"}, Args{"--format", "svg", "-o", "f.svgz"}}) {
    SCOPED_TRACE(Shown(args));
    const Result r = RunCli(dir, With({"-q", "--font", "DejaVu Sans", "pic.bmp"}, args));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string file = args.back();
    EXPECT_EQ(Head(dir / file, 2), "\x1f\x8b");
    const Result unzipped = RunShell(dir, "gunzip -c " + file);
    EXPECT_EQ(unzipped.status, 0);
    EXPECT_EQ(unzipped.out, ReadFile(dir / "m.svg"));
  }
  // A target that cannot be written fails before the run, and leaves no
  // temporary file.
  Result r = RunCli(dir, {"-q", "pic.bmp", "-o", "nodir/m.svgz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "glyphquilt-cli: nodir/m.svgz: Datei nicht gefunden.\n");
  for (const auto& [name, extension] :
       {std::pair{"x.txt", "txt"}, std::pair{"x.PS", "PS"}, std::pair{"x.svg.bak", "bak"}}) {
    r = RunCli(dir, {"-q", "-o", name});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.err, "glyphquilt-cli: '" + std::string(name) + "' names a ." +
                         std::string(extension) +
                         " file, which the tool does not write; it writes HTML, SVG, PDF and PNG "
                         "(.htm or .html, .svg, .svgz, .pdf, .png), and --format chooses the "
                         "format whatever the name\n"
                         "Try 'glyphquilt-cli --help' for more information.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / name));
  }
}

TEST(Cli, AnIconOfPngEntriesIsReadAsItsLargestPng) {
  TempDir dir;
  const std::string png = ReadFile(kData + "pngsuite/png/basn2c08.png");
  WriteFile(dir / "pic.png", png);
  // A directory of two entries: a bitmap icon of 32 x 10, then the PNG of
  // 32 x 32 after it.
  const std::string bitmap = BlackIco(32, 10);
  const std::string dib = bitmap.substr(6 + 16);
  std::string file(6 + 2 * 16, '\0');
  const auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(2, 1, 2);
  put(4, 2, 2);
  file.replace(6, 16, bitmap.substr(6, 16));
  put(6 + 12, 6 + 2 * 16, 4);
  file[22] = 32;
  file[23] = 32;
  put(22 + 4, 1, 2);
  put(22 + 6, 32, 2);
  put(22 + 8, static_cast<std::uint32_t>(png.size()), 4);
  put(22 + 12, static_cast<std::uint32_t>(6 + 2 * 16 + dib.size()), 4);
  file += dib + png;
  WriteFile(dir / "both.ico", file);
  ASSERT_EQ(RunCli(dir, {"-q", "pic.png", "-o", "ref.htm"}).status, 0);
  const Result r = RunCli(dir, {"-q", "both.ico", "-o", "x.htm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir / "x.htm"), ReadFile(dir / "ref.htm"));
}

TEST(Cli, ANumberOptionTheRunCannotConvertIsNamed) {
  TempDir dir;
  for (const char* option :
       {"--levels", "--min-size", "--max-size", "--base-extra", "--random-extra", "--grid-size"}) {
    const Result r = RunCli(dir, {"-q", option, "abc"});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, "glyphquilt-cli: " + std::string(option) +
                         ": 'abc' ist kein gültiger Integerwert.\n");
  }
  // Of two, the one the run converts first.
  const Result r = RunCli(dir, {"-q", "--levels", "x1", "--min-size", "y2"});
  EXPECT_EQ(r.err, "glyphquilt-cli: --min-size: 'y2' ist kein gültiger Integerwert.\n");
}

}  // namespace

namespace {

// The shared photos, by name; none where the folder is not there.
std::vector<std::filesystem::path> SharedPhotos() {
  std::vector<std::filesystem::path> photos;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(GQ_SHARED_PHOTOS, ec)) {
    if (e.path().extension() == ".jpg") photos.push_back(e.path());
  }
  std::sort(photos.begin(), photos.end());
  return photos;
}

TEST(Cli, ABatchWritesEachPictureAsItsSingleCallAndNamesTheOnesThatFail) {
  std::vector<std::filesystem::path> photos = SharedPhotos();
  if (photos.size() < 3) GTEST_SKIP() << "no shared photos in " << GQ_SHARED_PHOTOS;
  photos.resize(3);
  TempDir dir;
  WriteFile(dir / "broken.jpg", "junk");
  WriteFile(dir / "small.bmp", BlackBmp(30, 12));
  const Args run = {"--width", "60", "--font", "DejaVu Sans"};
  Args pictures;
  for (const auto& photo : photos) pictures.push_back(photo.string());
  pictures.insert(pictures.begin() + 1, "broken.jpg");
  pictures.push_back("small.bmp");
  // The single calls.
  std::vector<std::string> single;
  for (const std::string& picture : pictures) {
    std::filesystem::remove(dir / "single.svg");
    RunCli(dir, With(run, {"-q", picture, "-o", "single.svg"}));
    single.push_back(std::filesystem::exists(dir / "single.svg") ? ReadFile(dir / "single.svg")
                                                                 : "");
  }
  ASSERT_EQ(single[1], "");
  const auto stem = [](const std::string& picture) {
    return std::filesystem::path(picture).stem().string();
  };
  for (const Args& output :
       {Args{"--format", "svg", "-o", "out/"}, Args{"--jobs", "1", "--format=svg", "-o", "out"},
        Args{"-o", "out/{name}.svg", "--jobs=2"}}) {
    SCOPED_TRACE(Shown(output));
    std::filesystem::remove_all(dir / "out");
    if (output.back() != "out/") std::filesystem::create_directory(dir / "out");
    const Result r = RunCli(dir, With(With(run, output), pictures));
    EXPECT_EQ(r.status, 1);
    // The failed picture named, the others said written, in their order.
    std::string expected;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
      const std::filesystem::path target =
          std::filesystem::path(dir / "out") / (stem(pictures[k]) + ".svg");
      if (k == 1) {
        expected +=
            "glyphquilt-cli: broken.jpg: JPEG-Fehler: Not a JPEG file: starts with 0x6a "
            "0x75.\n";
        EXPECT_FALSE(std::filesystem::exists(target));
        continue;
      }
      expected += "glyphquilt-cli: wrote " + target.lexically_normal().string() + "\n";
      EXPECT_EQ(ReadFile(target), single[k]) << pictures[k];
    }
    EXPECT_EQ(r.err, expected);
    // Nothing but the documents is left in the folder.
    EXPECT_EQ(Names(dir / "out").size(), pictures.size() - 1);
  }
  // Quiet: only the failure.
  const Result quiet = RunCli(dir, With(With(run, {"-q", "-o", "out/"}), pictures));
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err,
            "glyphquilt-cli: broken.jpg: JPEG-Fehler: Not a JPEG file: starts with 0x6a 0x75.\n");
  const Result whole = RunCli(dir, With(run, {"-q", "-o", "all/", pictures[0], "small.bmp"}));
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.err, "");
  EXPECT_EQ(Names(dir / "all"),
            (std::vector<std::string>{stem(pictures[0]) + ".htm", "small.htm"}));
}

TEST(Cli, ABatchNeedsAPlaceForEachDocument) {
  TempDir dir;
  std::filesystem::create_directory(dir / "a");
  std::filesystem::create_directory(dir / "b");
  const struct {
    Args args;
    std::string err;
  } cases[] = {
      {{"a/x.bmp", "b/x.png", "-o", "out/"},
       "'a/x.bmp' and 'b/x.png' would both be written to 'out/x.htm'"},
      {{"a/x.bmp", "b/y.png", "-o", "out.htm"},
       "several pictures need -o with a folder (DIR/) or a name holding {name}, one document for "
       "each picture"},
      {{"a/x.bmp", "b/y.png", "-o", "-"},
       "several pictures need -o with a folder (DIR/) or a name holding {name}, one document for "
       "each picture"},
      {{"a/x.bmp", "b/y.png", "-o", "{name}.txt"},
       "'{name}.txt' names a .txt file, which the tool does not write; it writes HTML, SVG, PDF "
       "and PNG (.htm or .html, .svg, .svgz, .pdf, .png), and --format chooses the format "
       "whatever the name"},
      {{"-o", "out/"}, "a folder or {name} needs the pictures to name"},
      {{"--jobs", "0", "a/x.bmp"}, "--jobs takes a whole number from 1 to 1024, not '0'"},
      {{"a/x.bmp", "-", "-t", "-", "-o", "out/"},
       "standard input can be the picture or the text (-t -), not both"},
      {{"a/x.bmp", "b/y.bmp", "-t", "-", "-o", "out/"},
       "a text from standard input (-t -) takes a single picture"},
  };
  for (const auto& c : cases) {
    const Result r = RunCli(dir, c.args);
    EXPECT_EQ(r.status, 2) << Shown(c.args);
    EXPECT_EQ(r.err,
              "glyphquilt-cli: " + c.err + "\nTry 'glyphquilt-cli --help' for more information.\n")
        << Shown(c.args);
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  }
}

}  // namespace

namespace {

// Characters of plane 16's private use, which no font has, in a text
// beside letters every font has.
TEST(Cli, CharactersNoFontHasAreWarnedOfWhereTheDocumentDrawsThemAndFailWhenStrict) {
  TempDir dir;
  WriteFile(dir / "pic.bmp", BlackBmp(10, 4));
  // U+10FFFD twice, U+10FFFC once, among letters: 40 cells take the text
  // (18 characters) twice and four more.
  WriteFile(dir / "t.txt",
            "ab\xF4\x8F\xBF\xBD"
            "cdefgh\xF4\x8F\xBF\xBC"
            "ijklmn\xF4\x8F\xBF\xBDo\n");
  const Args run = {"-q", "--font", "DejaVu Sans", "--unicode", "-t", "t.txt", "pic.bmp"};
  const std::string lacking =
      "the text holds characters that no installed font has, drawn as boxes: U+10FFFD, U+10FFFC";
  for (const char* document : {"x.svg", "x.pdf", "x.png"}) {
    SCOPED_TRACE(document);
    Result r = RunCli(dir, With(run, {"-o", document}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "glyphquilt-cli: warning: " + lacking + " in 7 cells\n");
    EXPECT_TRUE(std::filesystem::exists(dir / document));
    std::filesystem::remove(dir / document);
    r = RunCli(dir, With(run, {"--strict", "-o", document}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "glyphquilt-cli: the text holds a character that no installed font has, drawn as "
              "boxes: U+10FFFD.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / document));
  }
  // A browser draws an HTML page with its own fonts; without --unicode the
  // characters are '?'.
  EXPECT_EQ(RunCli(dir, With(run, {"-o", "x.htm"})).err, "");
  const Result code_page =
      RunCli(dir, {"-q", "--font", "DejaVu Sans", "-t", "t.txt", "pic.bmp", "-o", "y.svg"});
  EXPECT_EQ(code_page.err.find("no installed font"), std::string::npos) << code_page.err;
  // The first five are named, and how many more there are.
  std::string many;
  for (int k = 0; k < 7; ++k) many += "a\xF4\x8F\xBF" + std::string(1, char(0x80 + k));
  WriteFile(dir / "many.txt", many + "\n");
  const Result r = RunCli(dir, {"-q", "--font", "DejaVu Sans", "--unicode", "-t", "many.txt",
                                "pic.bmp", "-o", "m.svg"});
  EXPECT_EQ(r.err,
            "glyphquilt-cli: warning: the text holds characters that no installed font has, drawn "
            "as boxes: U+10FFC0, U+10FFC1, U+10FFC2, U+10FFC3, U+10FFC4 and 2 more in 20 cells\n");
}

}  // namespace

namespace {

TEST(Cli, ABatchShowsOneProgressLineForTheLot) {
  TempDir dir;
  if (!HaveCommand("script")) GTEST_SKIP() << "no script(1)";
  auto on_terminal = [&](const std::string& args) { return OnTerminal(dir.path(), args); };
  // Ended before the documents are named.
  WriteFile(dir / "a.bmp", BlackBmp(40, 10));
  WriteFile(dir / "b.bmp", BlackBmp(40, 10));
  const std::string batch = on_terminal(" --font 'DejaVu Sans' -o out/ a.bmp b.bmp");
  const std::size_t wrote = batch.find("glyphquilt-cli: wrote");
  ASSERT_NE(wrote, std::string::npos) << batch;
  const std::string progress = batch.substr(0, wrote);
  EXPECT_NE(progress.find("100% (2 of 2 pictures)"), std::string::npos) << progress;
  EXPECT_EQ(std::count(progress.begin(), progress.end(), '\n'), 1) << progress;
  EXPECT_EQ(on_terminal(" -q -o out/ a.bmp b.bmp"), "");
}

}  // namespace

namespace {

// The processes whose parent is parent, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat;
    try {
      stat = ReadFile(e.path() / "stat");
    } catch (...) {
      continue;  // ended meanwhile
    }
    // "pid (name) state ppid ...", the name may hold anything.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    if (fields >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

// Whether a file of the folder starts with the prefix.
bool HoldsNameStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// A signal sent to the batch's process alone, while its pictures' processes
// write their documents (a million cells each), ends them too: the batch
// ends by the signal once they are gone, and leaves each document whole or
// not at all, no temporary file beside them.
TEST(Cli, ASignalToABatchEndsItsPicturesAndLeavesEachDocumentWholeOrNone) {
  TempDir dir;
  const Args pictures = {"a.bmp", "b.bmp", "c.bmp"};
  std::vector<std::string> whole;
  for (const std::string& picture : pictures) {
    WriteFile(dir / picture, BlackBmp(40, 10));
    ASSERT_EQ(RunCli(dir, {"-q", "--width", "2000", picture, "-o", "whole.htm"}).status, 0);
    whole.push_back(ReadFile(dir / "whole.htm"));
  }
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(::strsignal(signal));
    // A run that wrote every document before the signal came tells nothing
    // of it and is run again.
    bool late = true;
    for (int attempt = 0; attempt < 20 && late; ++attempt) {
      std::filesystem::remove_all(dir / "out");
      gq::test::StartedProgram run(
          With({GQ_CLI, "-q", "--width", "2000", "--jobs", "3", "-o", "out/"}, pictures),
          {dir.path()});
      while (!HoldsNameStartingWith(dir / "out", ".") && run.Running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      const std::vector<pid_t> children = ChildrenOf(run.Pid());
      ::kill(run.Pid(), signal);
      const gq::test::ProgramResult r = run.Wait();
      // Gone once the batch is: none of them is left running, to write
      // after it.
      for (pid_t child : children) {
        EXPECT_NE(::kill(child, 0), 0) << "process " << child << " outlived the batch";
      }
      std::size_t written = 0;
      for (const std::string& name : Names(dir / "out")) {
        const auto k = static_cast<std::size_t>(
            std::find(pictures.begin(), pictures.end(), name.substr(0, 1) + ".bmp") -
            pictures.begin());
        ASSERT_LT(k, pictures.size()) << "left in the folder: " << name;
        EXPECT_EQ(name, name.substr(0, 1) + ".htm");
        EXPECT_TRUE(ReadFile(dir / ("out/" + name)) == whole[k]) << name << " is not whole";
        ++written;
      }
      late = written == pictures.size();
      if (!late) {
        EXPECT_EQ(r.signal, signal) << r.err;
      }
    }
    EXPECT_FALSE(late) << "every run wrote all documents before the signal came";
  }
}

// A compressed document is written uncompressed into a folder of its own
// in $TMPDIR first; a signal leaves neither that folder nor the target's
// temporary file.
TEST(Cli, ASignalDuringACompressedRunLeavesNoTemporaryFolderOrFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "tmp");
  std::filesystem::create_directory(dir / "folder");
  WriteFile(dir / "pic.bmp", BlackBmp(40, 10));
  const gq::test::ScopedEnv tmpdir("TMPDIR", (dir / "tmp").c_str());
  ASSERT_EQ(RunCli(dir, {"-q", "--width", "2000", "pic.bmp", "-o", "whole.svgz"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
  const std::string whole = ReadFile(dir / "whole.svgz");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    bool late = true;
    for (int attempt = 0; attempt < 20 && late; ++attempt) {
      WriteFile(dir / "folder/k.svgz", "old");
      gq::test::StartedProgram run({GQ_CLI, "-q", "--width", "2000", "../pic.bmp", "-o", "k.svgz"},
                                   {dir / "folder"});
      while (!HoldsNameStartingWith(dir / "tmp", "glyphquilt-") && run.Running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ::kill(run.Pid(), signal);
      const gq::test::ProgramResult r = run.Wait();
      EXPECT_EQ(Names(dir / "tmp"), std::vector<std::string>{});
      EXPECT_EQ(Names(dir / "folder"), std::vector<std::string>{"k.svgz"});
      const std::string target = ReadFile(dir / "folder/k.svgz");
      late = target != "old";
      if (late) {
        EXPECT_TRUE(target == whole) << "the target is neither as it was nor the whole document";
      } else {
        EXPECT_EQ(r.signal, signal);
      }
    }
    EXPECT_FALSE(late) << "every run replaced the target before the signal came";
  }
}

}  // namespace
