// SPDX-License-Identifier: MIT
#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ReplacingFile, TargetChangesOnlyOnCommitAndKeepsItsPermissions) {
  test::TempDir dir;
  const std::string target = dir / "doc.htm";
  test::WriteFile(target, "old");
  ::chmod(target.c_str(), 0640);
  {
    ReplacingFile file(target);
    EXPECT_FALSE(file.InPlace());
    EXPECT_NE(file.WritePath(), target);
    test::WriteFile(file.WritePath(), "new");
    EXPECT_EQ(test::ReadFile(target), "old");
    file.Commit();
  }
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_EQ(Mode(target), 0640u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"doc.htm"});

  // Without a commit nothing changes and nothing is left behind.
  {
    ReplacingFile file(target);
    test::WriteFile(file.WritePath(), "half a docu");
  }
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"doc.htm"});
}

TEST(ReplacingFile, NewFileGetsTheUsualPermissions) {
  test::TempDir dir;
  const mode_t old_mask = ::umask(022);
  {
    ReplacingFile file(dir / "new.htm");
    test::WriteFile(file.WritePath(), "x");
    file.Commit();
  }
  ::umask(old_mask);
  EXPECT_EQ(Mode(dir / "new.htm"), 0644u);
}

TEST(ReplacingFile, ThroughALinkTheFileIsReplacedNotTheLink) {
  test::TempDir dir;
  test::WriteFile(dir / "real.htm", "old");
  fs::create_symlink(dir / "real.htm", dir / "link.htm");
  {
    ReplacingFile file(dir / "link.htm");
    test::WriteFile(file.WritePath(), "new");
    file.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.htm"));
  EXPECT_EQ(test::ReadFile(dir / "real.htm"), "new");
}

TEST(ReplacingFile, ADanglingLinkIsWrittenThroughAndKept) {
  test::TempDir dir;
  fs::create_directory(dir / "sub");
  struct Case {
    const char* link;     // the target named, a link
    std::string points;   // what it points to
    const char* written;  // the file that must receive the document
  };
  const Case cases[] = {
      {"rel.htm", "sub/new1.htm", "sub/new1.htm"},
      {"abs.htm", (dir / "sub/new2.htm"), "sub/new2.htm"},
      {"sub/up.htm", "../new3.htm", "new3.htm"},
      // a chain: the first link to a second, dangling one
      {"chain.htm", "sub/second.htm", "sub/new4.htm"},
  };
  fs::create_symlink("new4.htm", dir / "sub/second.htm");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::create_symlink(c.points, dir / c.link);
    {
      ReplacingFile file(dir / c.link);
      test::WriteFile(file.WritePath(), "new");
      file.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(dir / c.link));
    EXPECT_EQ(fs::read_symlink(dir / c.link), fs::path(c.points));
    EXPECT_EQ(test::ReadFile(dir / c.written), "new");
  }
  EXPECT_TRUE(fs::is_symlink(dir / "sub/second.htm"));

  // Into a folder that is not there: the link stays and the write fails.
  fs::create_symlink("missing/doc.htm", dir / "nowhere.htm");
  try {
    ReplacingFile file(dir / "nowhere.htm");
    ADD_FAILURE() << "a folder that is not there was written into";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), io::kFileNotFound);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "nowhere.htm"));
}

TEST(ReplacingFile, DevicesAndPipesAreWrittenInPlace) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/null"), dir / "pipe"}) {
    ReplacingFile file(path);
    EXPECT_TRUE(file.InPlace()) << path;
    EXPECT_EQ(file.WritePath(), path);
    file.Commit();
  }
}

TEST(ReplacingFile, AFolderThatCannotBeWrittenIsAnInOutError) {
  try {
    ReplacingFile file("/nonexistent-folder/doc.htm");
    ADD_FAILURE() << "created";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), io::kFileNotFound);
  }
}

TEST(ReplacingFile, ASignalRemovesTheTemporaryFile) {
  test::TempDir dir;
  test::WriteFile(dir / "doc.htm", "old");
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                  SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Some of these dump core by default; no core file is wanted here.
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ReplacingFile file(dir / "doc.htm");
      test::WriteFile(file.WritePath(), "half");
      ::raise(sig);
      ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"doc.htm"}) << sig;
    EXPECT_EQ(test::ReadFile(dir / "doc.htm"), "old");
  }
}

TEST(SameFile, ByDeviceAndInodeNotByName) {
  test::TempDir dir;
  test::WriteFile(dir / "a.bmp", "x");
  test::WriteFile(dir / "b.bmp", "x");
  fs::create_hard_link(dir / "a.bmp", dir / "hard.bmp");
  EXPECT_TRUE(SameFile(dir / "a.bmp", dir / "hard.bmp"));
  EXPECT_TRUE(SameFile(dir / "a.bmp", (dir.path() / "." / "a.bmp").string()));
  EXPECT_FALSE(SameFile(dir / "a.bmp", dir / "b.bmp"));
  EXPECT_FALSE(SameFile(dir / "a.bmp", dir / "missing.bmp"));
}

}  // namespace
}  // namespace gq
