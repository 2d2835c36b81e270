// SPDX-License-Identifier: MIT
#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"

namespace gq {

namespace {

constexpr std::size_t kMaxPath = 4096;

// The temporary files and folders a signal must remove, newest last, as C
// strings the handler can read without taking a lock: a folder is
// recorded before what it holds, so that taken newest first the files go
// before their folder. Eight are held at a time, enough for the
// command-line tool (a compressed document holds four); one beyond them is
// not protected against signals.
enum Held : int { kFree = 0, kFile = 1, kFolder = 2 };
struct HeldPath {
  std::atomic<int> kind{kFree};
  char path[kMaxPath];
};
constexpr int kHeldSlots = 8;
HeldPath g_held[kHeldSlots];
std::atomic<int> g_held_top{0};

// Every signal whose default action ends the process and that can be
// caught, bar the faults a program raises itself (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS, SIGABRT), after which its state is not to be
// trusted.
constexpr int kSignals[] = {
    SIGINT,  SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT, SIGUSR1,
    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#ifdef SIGPOLL
    SIGPOLL,
#elif defined(SIGIO)
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

extern "C" void RemovePendingAndDie(int sig) {
  for (int k = g_held_top.load() - 1; k >= 0; --k) {
    const int kind = g_held[k].kind.load();
    if (kind == kFile) ::unlink(g_held[k].path);
    if (kind == kFolder) ::rmdir(g_held[k].path);
  }
  std::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kSignals) {
      struct sigaction old {};
      ::sigaction(sig, nullptr, &old);
      // A signal the caller ignores stays ignored; beyond the four that end
      // a tool most often, one the program handles itself (a profiler's
      // SIGPROF, a timer's SIGALRM) keeps its handler.
      const bool handled = (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL;
      const bool common = sig == SIGINT || sig == SIGTERM || sig == SIGHUP || sig == SIGPIPE;
      if (old.sa_handler == SIG_IGN || (handled && !common)) continue;
      struct sigaction sa {};
      sa.sa_handler = RemovePendingAndDie;
      sigemptyset(&sa.sa_mask);
      ::sigaction(sig, &sa, nullptr);
    }
  });
}

// Records the path for the handlers, after every path held; the slot, or
// -1 where it cannot be held. Threads take turns; the handlers read the
// slots without the lock.
int Hold(const std::string& path, Held kind) {
  if (path.size() >= kMaxPath) return -1;
  static std::mutex turns;
  const std::lock_guard<std::mutex> lock(turns);
  int top = g_held_top.load();
  while (top > 0 && g_held[top - 1].kind.load() == kFree) --top;
  if (top == kHeldSlots) return -1;
  std::memcpy(g_held[top].path, path.c_str(), path.size() + 1);
  g_held[top].kind.store(kind);
  g_held_top.store(top + 1);
  return top;
}

void Release(int slot) {
  if (slot >= 0) g_held[slot].kind.store(kFree);
}

// Creates the temporary file (or folder) from pattern (ending in XXXXXX),
// recorded for the signal handlers in slot; the file's descriptor, or -1
// for a folder; raises EInOutError.
int CreateTemporary(std::string& pattern, int& slot, bool folder = false) {
  InstallHandlers();
  // Between creating the file and recording its name a signal would leave
  // the file behind, so the signals wait until the name is recorded.
  sigset_t block, old_mask;
  sigemptyset(&block);
  for (int sig : kSignals) sigaddset(&block, sig);
  ::pthread_sigmask(SIG_BLOCK, &block, &old_mask);
  int fd = -1;
  bool made = false;
  if (folder) {
    made = ::mkdtemp(pattern.data()) != nullptr;
  } else {
    fd = ::mkstemp(pattern.data());
    made = fd >= 0;
  }
  const int err = errno;
  if (made) slot = Hold(pattern, folder ? kFolder : kFile);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (!made) throw EInOutError(InOutCodeFromErrno(err));
  return fd;
}

// The path a chain of symbolic links ends at when its last file does not
// exist yet: each link's content read relative to the folder that holds the
// link, as the system reads it when the path is opened for writing.
std::string DanglingLinkTarget(const std::string& link) {
  constexpr int kMaxHops = 40;  // the system's own limit
  std::string path = link;
  for (int hop = 0; hop < kMaxHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string content(kMaxPath, '\0');
    const ssize_t n = ::readlink(path.c_str(), content.data(), content.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= content.size()) return link;
    content.resize(static_cast<std::size_t>(n));
    if (content.front() == '/') {
      path = content;
    } else {
      const std::size_t slash = path.find_last_of('/');
      path = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + content;
    }
  }
  return link;  // a loop: left to fail as the system fails it
}

// A descriptor's number as a path gives it: digits only.
std::optional<int> DescriptorNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The descriptor a path names as it is written, without looking at the
// file system.
std::optional<int> SpelledDescriptor(std::string_view path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (std::string_view folder :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (path.substr(0, folder.size()) == folder) {
      return DescriptorNumber(path.substr(folder.size()));
    }
  }
  return std::nullopt;
}

// The longest name the folder takes.
std::size_t LongestName(const std::string& folder) {
  const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : 255;
}

// The stem of the temporary name for name: the name itself, or as much of
// it as leaves room for the dot before it and the unique part after it,
// cut where a UTF-8 character begins.
std::string TemporaryStem(const std::string& folder, const std::string& name) {
  constexpr std::size_t kAdded = 8;  // "." before, ".XXXXXX" after
  const std::size_t most = LongestName(folder);
  if (most <= kAdded || name.size() + kAdded <= most) return name;
  std::size_t keep = most - kAdded;
  while (keep > 1 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep);
}

// Writes all n bytes through the descriptor, waiting where it would block.
void WriteAll(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, bytes, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd wait{fd, POLLOUT, 0};
        ::poll(&wait, 1, -1);
        continue;
      }
      throw EInOutError(InOutCodeFromErrno(errno));
    }
    bytes += done;
    n -= static_cast<std::size_t>(done);
  }
}

