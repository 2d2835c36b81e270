// SPDX-License-Identifier: MIT
#include "cli/Batch.h"

#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/ReplacingFile.h"

namespace gq {

namespace {

// What a picture's process tells its parent, one record each: a kind
// byte, four bytes of length, the text.
enum Record : char {
  kMaximum = 'M',
  kPosition = 'P',
  kWarning = 'W',
  kFailure = 'E',
  kUsage = 'U',
  kWrote = 'D',
  kLikeness = 'L',
  kLikenessOnStderr = 'l',
};

void WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // the parent is gone: nothing to tell
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

void Send(int fd, Record kind, const std::string& text) {
  std::string record(1, kind);
  const auto n = static_cast<std::uint32_t>(text.size());
  record.append(reinterpret_cast<const char*>(&n), sizeof n);
  record += text;
  WriteAll(fd, record.data(), record.size());
}

// The report and progress of a picture's process, sent to the parent.
class ChildReport : public Report, public ProgressSink {
 public:
  explicit ChildReport(int fd) : fd_(fd) {}
  void Warning(const std::string& text) override { Send(fd_, kWarning, text); }
  void Failure(const std::string& text, bool usage) override {
    Send(fd_, usage ? kUsage : kFailure, text);
  }
  void Wrote(const std::string& where) override { Send(fd_, kWrote, where); }
  void Likeness(const std::string& line, bool to_stderr) override {
    Send(fd_, to_stderr ? kLikenessOnStderr : kLikeness, line);
  }
  // As a fraction in thousandths, told when it grows.
  void SetMaximum(std::int32_t maximum) override { max_ = maximum; }
  void SetPosition(std::int32_t position) override {
    if (max_ <= 0) return;
    const auto part = static_cast<int>((std::int64_t{position} + 1) * 1000 / max_);
    if (part <= shown_) return;
    shown_ = part;
    Send(fd_, kPosition, std::to_string(part));
  }

 private:
  int fd_;
  std::int32_t max_ = 0;
  int shown_ = -1;
};

// A picture's process as the parent sees it.
struct Child {
  pid_t pid = -1;
  int fd = -1;
  std::string pending;  // bytes of a record not yet whole
  int part = 0;         // thousandths done
  int status = 0;
  bool done = false;
  // What it told, in order.
  std::vector<std::pair<Record, std::string>> told;
};

// Takes the whole records of the child's bytes.
void TakeRecords(Child& child) {
  for (;;) {
    constexpr std::size_t kHead = 1 + sizeof(std::uint32_t);
    if (child.pending.size() < kHead) return;
    std::uint32_t n = 0;
    std::memcpy(&n, child.pending.data() + 1, sizeof n);
    if (child.pending.size() < kHead + n) return;
    const auto kind = static_cast<Record>(child.pending[0]);
    std::string text = child.pending.substr(kHead, n);
    child.pending.erase(0, kHead + n);
    if (kind == kPosition) {
      child.part = std::max(child.part, std::stoi(text));
    } else {
      child.told.emplace_back(kind, std::move(text));
    }
  }
}

// The signal that is ending the batch, told by its handler; 0 while none.
volatile std::sig_atomic_t g_ending = 0;

extern "C" void NoteEnding(int sig) { g_ending = sig; }

// The signals that would end the batch's process, caught while its
// pictures' processes run so that they end with it: held off but while it
// waits, so that none comes between a look at g_ending and the wait.
class EndingSignalsCaught {
 public:
  EndingSignalsCaught() {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : EndingSignals()) {
      struct sigaction old {};
      ::sigaction(sig, nullptr, &old);
      if (old.sa_handler == SIG_IGN) continue;  // ignored, as by the pictures' processes
      struct sigaction sa {};
      sa.sa_handler = NoteEnding;
      sigemptyset(&sa.sa_mask);
      ::sigaction(sig, &sa, nullptr);
      saved_.emplace_back(sig, old);
      sigaddset(&block, sig);
    }
    ::sigprocmask(SIG_BLOCK, &block, &waiting_);
  }
  ~EndingSignalsCaught() { Restore(); }
  EndingSignalsCaught(const EndingSignalsCaught&) = delete;
  EndingSignalsCaught& operator=(const EndingSignalsCaught&) = delete;

  // The mask to wait under, every signal let through.
  const sigset_t& Waiting() const { return waiting_; }
  // The handlers and the mask as they were: in a picture's process, whose
  // signals are held off from the fork until then.
  void Restore() {
    for (const auto& [sig, old] : saved_) ::sigaction(sig, &old, nullptr);
    ::sigprocmask(SIG_SETMASK, &waiting_, nullptr);
  }

 private:
  std::vector<std::pair<int, struct sigaction>> saved_;
  sigset_t waiting_;
};

// A message naming the picture it concerns: as the run gives it where it
// starts with the picture's name, else after it.
std::string Naming(const std::string& picture, const std::string& text) {
  if (text.rfind(picture + ": ", 0) == 0) return text;
  return picture + ": " + text;
}

}  // namespace

int AvailableCores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

