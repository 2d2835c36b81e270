// SPDX-License-Identifier: MIT
#include "platform/TextFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

using test::OpenDescriptors;
using test::ReadFile;
using test::TempDir;

TEST(TextFile, WritesThroughTheBufferWithCrLf) {
  TempDir dir;
  TextFileWriter out;
  out.Create(dir / "a.txt");
  // Twice the buffer plus 17 bytes makes the writer go past its buffer more than once and still
  // hold a partial tail when Close runs, so both full and partial flushes are checked.
  std::string big(TextFileWriter::kBufferSize * 2 + 17, 'x');
  out.WriteLine("first");
  out.Write(big);
  // An empty line still adds its CR LF, which the expected text ends with.
  out.WriteLine("");
  out.Close();
  EXPECT_EQ(ReadFile(dir / "a.txt"), "first\r\n" + big + "\r\n");
  // An existing file is emptied.
  out.Create(dir / "a.txt");
  out.WriteLine("z");
  out.Close();
  EXPECT_EQ(ReadFile(dir / "a.txt"), "z\r\n");
}

// Counting writes no file and counts what a file would hold, through
// flushes of the buffer, reserved room and a close; a writer reused for a
// file writes it afresh.
TEST(TextFile, CountsWhatAFileWouldHold) {
  TempDir dir;
  const std::string big(TextFileWriter::kBufferSize + 5, 'x');
  const auto fill = [&](TextFileWriter& out) {
    out.WriteLine("first");
    out.Write(big);
    // Reserve asks for nearly a whole buffer while bytes are already held, but Commit(1) keeps
    // only one of them; both writers must count just that one byte.
    char* room = out.Reserve(TextFileWriter::kBufferSize - 3);
    room[0] = 'y';
    out.Commit(1);
    out.Write(big);
  };
  TextFileWriter counted;
  counted.CountOnly();
  fill(counted);
  counted.Close();
  TextFileWriter written;
  written.Create(dir / "a.txt");
  fill(written);
  written.Close();
  EXPECT_EQ(counted.Written(), static_cast<std::int64_t>(ReadFile(dir / "a.txt").size()));
  EXPECT_EQ(written.Written(), counted.Written());
  // After counting only, Create makes the same writer write a file again, and Written starts from
  // zero: "z" plus CR LF gives 3.
  counted.Create(dir / "b.txt");
  counted.WriteLine("z");
  counted.Close();
  EXPECT_EQ(ReadFile(dir / "b.txt"), "z\r\n");
  EXPECT_EQ(counted.Written(), 3);
}

// Gives the message of the EInOutError thrown by Create, WriteLine or Close, or an empty string
// when none of them throws.
std::string CreateError(const std::string& path) {
  TextFileWriter out;
  try {
    out.Create(path);
    out.WriteLine("x");
    out.Close();
  } catch (const EInOutError& e) {
    return e.Message();
  }
  return "";
}

TEST(TextFile, FailuresCarryTheirInOutMessage) {
  TempDir dir;
  std::filesystem::create_directory(dir / "output.htm");
  // Counted before and after so that every failed Create is shown to leave no descriptor open.
  const int before = OpenDescriptors();
  EXPECT_EQ(CreateError(dir / "missing/output.htm"), "Datei nicht gefunden");
  EXPECT_EQ(CreateError(dir / "output.htm"), "Dateizugriff verweigert");
  // /dev/full opens but refuses writes, so this error comes from writing or closing, not from
  // opening.
  EXPECT_EQ(CreateError("/dev/full"), "E/A-Fehler 112");
  test::WriteFile(dir / "plain", "");
  EXPECT_EQ(CreateError(dir / "plain/output.htm"), "Ungültiger Dateiname");
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(TextFile, FolderThatMayNotBeWritten) {
  TempDir dir;
  test::LockedDir locked(dir.path() / "locked");
  // Skipped when the helper cannot lock the folder here.
  if (!locked.Locked()) GTEST_SKIP() << "no way to lock a folder here";
  EXPECT_EQ(CreateError(dir / "locked/output.htm"), "Dateizugriff verweigert");
}

}  // namespace
}  // namespace gq