// The file at path, through the descriptor from its offset on.
void CopyInto(const std::string& path, int fd) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw EInOutError(InOutCodeFromErrno(errno));
  std::vector<char> buffer(1 << 20);
  try {
    for (;;) {
      const ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EInOutError(InOutCodeFromErrno(errno));
      if (n == 0) break;
      WriteAll(fd, buffer.data(), static_cast<std::size_t>(n));
    }
  } catch (...) {
    ::close(in);
    throw;
  }
  ::close(in);
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
  if (const std::optional<int> fd = NamedDescriptor(target)) {
    // A stream: the whole document waits in the temporary folder.
    struct stat st {};
    if (::fstat(*fd, &st) != 0) throw EInOutError(InOutCodeFromErrno(errno));
    descriptor_ = *fd;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/.glyphquilt.XXXXXX";
    ::close(CreateTemporary(pattern, held_));
    write_path_ = pattern;
    return;
  }
  // Through a symbolic link the file it points to is replaced, not the link.
  struct stat link {};
  if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    } else if (errno == ENOENT) {
      target_ = DanglingLinkTarget(target);
    }
  }
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    write_path_ = target_;
    return;
  }
  const std::size_t slash = target_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string pattern = folder + "." + TemporaryStem(folder, name) + ".XXXXXX";
  const int fd = CreateTemporary(pattern, held_);
  // mkstemp makes the file private; give it the target's permissions, or a
  // new file's.
  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  ::fchmod(fd, mode);
  ::close(fd);
  write_path_ = pattern;
}

ReplacingFile::~ReplacingFile() {
  if (committed_ || InPlace()) return;
  ::unlink(write_path_.c_str());
  Release(held_);
}

void ReplacingFile::Commit() {
  if (InPlace() || committed_) return;
  if (descriptor_ >= 0) {
    // The temporary file stays until it is written out, and goes after.
    CopyInto(write_path_, descriptor_);
    ::unlink(write_path_.c_str());
  } else if (::rename(write_path_.c_str(), target_.c_str()) != 0) {
    throw EInOutError(InOutCodeFromErrno(errno));
  }
  committed_ = true;
  Release(held_);
}

TemporaryFolder::TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/glyphquilt-XXXXXX";
  CreateTemporary(path_, held_, true);
}

TemporaryFolder::~TemporaryFolder() {
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
    ::unlink(it->first.c_str());
    Release(it->second);
  }
  // Whatever else was made in it.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  Release(held_);
}

std::string TemporaryFolder::File(const std::string& name) {
  std::string path = path_ + "/" + name;
  files_.emplace_back(path, Hold(path, kFile));
  return path;
}

const std::vector<int>& EndingSignals() {
  static const std::vector<int> signals(std::begin(kSignals), std::end(kSignals));
  return signals;
}

std::optional<int> NamedDescriptor(const std::string& path) {
  constexpr int kMaxHops = 40;  // the system's own limit
  std::string at = path;
  for (int hop = 0; hop < kMaxHops; ++hop) {
    if (const std::optional<int> fd = SpelledDescriptor(at)) return fd;
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    std::string content(kMaxPath, '\0');
    const ssize_t n = ::readlink(at.c_str(), content.data(), content.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= content.size()) return std::nullopt;
    content.resize(static_cast<std::size_t>(n));
    if (content.front() == '/') {
      at = content;
    } else {
      const std::size_t slash = at.find_last_of('/');
      at = (slash == std::string::npos ? "" : at.substr(0, slash + 1)) + content;
    }
  }
  return std::nullopt;
}

namespace {

// The file a path is, or the file the descriptor it names is on.
bool Identify(const std::string& path, struct stat& st) {
  if (const std::optional<int> fd = NamedDescriptor(path)) return ::fstat(*fd, &st) == 0;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (!Identify(a, sa) || !Identify(b, sb)) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return Identify(path, st) && S_ISREG(st.st_mode);
}

}  // namespace gq
