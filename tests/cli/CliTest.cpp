// SPDX-License-Identifier: MIT
// Runs the real glyphquilt-cli and checks its documents, messages and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "TestSupport.h"
#include "pictures/BitmapFixtures.h"

namespace {

using gq::test::DocumentLines;
using gq::test::ReadFile;
using gq::test::TempDir;
using gq::test::WriteFile;

struct Result {
  int status;
  std::string err;
};

// Runs the tool in dir with the given arguments (already shell-quoted).
Result RunCli(const TempDir& dir, const std::string& args) {
  std::string cmd = "cd '" + dir.path().string() + "' && '" GQ_CLI "' " + args + " 2>stderr.txt";
  int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(dir.path() / "stderr.txt")};
}

TEST(Cli, DefaultsWriteTheBuiltInMosaicAndSayWhere) {
  TempDir dir;
  Result r = RunCli(dir, "");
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
  Result r = RunCli(dir,
                    "-q --levels=' 8' --min-size 2 --max-size=0x10 --base-extra '' "
                    "--text t.txt --font 'Cr\xC3\xA8me' --case upper --skip-spaces -o doc.htm");
  // An empty box is not an integer.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "glyphquilt-cli: '' ist kein gültiger Integerwert.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "doc.htm"));

  r = RunCli(dir,
             "-q --levels=' 8' --min-size 2 --max-size=0x10 --base-extra 0 "
             "--text t.txt --font 'Cr\xC3\xA8me' --case upper --skip-spaces -o doc.htm");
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
}

TEST(Cli, FailuresAndUsage) {
  TempDir dir;
  const std::pair<std::string, Result> cases[] = {
      {"--bogus",
       {2,
        "glyphquilt-cli: unknown option '--bogus'\n"
        "Try 'glyphquilt-cli --help' for more information.\n"}},
      {"--levels",
       {2,
        "glyphquilt-cli: option '--levels' needs a value\n"
        "Try 'glyphquilt-cli --help' for more information.\n"}},
      {"--case title",
       {2,
        "glyphquilt-cli: --case takes none, upper or lower, not 'title'\n"
        "Try 'glyphquilt-cli --help' for more information.\n"}},
      {"a.bmp b.bmp",
       {2,
        "glyphquilt-cli: only one picture may be given\n"
        "Try 'glyphquilt-cli --help' for more information.\n"}},
      {"--width 0",
       {2,
        "glyphquilt-cli: --width takes a number of pixels from 1 to 65535, not '0'\n"
        "Try 'glyphquilt-cli --help' for more information.\n"}},
      {"--height=70000",
       {2,
        "glyphquilt-cli: --height takes a number of pixels from 1 to 65535, not '70000'\n"
        "Try 'glyphquilt-cli --help' for more information.\n"}},
      {"--width 12x",
       {2,
        "glyphquilt-cli: --width takes a number of pixels from 1 to 65535, not '12x'\n"
        "Try 'glyphquilt-cli --help' for more information.\n"}},
      {"pic.png", {1, "glyphquilt-cli: Unbekannte Bilddateierweiterung (.png)\n"}},
      {"-t missing.txt", {1, "glyphquilt-cli: Fehler beim Laden der Datei!\n"}},
      {"--levels 0", {1, "glyphquilt-cli: Gleitkommadivision durch Null.\n"}},
      {"-o nodir/out.htm", {1, "glyphquilt-cli: Datei nicht gefunden.\n"}},
  };
  for (const auto& [args, expected] : cases) {
    Result r = RunCli(dir, args);
    EXPECT_EQ(r.status, expected.status) << args;
    EXPECT_EQ(r.err, expected.err) << args;
  }
  EXPECT_EQ(RunCli(dir, "--help >/dev/null").status, 0);
  EXPECT_EQ(RunCli(dir, "--version >/dev/null").status, 0);
}

TEST(Cli, PictureScaledToCellsAcrossOrDown) {
  TempDir dir;
  // Black: every pixel of the scaled picture is a cell.
  const std::vector<std::vector<std::uint8_t>> rows(500, std::vector<std::uint8_t>(600, 0));
  const auto bmp = gq::test::BmpFile(gq::test::Indexed8Fields(rows));
  WriteFile(dir / "black.bmp", std::string(bmp.begin(), bmp.end()));
  const std::pair<std::string, std::size_t> cases[] = {
      {"--width 60", 60 * 50},
      {"--height=25", 30 * 25},
      {"--width 60 --height 10", 12 * 10},  // fits inside both
      {"--width 1200", 1200 * 1000},        // grown
  };
  for (const auto& [args, cells] : cases) {
    SCOPED_TRACE(args);
    Result r = RunCli(dir, "-q black.bmp " + args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(DocumentLines(ReadFile(dir / "output.htm")).size() - 3, cells);
  }
  // Without either option a document this large is written after a warning.
  Result r = RunCli(dir, "-q black.bmp");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "glyphquilt-cli: warning: the document will hold 300000 cells (about 24 MB) for the "
            "600 x 500 pixels of the picture, more than a browser shows quickly; --width N or "
            "--height N scales the picture down\n");
  EXPECT_EQ(DocumentLines(ReadFile(dir / "output.htm")).size() - 3, 300000u);
}

TEST(Cli, ProgressOnlyOnATerminal) {
  TempDir dir;
  // script(1) gives the tool a terminal; without one it stays quiet.
  if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1)";
  auto on_terminal = [&](const std::string& args) {
    std::string cmd = "cd '" + dir.path().string() + "' && script -qec \"'" GQ_CLI "' " + args +
                      "\" /dev/null > terminal.txt";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return ReadFile(dir.path() / "terminal.txt");
  };
  EXPECT_NE(on_terminal("").find("100%"), std::string::npos);
  EXPECT_EQ(on_terminal("-q").find('%'), std::string::npos);
  EXPECT_EQ(RunCli(dir, "").err.find('%'), std::string::npos);
}

TEST(Cli, ExistingDocumentSurvivesAnEarlyFailure) {
  TempDir dir;
  WriteFile(dir / "output.htm", "old");
  EXPECT_EQ(RunCli(dir, "--grid-size x").status, 1);
  EXPECT_EQ(ReadFile(dir / "output.htm"), "old");
  // A late failure leaves the two header lines, closed.
  EXPECT_EQ(RunCli(dir, "--levels 0").status, 1);
  EXPECT_EQ(DocumentLines(ReadFile(dir / "output.htm")).size(), 2u);
}

}  // namespace
