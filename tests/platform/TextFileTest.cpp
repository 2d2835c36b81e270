// SPDX-License-Identifier: MIT
#include "platform/TextFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "platform/Exceptions.h"

namespace gq {
namespace {

using test::ReadFile;
using test::TempDir;

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(TextFile, WritesThroughTheBufferWithCrLf) {
  TempDir dir;
  TextFileWriter out;
  out.Create(dir / "a.txt");
  std::string big(TextFileWriter::kBufferSize * 2 + 17, 'x');
  out.WriteLine("first");
  out.Write(big);
  out.WriteLine("");
  out.Close();
  EXPECT_EQ(ReadFile(dir / "a.txt"), "first\r\n" + big + "\r\n");
  // An existing file is emptied.
  out.Create(dir / "a.txt");
  out.WriteLine("z");
  out.Close();
  EXPECT_EQ(ReadFile(dir / "a.txt"), "z\r\n");
}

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
  const int before = OpenDescriptors();
  EXPECT_EQ(CreateError(dir / "missing/output.htm"), "Datei nicht gefunden");
  EXPECT_EQ(CreateError(dir / "output.htm"), "Dateizugriff verweigert");
  EXPECT_EQ(CreateError("/dev/full"), "E/A-Fehler 112");
  test::WriteFile(dir / "plain", "");
  EXPECT_EQ(CreateError(dir / "plain/output.htm"), "Ungültiger Dateiname");
  EXPECT_EQ(OpenDescriptors(), before);
}

// A folder that even root may not write into: chattr +i where the file
// system allows it, else a plain read-only mode when not running as root.
class LockedDir {
 public:
  explicit LockedDir(const std::filesystem::path& p) : path_(p) {
    std::filesystem::create_directory(p);
    std::string cmd = "chattr +i '" + p.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) == 0) {
      immutable_ = true;
    } else if (::geteuid() != 0) {
      std::filesystem::permissions(p, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_exec);
      locked_by_mode_ = true;
    }
  }
  ~LockedDir() {
    if (immutable_) (void)std::system(("chattr -i '" + path_.string() + "'").c_str());
    if (locked_by_mode_) std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  bool Locked() const { return immutable_ || locked_by_mode_; }

 private:
  std::filesystem::path path_;
  bool immutable_ = false;
  bool locked_by_mode_ = false;
};

TEST(TextFile, FolderThatMayNotBeWritten) {
  TempDir dir;
  LockedDir locked(dir.path() / "locked");
  if (!locked.Locked()) GTEST_SKIP() << "no way to lock a folder here";
  EXPECT_EQ(CreateError(dir / "locked/output.htm"), "Dateizugriff verweigert");
}

}  // namespace
}  // namespace gq
