// SPDX-License-Identifier: MIT
#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Exceptions.h"

namespace gq {

namespace {

// The temporary file a signal must remove, as a C string the handler can
// read without taking a lock. One replacement at a time is enough for the
// command-line tool; a second one while the first is pending is not
// protected against signals.
constexpr std::size_t kMaxPath = 4096;
char g_pending[kMaxPath];
std::atomic<bool> g_has_pending{false};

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
  if (g_has_pending.load()) ::unlink(g_pending);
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

void SetPending(const std::string& path) {
  g_has_pending.store(false);
  if (path.size() >= kMaxPath) return;
  std::memcpy(g_pending, path.c_str(), path.size() + 1);
  g_has_pending.store(true);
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

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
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
  std::string pattern = folder + "." + name + ".XXXXXX";
  InstallHandlers();
  // Between creating the file and recording its name a signal would leave
  // the file behind, so the signals wait until the name is recorded.
  sigset_t block, old_mask;
  sigemptyset(&block);
  for (int sig : kSignals) sigaddset(&block, sig);
  ::pthread_sigmask(SIG_BLOCK, &block, &old_mask);
  const int fd = ::mkstemp(pattern.data());
  if (fd >= 0) SetPending(pattern);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (fd < 0) throw EInOutError(InOutCodeFromErrno(errno));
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
  g_has_pending.store(false);
}

void ReplacingFile::Commit() {
  if (InPlace() || committed_) return;
  if (::rename(write_path_.c_str(), target_.c_str()) != 0) {
    throw EInOutError(InOutCodeFromErrno(errno));
  }
  committed_ = true;
  g_has_pending.store(false);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace gq
