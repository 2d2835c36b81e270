// SPDX-License-Identifier: MIT
#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

namespace fs = std::filesystem;

// Returns the sorted names in dir, used to check that no temporary file is left beside the target.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the permission bits, including setuid, setgid and sticky, of the file path resolves to.
// A failed stat is reported as a test failure and gives 0 from the zeroed struct.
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
    // For an existing regular file, writing goes to a separate path, and the target is left
    // untouched until Commit.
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
    // Destroyed without Commit: the temporary file is removed and the target keeps "new".
    ReplacingFile file(target);
    test::WriteFile(file.WritePath(), "half a docu");
  }
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"doc.htm"});
}

TEST(ReplacingFile, NewFileGetsTheUsualPermissions) {
  test::TempDir dir;
  // With umask 022, a new file created with 0666 ends up 0644. The old mask is restored once the
  // ReplacingFile is gone.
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
  // A relative link is resolved against the link's own folder: sub/up.htm pointing to ../new3.htm
  // reaches dir/new3.htm. For the chain, sub/second.htm pointing to new4.htm reaches sub/new4.htm.
  const Case cases[] = {
      {"rel.htm", "sub/new1.htm", "sub/new1.htm"},
      {"abs.htm", (dir / "sub/new2.htm"), "sub/new2.htm"},
      {"sub/up.htm", "../new3.htm", "new3.htm"},
      // a chain: the first link to a second, dangling one
      {"chain.htm", "sub/second.htm", "sub/new4.htm"},
  };
  // The second link of the chain must exist before the loop reaches chain.htm.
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
    // Each link keeps its exact text; only the file it names receives the document.
    EXPECT_EQ(fs::read_symlink(dir / c.link), fs::path(c.points));
    EXPECT_EQ(test::ReadFile(dir / c.written), "new");
  }
  EXPECT_TRUE(fs::is_symlink(dir / "sub/second.htm"));

  // Into a folder that is not there: the link stays and the write fails.
  fs::create_symlink("missing/doc.htm", dir / "nowhere.htm");
  try {
    // The constructor itself throws kFileNotFound when the link's folder does not exist.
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
  // /dev/null and a FIFO are written directly: InPlace is true, WritePath is the path given, and
  // Commit has nothing to move.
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
    // Each signal is raised in a forked child, so only the child dies. The parent then checks that
    // the child died by that signal, that no temporary file is left, and that the target still
    // holds "old".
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

TEST(ReplacingFile, ANameAsLongAsTheFolderTakesIsWritten) {
  test::TempDir dir;
  // The names below are most - 8, most - 7, most - 3 and most bytes long. The accented name is at
  // most most - 4 bytes of two-byte é before ".htm", so each temporary name must be shortened to
  // fit without splitting a character.
  const std::size_t most = static_cast<std::size_t>(::pathconf(dir.path().c_str(), _PC_NAME_MAX));
  // Plain letters, and two-byte characters whose cut must not split one.
  const std::string e_acute = "\xC3\xA9";
  std::string accented;
  while (accented.size() + 2 <= most - 4) accented += e_acute;
  for (const std::string& name :
       {std::string(most - 12, 'a') + ".htm", std::string(most - 11, 'b') + ".htm",
        std::string(most - 7, 'c') + ".htm", std::string(most - 4, 'd') + ".htm",
        accented + ".htm"}) {
    SCOPED_TRACE(name.size());
    const std::string target = dir / name;
    test::WriteFile(target, "old");
    {
      ReplacingFile file(target);
      const std::string temporary = fs::path(file.WritePath()).filename().string();
      EXPECT_LE(temporary.size(), most);
      EXPECT_TRUE(IsValidUtf8(temporary)) << temporary;
      test::WriteFile(file.WritePath(), "new");
      file.Commit();
    }
    EXPECT_EQ(test::ReadFile(target), "new");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{name});
    fs::remove(target);
  }
  // Two at once beside one long name stay apart.
  const std::string target = dir / (std::string(most - 4, 'd') + ".htm");
  // Two writers on the same long target must get distinct temporary names even after shortening.
  ReplacingFile first(target), second(target);
  EXPECT_NE(first.WritePath(), second.WritePath());
}

// Names that denote a descriptor of this process give its number, including through links.
// Malformed numbers, other processes, regular files, missing paths and "-" give nullopt.
TEST(NamedDescriptor, TheNamesOfADescriptorDirectlyAndThroughLinks) {
  test::TempDir dir;
  fs::create_symlink("/dev/stdout", dir / "out.htm");
  fs::create_symlink("out.htm", dir / "again.htm");
  fs::create_symlink("/dev/fd/5", dir / "five.htm");
  test::WriteFile(dir / "plain.htm", "x");
  fs::create_symlink(dir / "plain.htm", dir / "link.htm");
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  const struct {
    std::string path;
    std::optional<int> fd;
  } cases[] = {
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/1", 1},
      {"/dev/fd/12", 12},
      {"/proc/self/fd/1", 1},
      {own + "4", 4},
      {"/proc/thread-self/fd/1", 1},
      {dir / "out.htm", 1},
      {dir / "again.htm", 1},
      {dir / "five.htm", 5},
      {"/dev/fd/", std::nullopt},
      {"/dev/fd/1x", std::nullopt},
      {"/dev/fd/-1", std::nullopt},
      {"/dev/stdout2", std::nullopt},
      {"/proc/1/fd/1", std::nullopt},
      {dir / "plain.htm", std::nullopt},
      {dir / "link.htm", std::nullopt},
      {dir / "missing.htm", std::nullopt},
      {"-", std::nullopt},
  };
  for (const auto& c : cases) {
    // When the test itself is process 1, /proc/1/fd/1 names its own descriptor, so that case is
    // skipped.
    if (c.path == "/proc/1/fd/1" && ::getpid() == 1) continue;
    EXPECT_EQ(NamedDescriptor(c.path), c.fd) << c.path;
  }
}

