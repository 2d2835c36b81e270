// SPDX-License-Identifier: MIT
// What texts far longer than a run reads cost the tool: each goes to
// glyphquilt-cli as a process of its own, from a pipe that a writer process
// fills with up to 10 GB, or from a file, and the tool's peak resident
// memory, its time and how it ended are reported, and for a pipe how long
// the writer went on after the tool had ended. Then a photograph set in
// flowing lines into a PDF far larger than a PDF's page may take.
//
//   bench_costly_texts [CLI]   (default: the glyphquilt-cli of this build;
//                               another one, such as an older build, gives
//                               its figures to compare)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A run that takes longer than this is stopped: a tool that reads the
// whole of 10 GB would go on for minutes, or until memory runs out.
constexpr int kMostSeconds = 120;

struct Cost {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;           // the exit status, or 128 + the signal
  std::string message;       // the first line it wrote on standard error
  double writer_after = -1;  // seconds the writer went on after the tool
};

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes the piece again and again to fd, up to total bytes or until the
// pipe is closed at its other end.
[[noreturn]] void Writer(int fd, const std::string& piece, std::uint64_t total) {
  std::signal(SIGPIPE, SIG_DFL);
  std::string block;
  while (block.size() < (1u << 20)) block += piece;
  std::uint64_t done = 0;
  while (done < total) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), total - done));
    const ssize_t w = ::write(fd, block.data(), n);
    if (w < 0) {
      if (errno == EINTR) continue;
      _exit(1);
    }
    done += static_cast<std::uint64_t>(w);
  }
  _exit(0);
}

// Runs the tool without a shell, its standard input from in_fd (or a
// pipe fed by a writer of total bytes of piece), its standard error to a file.
Cost Spawn(const std::vector<std::string>& args, const fs::path& errors, int in_fd,
           const std::string& piece = {}, std::uint64_t total = 0) {
  std::fflush(stdout);
  const auto start = Clock::now();
  int pipe_fds[2] = {-1, -1};
  pid_t writer = -1;
  if (total > 0) {
    if (::pipe(pipe_fds) != 0) return {};
    writer = fork();
    if (writer == 0) {
      ::close(pipe_fds[0]);
      Writer(pipe_fds[1], piece, total);
    }
    ::close(pipe_fds[1]);
    in_fd = pipe_fds[0];
  }
  const pid_t pid = fork();
  if (pid == 0) {
    ::dup2(in_fd, STDIN_FILENO);
    std::freopen(errors.c_str(), "w", stderr);
    std::freopen("/dev/null", "w", stdout);
    ::alarm(kMostSeconds);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Cost cost;
  cost.seconds = Since(start);
  cost.peak_kib = usage.ru_maxrss;
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (writer > 0) {
    const auto ended = Clock::now();
    waitpid(writer, nullptr, 0);
    cost.writer_after = Since(ended);
  }
  std::ifstream in(errors);
  std::getline(in, cost.message);
  return cost;
}

void Report(const char* what, const Cost& c) {
  std::printf("%-46s %8.1f MiB  %7.2f s  exit %3d", what, c.peak_kib / 1024.0, c.seconds, c.status);
  if (c.writer_after >= 0) std::printf("  writer +%.2f s", c.writer_after);
  std::printf("  %s\n", c.message.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : GQ_CLI;
  const fs::path dir =
      fs::temp_directory_path() / ("bench_costly_texts." + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "out.htm", errors = dir / "errors.txt";
  constexpr std::uint64_t k10GB = 10'000'000'000ULL;

  std::printf("%s\n", cli.c_str());
  std::printf("%-46s %12s  %9s\n", "text", "peak", "time");
  const struct {
    const char* what;
    std::string piece;
    std::vector<std::string> options;
  } piped[] = {
      {"10 GB of lines from a pipe, --width 100", "hello\n", {"--width", "100"}},
      {"10 GB in one line from a pipe, --unicode --case lower",
       "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 ",
       {"--width", "100", "--unicode", "--case", "lower"}},
      {"10 GB of lines from a pipe, --layout flow",
       "hello world\n",
       {"--width", "100", "--layout", "flow"}},
  };
  for (const auto& c : piped) {
    std::vector<std::string> args{cli, "-t", "-", "-o", out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Report(c.what, Spawn(args, errors, -1, c.piece, k10GB));
  }

  // A file of two lines and a hole of 2 GB after them.
  const fs::path sparse = dir / "sparse.txt";
  {
    std::ofstream(sparse) << "hello\nworld\n";
    fs::resize_file(sparse, 2ULL << 30);
  }
  Report("a sparse 2 GB text file, --width 100",
         Spawn({cli, "-t", sparse.string(), "--width", "100", "-o", out.string()}, errors,
               ::open("/dev/null", O_RDONLY)));
  fs::remove(sparse);

  // A file of 512 MB of lines.
  const fs::path lines = dir / "lines.txt";
  {
    std::ofstream file(lines, std::ios::binary);
    std::string block;
    while (block.size() < (1u << 20)) block += "the quick brown fox\n";
    block.resize(1u << 20);
    for (int i = 0; i < 512; ++i)
      file.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  Report("a 512 MiB text file of lines, --width 100",
         Spawn({cli, "-t", lines.string(), "--width", "100", "-o", out.string()}, errors,
               ::open("/dev/null", O_RDONLY)));
  fs::remove(lines);

  // A photograph on A4 in flowing lines, far beyond what a PDF's page may
  // hold.
  const fs::path photo = fs::path(GQ_SHARED_DIR) / "testdata/photos/Garden.jpg";
  if (fs::exists(photo)) {
    Report("a photo, --layout flow --width 4000 --page A4",
           Spawn({cli, photo.string(), "--layout", "flow", "--width", "4000", "--page", "A4", "-o",
                  (dir / "out.pdf").string()},
                 errors, ::open("/dev/null", O_RDONLY)));
  }
  fs::remove_all(dir);
  return 0;
}