int RunBatch(const CliOptions& options, const RunOne& run) {
  const std::vector<std::string>& pictures = options.Pictures;
  const std::size_t jobs =
      static_cast<std::size_t>(std::max(1, options.Jobs.value_or(AvailableCores())));
  const bool show_progress = !options.Quiet && ::isatty(STDERR_FILENO);
  // A folder named with its '/' that is not there yet is made, as the
  // folder of the documents (its own folder must be there).
  const std::string& output = options.Request.Document.Path;
  if (output.find("{name}") == std::string::npos && output.back() == '/') {
    std::error_code ec;
    if (!std::filesystem::is_directory(output, ec) &&
        !std::filesystem::create_directory(output, ec) && ec) {
      std::cerr << "glyphquilt-cli: " << output << ": " << ec.message() << "\n";
      return 1;
    }
  }
  std::vector<Child> children(pictures.size());
  std::size_t next = 0, running = 0, finished = 0;
  int shown = -1;
  std::size_t shown_finished = 0;

  g_ending = 0;
  EndingSignalsCaught caught;
  const auto start = [&](std::size_t k) {
    int fds[2];
    if (::pipe(fds) != 0) {
      children[k].told.emplace_back(kFailure, std::string("cannot run: ") + std::strerror(errno));
      children[k].status = 1;
      children[k].done = true;
      ++finished;
      return;
    }
    std::fflush(nullptr);
    std::cout.flush();
    std::cerr.flush();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Ended with the batch, even by a signal it cannot catch; a signal
      // sent to the batch before this is told by it.
      caught.Restore();
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(1);
      ::close(fds[0]);
      for (const Child& other : children) {
        if (other.fd >= 0) ::close(other.fd);
      }
      CliOptions one = options;
      one.Pictures = {pictures[k]};
      one.Batch = false;
      one.Request.PictureFile = pictures[k];
      one.Request.Document.Path = BatchTarget(options, pictures[k]);
      ChildReport report(fds[1]);
      const int status = run(one, report, report);
      std::fflush(nullptr);
      ::_exit(status);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      children[k].told.emplace_back(kFailure, std::string("cannot run: ") + std::strerror(errno));
      children[k].status = 1;
      children[k].done = true;
      ++finished;
      return;
    }
    children[k].pid = pid;
    children[k].fd = fds[0];
    ++running;
  };

  while (finished < pictures.size() && !g_ending) {
    while (running < jobs && next < pictures.size()) start(next++);
    std::vector<pollfd> polled;
    std::vector<std::size_t> which;
    for (std::size_t k = 0; k < children.size(); ++k) {
      if (children[k].fd >= 0) {
        polled.push_back({children[k].fd, POLLIN, 0});
        which.push_back(k);
      }
    }
    if (polled.empty()) continue;
    if (::ppoll(polled.data(), polled.size(), nullptr, &caught.Waiting()) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if (!polled[i].revents) continue;
      Child& child = children[which[i]];
      char buffer[4096];
      const ssize_t n = ::read(child.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        child.pending.append(buffer, static_cast<std::size_t>(n));
        TakeRecords(child);
        continue;
      }
      // The end: the process has told everything.
      ::close(child.fd);
      child.fd = -1;
      int status = 0;
      while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
      child.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
      if (!WIFEXITED(status)) {
        child.told.emplace_back(kFailure, "ended by signal " + std::to_string(WTERMSIG(status)));
      }
      child.done = true;
      child.part = 1000;
      --running;
      ++finished;
    }
    if (show_progress) {
      std::int64_t parts = 0;
      for (const Child& child : children) parts += child.part;
      const auto percent =
          static_cast<int>(parts / 10 / static_cast<std::int64_t>(pictures.size()));
      if (percent > shown || finished > shown_finished) {
        shown = percent;
        shown_finished = finished;
        std::fprintf(stderr, "\rglyphquilt-cli: %3d%% (%zu of %zu pictures)", percent, finished,
                     pictures.size());
        std::fflush(stderr);
      }
    }
  }
  if (shown >= 0) std::fputs("\n", stderr);
  if (const int sig = g_ending) {
    // The pictures' processes end by the signal that ends the batch, each
    // leaving its document whole or not at all, and the batch ends by it
    // once they are gone.
    for (const Child& child : children) {
      if (child.pid > 0 && !child.done) ::kill(child.pid, sig);
    }
    for (Child& child : children) {
      if (child.pid <= 0 || child.done) continue;
      if (child.fd >= 0) ::close(child.fd);
      int status = 0;
      while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    caught.Restore();
    std::signal(sig, SIG_DFL);
    ::raise(sig);
    return 128 + sig;
  }
  caught.Restore();

  int worst = 0;
  for (std::size_t k = 0; k < children.size(); ++k) {
    const std::string& picture = pictures[k];
    for (const auto& [kind, text] : children[k].told) {
      switch (kind) {
        case kWarning:
          std::cerr << "glyphquilt-cli: warning: " << Naming(picture, text) << "\n";
          break;
        case kFailure:
        case kUsage:
          std::cerr << "glyphquilt-cli: " << Naming(picture, text) << "\n";
          break;
        case kWrote:
          if (!options.Quiet) std::cerr << "glyphquilt-cli: wrote " << text << "\n";
          break;
        case kLikeness:
          std::cout << picture << ": " << text;
          break;
        case kLikenessOnStderr:
          std::cerr << picture << ": " << text;
          break;
        default:
          break;
      }
    }
    if (children[k].status != 0 && children[k].told.empty()) {
      std::cerr << "glyphquilt-cli: " << picture << ": failed\n";
    }
    worst = std::max(worst, children[k].status == 0 ? 0 : children[k].status == 2 ? 2 : 1);
  }
  if (worst == 2) std::cerr << "Try 'glyphquilt-cli --help' for more information.\n";
  std::cout.flush();
  return worst;
}

}  // namespace gq
