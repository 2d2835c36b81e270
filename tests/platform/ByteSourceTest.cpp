// SPDX-License-Identifier: MIT
#include "platform/ByteSource.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace gq {
namespace {

// Returns the message of the EFOpenError that constructing a FileSource throws, or an empty string
// when construction succeeds.
std::string OpenError(const std::string& path) {
  try {
    FileSource source(path);
  } catch (const EFOpenError& e) {
    return e.Message();
  }
  return "";
}

TEST(FileSource, RefusesWhatIsNotAPlainFileWithoutWaiting) {
  test::TempDir dir;
  const std::string fifo = dir / "pipe.bmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The open runs on another thread, so an open that blocks on the FIFO shows up as a 10-second
  // timeout rather than hanging the whole test.
  auto result = std::async(std::launch::async, [&] { return OpenError(fifo); });
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the blocked open go on, so that the test ends.
    int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // A writer opening the FIFO lets the blocked reader's open return, so the thread can be joined
    // before failing.
    result.wait();
    if (writer >= 0) ::close(writer);
    FAIL() << "opening a named pipe waited for a writer";
  }
  EXPECT_EQ(result.get(),
            "Datei " + fifo + " kann nicht geöffnet werden. Die Datei ist keine gewöhnliche Datei");
  // A directory is refused with a reason of its own.
  EXPECT_EQ(OpenError(dir.path().string()), "Datei " + dir.path().string() +
                                                " kann nicht geöffnet werden. Die Datei ist ein "
                                                "Verzeichnis");
  // A plain three-byte file opens, and both Size and ReadAll report its three bytes.
  test::WriteFile(dir / "plain.bmp", "abc");
  FileSource plain(dir / "plain.bmp");
  EXPECT_EQ(plain.Size(), 3u);
  EXPECT_EQ(plain.ReadAll().size(), 3u);
}

}  // namespace
}  // namespace gq