TEST(ReplacingFile, ADescriptorTakesTheDocumentWholeAtItsOffsetOnCommit) {
  test::TempDir dir;
  fs::create_directory(dir / "tmp");
  // TMPDIR is pointed at dir/tmp, so the tests can check where a descriptor's temporary file is
  // made and that it is removed afterwards.
  const test::ScopedEnv tmpdir("TMPDIR", (dir / "tmp").c_str());
  test::WriteFile(dir / "log", "LOG\n");
  // Appending, as >> opens it.
  const int log = ::open((dir / "log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(log, 0);
  // A descriptor is not written in place: the document goes to a file in TMPDIR first and reaches
  // the descriptor only on Commit.
  for (const std::string& name :
       {"/dev/fd/" + std::to_string(log), "/proc/self/fd/" + std::to_string(log)}) {
    SCOPED_TRACE(name);
    {
      ReplacingFile file(name);
      EXPECT_FALSE(file.InPlace());
      EXPECT_EQ(fs::path(file.WritePath()).parent_path(), dir.path() / "tmp");
      test::WriteFile(file.WritePath(), "half a docu");
    }
    EXPECT_EQ(test::ReadFile(dir / "log"), "LOG\n");  // nothing without a commit
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  }
  {
    // On Commit the document is written through the descriptor, and O_APPEND puts it after
    // "LOG\n". The log remains a regular file and is not turned into a link.
    ReplacingFile file("/dev/fd/" + std::to_string(log));
    test::WriteFile(file.WritePath(), "document\n");
    EXPECT_EQ(test::ReadFile(dir / "log"), "LOG\n");
    file.Commit();
  }
  EXPECT_EQ(test::ReadFile(dir / "log"), "LOG\ndocument\n");
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  EXPECT_FALSE(fs::is_symlink(dir / "log"));
  ::close(log);

  // Written over from its offset, as 1<> opens it: the rest stays.
  test::WriteFile(dir / "both", "0123456789");
  // Opened read-write at offset 2, so "ab" overwrites bytes 2 and 3 and the file is not truncated,
  // giving 01ab456789.
  const int both = ::open((dir / "both").c_str(), O_RDWR);
  ASSERT_GE(both, 0);
  ASSERT_EQ(::lseek(both, 2, SEEK_SET), 2);
  {
    ReplacingFile file("/proc/self/fd/" + std::to_string(both));
    test::WriteFile(file.WritePath(), "ab");
    file.Commit();
  }
  EXPECT_EQ(test::ReadFile(dir / "both"), "01ab456789");
  ::close(both);

  // Into a pipe, larger than the pipe holds at once: read while written.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Three MiB is more than a pipe holds at once, so Commit needs the reader thread draining
  // concurrently. The reader ends only after the write end is closed once Commit is done.
  const std::string document(3 << 20, 'x');
  std::string read;
  std::thread reader([&] {
    char buffer[65536];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) read.append(buffer, n);
  });
  {
    ReplacingFile file("/dev/fd/" + std::to_string(ends[1]));
    test::WriteFile(file.WritePath(), document);
    file.Commit();
  }
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  // EXPECT_TRUE with only the size streamed keeps a failure from printing two 3 MiB strings.
  EXPECT_TRUE(read == document) << read.size();
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));

  // A descriptor that is not open.
  try {
    // Descriptor 999 is not open in this test, so the constructor throws and leaves nothing in
    // TMPDIR.
    ReplacingFile file("/dev/fd/999");
    ADD_FAILURE() << "created";
  } catch (const EInOutError&) {
  }
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// Files are compared by device and inode: a hard link or a path through "." matches, while a
// different or missing file does not. A /dev/fd name matches the file its descriptor is open on.
TEST(SameFile, ByDeviceAndInodeNotByName) {
  test::TempDir dir;
  test::WriteFile(dir / "a.bmp", "x");
  test::WriteFile(dir / "b.bmp", "x");
  fs::create_hard_link(dir / "a.bmp", dir / "hard.bmp");
  EXPECT_TRUE(SameFile(dir / "a.bmp", dir / "hard.bmp"));
  EXPECT_TRUE(SameFile(dir / "a.bmp", (dir.path() / "." / "a.bmp").string()));
  EXPECT_FALSE(SameFile(dir / "a.bmp", dir / "b.bmp"));
  EXPECT_FALSE(SameFile(dir / "a.bmp", dir / "missing.bmp"));

  // A descriptor's name stands for the file it is on.
  const int fd = ::open((dir / "hard.bmp").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const std::string named = "/dev/fd/" + std::to_string(fd);
  EXPECT_TRUE(SameFile(named, dir / "a.bmp"));
  EXPECT_FALSE(SameFile(named, dir / "b.bmp"));
  EXPECT_TRUE(IsRegularFile(named));
  ::close(fd);
  EXPECT_FALSE(IsRegularFile("/dev/null"));
  EXPECT_FALSE(IsRegularFile(dir.path().string()));
}

}  // namespace
}  // namespace gq
