// SPDX-License-Identifier: MIT
// Runs the real glyphquilt-cli and checks its documents, messages and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "TestSupport.h"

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
  ASSERT_GT(lines.size(), 8000u);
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
            "Font: Cr\xE8me)</title></head><body style=\"font-family:'Cr\xE8me',Verdana,Sans "
            "Serif\">");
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

namespace {

std::string Head(const std::string& path, std::size_t n) { return ReadFile(path).substr(0, n); }

bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null").c_str()) == 0;
}

TEST(Cli, FormatFollowsTheExtensionUnlessGiven) {
  TempDir dir;
  const std::string html = "<!DOCTYPE HTML";
  struct Case {
    std::string args, file, start;
  };
  const Case cases[] = {
      {"-o m.svg", "m.svg", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "},
      {"-o m.pdf", "m.pdf", "%PDF-"},
      {"-o M.PDF", "M.PDF", "%PDF-"},
      {"-o m.png", "m.png", "\x89PNG\r\n\x1a\n"},
      {"-o m.html", "m.html", html},
      {"-o m.htm", "m.htm", html},
      // Whatever else -o names is written as HTML, as it always was.
      {"-o m.txt", "m.txt", html},
      {"-o m", "m", html},
      {"--format svg -o f.htm", "f.htm", "<?xml"},
      {"--format=pdf -o f.png", "f.png", "%PDF-"},
      {"--format html -o f.pdf", "f.pdf", html},
  };
  for (const Case& c : cases) {
    Result r = RunCli(dir, "-q --font 'DejaVu Sans' " + c.args);
    EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.args;
    EXPECT_EQ(Head(dir / c.file, c.start.size()), c.start) << c.args;
  }
  // The HTML document stays byte for byte whatever its name.
  EXPECT_EQ(ReadFile(dir / "m.html"), ReadFile(dir / "m.htm"));
  EXPECT_EQ(ReadFile(dir / "m.txt"), ReadFile(dir / "m.htm"));
}

TEST(Cli, SheetAndPictureOptions) {
  TempDir dir;
  const std::string try_help = "Try 'glyphquilt-cli --help' for more information.\n";
  const std::pair<std::string, std::string> usage[] = {
      {"--format gif", "--format takes html, svg, pdf or png, not 'gif'"},
      {"--page A6 -o x.pdf",
       "--page takes A0 to A5, letter, legal, tabloid or WxH with mm, cm, in or pt, not 'A6'"},
      {"--page 420x297 -o x.pdf",
       "--page takes A0 to A5, letter, legal, tabloid or WxH with mm, cm, in or pt, not "
       "'420x297'"},
      {"--page A4 --margin 10 -o x.pdf", "--margin takes a length with mm, cm, in or pt, not '10'"},
      {"--page A4 --orientation sideways -o x.pdf",
       "--orientation takes auto, portrait or landscape, not 'sideways'"},
      {"--dpi 0 -o x.png", "--dpi takes a whole number from 1 to 9600, not '0'"},
      {"--dpi 72.5 -o x.png", "--dpi takes a whole number from 1 to 9600, not '72.5'"},
      {"--dpi 99999999999 -o x.png",
       "--dpi takes a whole number from 1 to 9600, not '99999999999'"},
      {"--dpi", "option '--dpi' needs a value"},
      {"--page A4", "--page does not apply to an HTML document"},
      {"--page A4 --margin 5mm -o x.txt", "--page does not apply to an HTML document"},
      {"--margin 5mm -o x.pdf", "--margin needs --page"},
      {"--orientation portrait -o x.svg", "--orientation needs --page"},
      {"--dpi 300 -o x.pdf", "--dpi applies to a PNG picture only"},
      {"--page A4 --dpi 300 --format svg -o x.png", "--dpi applies to a PNG picture only"},
      {"--page A5 --margin 80mm -o x.pdf", "--margin leaves no room on the page"},
  };
  for (const auto& [args, message] : usage) {
    Result r = RunCli(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err, "glyphquilt-cli: " + message + "\n" + try_help) << args;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()) || !std::filesystem::exists(dir / "x.pdf"));

  // A3 turned to landscape; a sheet in inches at 100 pixels per inch.
  ASSERT_EQ(RunCli(dir, "-q --page a3 --orientation landscape -o p.pdf").status, 0);
  ASSERT_EQ(RunCli(dir, "-q --page 11inx17in --margin 0.5in --dpi 100 -o p.png").status, 0);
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
    const std::string cmd = "pdfinfo '" + (dir / "p.pdf") + "' > '" + (dir / "info.txt") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_NE(ReadFile(dir / "info.txt").find("Page size:       1190.55 x 841.89 pts (A3)"),
              std::string::npos)
        << ReadFile(dir / "info.txt");
  }
}

TEST(Cli, DocumentFailuresAndFontWarnings) {
  TempDir dir;
  for (const char* format : {"html", "svg", "pdf", "png"}) {
    Result r = RunCli(dir, std::string("--font 'DejaVu Sans' -o /dev/full --format ") + format);
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(r.err, "glyphquilt-cli: E/A-Fehler 112.\n") << format;
    r = RunCli(dir, std::string("--font 'DejaVu Sans' -o nodir/out.") + format);
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(r.err, "glyphquilt-cli: Datei nicht gefunden.\n") << format;
  }
  // The font put in place of one that is not installed is named.
  const std::string substitute = [&] {
    std::string cmd = "fc-match -f '%{family[0]}' 'No Such Font 17' > '" + (dir / "fc.txt") + "'";
    return std::system(cmd.c_str()) == 0 ? ReadFile(dir / "fc.txt") : std::string();
  }();
  ASSERT_FALSE(substitute.empty());
  Result r = RunCli(dir, "--font 'No Such Font 17' -o f.pdf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "glyphquilt-cli: warning: font 'No Such Font 17' is not installed; using '" +
                       substitute + "'\nglyphquilt-cli: wrote " + (dir / "f.pdf") + "\n");
  // The HTML document leaves the font to the browser.
  EXPECT_EQ(RunCli(dir, "-q --font 'No Such Font 17'").err, "");
}

}  // namespace
