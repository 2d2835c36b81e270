// SPDX-License-Identifier: MIT
#include "support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

// Passed to posix_spawnp, so the child inherits this process's environment as it stands, including
// ScopedEnv changes.
extern char** environ;

namespace gq::test {

namespace {

// With GQ_SKIPPED_STATUS=N in the environment, a test program in which no
// test failed and some were skipped (the machine lacking a program or a
// font they need) ends with status N, which ctest's SKIP_RETURN_CODE reports
// as skipped rather than passed; each skipped test is named at the end with
// its reason. A failure still fails.
class SkipReport : public ::testing::EmptyTestEventListener {
 public:
  explicit SkipReport(int status) : status_(status) {}
  // The reason kept is that of the last skipped part of the test.
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const ::testing::TestResult& result = *info.result();
    if (!result.Skipped()) return;
    std::string why;
    for (int i = 0; i < result.total_part_count(); ++i) {
      if (result.GetTestPartResult(i).skipped()) why = result.GetTestPartResult(i).message();
    }
    skipped_.push_back(std::string(info.test_suite_name()) + "." + info.name() + ": " + why);
  }
  // Exits with the configured status only when something was skipped and nothing failed. Otherwise
  // gtest's own result stands.
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    if (skipped_.empty() || !unit.Passed()) return;
    for (const std::string& line : skipped_) std::printf("skipped %s\n", line.c_str());
    std::fflush(stdout);
    std::exit(status_);
  }

 private:
  int status_;
  std::vector<std::string> skipped_;
};

// Runs during static initialisation, before main. gtest takes ownership of the appended listener.
// A value atoi cannot read gives status 0.
[[maybe_unused]] const bool kSkipReport = [] {
  const char* status = std::getenv("GQ_SKIPPED_STATUS");
  if (status == nullptr || *status == '\0') return false;
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipReport(std::atoi(status)));
  return true;
}();

}  // namespace

void RecordingProgress::SetMaximum(std::int32_t m) { events.push_back("max " + std::to_string(m)); }
void RecordingProgress::SetPosition(std::int32_t p) {
  events.push_back("pos " + std::to_string(p));
}

// Row indexes without a check, so y must lie in 0..Height()-1. The width is the length of the
// first row, or 0 when there are no rows.
RowsPicture::RowsPicture(std::vector<std::vector<std::uint8_t>> rows) : rows_(std::move(rows)) {}
std::int32_t RowsPicture::Width() const {
  return rows_.empty() ? 0 : static_cast<std::int32_t>(rows_[0].size());
}
std::int32_t RowsPicture::Height() const { return static_cast<std::int32_t>(rows_.size()); }
const std::uint8_t* RowsPicture::Row(std::int32_t y) { return rows_[y].data(); }

// Unpacks each 0xRRGGBB into three bytes R, G, B. Example: 0xFF8000 becomes 255, 128, 0.
ColourRowsPicture::ColourRowsPicture(std::vector<std::vector<std::uint8_t>> gray,
                                     const std::vector<std::vector<std::uint32_t>>& colours)
    : RowsPicture(std::move(gray)) {
  for (const auto& row : colours) {
    std::vector<std::uint8_t>& bytes = colours_.emplace_back();
    for (std::uint32_t c : row) {
      bytes.insert(bytes.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    }
  }
}
// Counts calls so a test can tell whether a run asked for colour at all.
const std::uint8_t* ColourRowsPicture::ColourRow(std::int32_t y) {
  ++colour_rows_asked;
  return colours_[y].data();
}

// Reads the whole file in binary. A file that cannot be opened yields an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates or truncates the file and writes the bytes as they are, with no newline translation.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// mkdtemp replaces the X's in place and creates the directory with owner-only access.
TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "gqtest.XXXXXX").string();
  path_ = ::mkdtemp(tmpl.data());
}

// The error_code form keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Makes the directory immutable with chattr when that works. Otherwise, for a non-root user, it
// strips write permission for the owner. Root ignores mode bits, so for root nothing is locked
// when chattr fails. The destructor undoes whichever step was taken, so the directory can be
// removed afterwards.
LockedDir::LockedDir(const std::filesystem::path& p) : path_(p) {
  std::filesystem::create_directory(p);
  if (RunProgram({"chattr", "+i", p.string()}).status == 0) {
    immutable_ = true;
  } else if (::geteuid() != 0) {
    std::filesystem::permissions(
        p, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    locked_by_mode_ = true;
  }
}

LockedDir::~LockedDir() {
  if (immutable_) RunProgram({"chattr", "-i", path_.string()});
  if (locked_by_mode_) std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
}

// Reads a P5 or P6 header and consumes the single whitespace byte after maxval; the rest is the
// pixel data. The EXPECTs flag a wrong magic, a maxval other than 255 or a wrong data length, but
// the Pnm is still returned.
Pnm ReadPnm(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  Pnm pnm;
  in >> magic >> pnm.width >> pnm.height >> maxval;
  in.get();
  EXPECT_TRUE(magic == "P5" || magic == "P6") << path;
  EXPECT_EQ(maxval, 255) << path;
  pnm.channels = magic == "P6" ? 3 : 1;
  pnm.data = in ? bytes.substr(static_cast<std::size_t>(in.tellg())) : std::string();
  EXPECT_EQ(pnm.data.size(), std::size_t(pnm.width) * pnm.height * pnm.channels) << path;
  return pnm;
}

// Pearson correlation of two series of equal length. If either series is constant, the denominator
// is 0 and the result is NaN.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= a.size();
  mb /= b.size();
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// Splits only on CRLF; a bare LF stays inside its line. A final CRLF adds no empty line. Example:
// "a\r\n\r\nb" gives "a", "" and "b", while "a\r\n" gives only "a".
std::vector<std::string> DocumentLines(const std::string& doc) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < doc.size()) {
    std::size_t e = doc.find("\r\n", start);
    if (e == std::string::npos) e = doc.size();
    lines.push_back(doc.substr(start, e - start));
    start = e + 2;
  }
  return lines;
}

// A line counts only if it begins with <div style=. The glyph lies between the first px;"> (5
// bytes long) and the last </div>.
std::vector<std::string> CellGlyphs(const std::string& doc) {
  std::vector<std::string> glyphs;
  for (const std::string& line : DocumentLines(doc)) {
    const std::size_t open = line.find("px;\">");
    const std::size_t close = line.rfind("</div>");
    if (line.rfind("<div style=", 0) != 0 || open == std::string::npos ||
        close == std::string::npos)
      continue;
    glyphs.push_back(line.substr(open + 5, close - open - 5));
  }
  return glyphs;
}

// Writes each UTF-16 code unit as two bytes in the chosen order, with U+FEFF first when mark is
// set. Example: 'A' little-endian gives 0x41 then 0x00.
std::string Utf16Bytes(const std::u16string& text, bool big_endian, bool mark) {
  std::string bytes;
  auto put = [&](char16_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  };
  if (mark) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return bytes;
}

// Holds the same three lines as UTF-8 and as UTF-16, plus a list of strings. In the list, each
// combined sequence (e with a combining accent, a flag pair, an emoji with its modifier, a ZWJ
// family) is one entry. The leading spaces, U+3000 and the line ends have no entry, while the
// single spaces between words do.
const ScriptSample& Scripts() {
  static const ScriptSample sample{
      "  \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u041C\u0438\u0440\r\n"
      "\u0645\u0631\u062D\u0628\u0627 \u4F60\u597D\u3000\r\n"
      "e\u0301\U0001F1E9\U0001F1EA\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467&<>"
      "\r\n",
      u"  \u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u041C\u0438\u0440\r\n"
      u"\u0645\u0631\u062D\u0628\u0627 \u4F60\u597D\u3000\r\n"
      u"e\u0301\U0001F1E9\U0001F1EA\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467&<"
      u">\r\n",
      {"\u039A",
       "\u03B1",
       "\u03BB",
       "\u03B7",
       "\u03BC",
       "\u03AD",
       "\u03C1",
       "\u03B1",
       " ",
       "\u041C",
       "\u0438",
       "\u0440",
       "\u0645",
       "\u0631",
       "\u062D",
       "\u0628",
       "\u0627",
       " ",
       "\u4F60",
       "\u597D",
       "e\u0301",
       "\U0001F1E9\U0001F1EA",
       "\U0001F44D\U0001F3FD",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467",
       "&",
       "<",
       ">"}};
  return sample;
}

// A name containing a slash is checked as a path. Otherwise each PATH entry is tried, an empty
// entry meaning the current directory, with a default list when PATH is unset. The target must be
// a regular file that access finds executable.
bool HaveCommand(const std::string& name) {
  if (name.empty()) return false;
  auto runnable = [](const std::filesystem::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return runnable(name);
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (runnable(std::filesystem::path(dir.empty() ? "." : dir) / name)) return true;
  }
  return false;
}

// Runs the command through the shell and collects all of its standard output. Status is the exit
// code, or -1 when the command ended by a signal; a failed popen returns the default Output.
Output Capture(const std::string& command) {
  Output out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.text.append(buffer, n);
  const int rc = ::pclose(pipe);
  out.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

namespace {

// A pipe whose ends are closed on exec; the child gets its writing end by dup2.
bool MakePipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

// Resetting to -1 makes a second close harmless, and poll skips negative descriptors.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// Standard error is always piped. Standard output goes into a pipe unless a file is named. Pipe
// failure, or a failed spawn, leaves status 127 and a message in err, with no child started.
StartedProgram::StartedProgram(const std::vector<std::string>& argv,
                               const ProgramStreams& streams) {
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  const bool capture_out = streams.stdout_file.empty();
  if ((capture_out && !MakePipe(out)) || !MakePipe(err)) {
    result_.status = 127;
    result_.err = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  // The chdir action is added before the opens, so relative file names for the streams are
  // resolved in the new directory.
  posix_spawn_file_actions_init(&actions);
  // The working directory first, so that the files below are taken in it.
  if (!streams.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, streams.dir.c_str());
  // Without a stdin file, the child reads /dev/null and never the test program's own input.
  posix_spawn_file_actions_addopen(
      &actions, 0, streams.stdin_file.empty() ? "/dev/null" : streams.stdin_file.c_str(), O_RDONLY,
      0);
  if (capture_out) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, streams.stdout_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Resets these signals to their default actions and clears the mask in the child, so a signal
  // disposition or mask the test process holds does not carry over.
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  for (int sig : {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ}) {
    sigaddset(&defaults, sig);
  }
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // posix_spawnp searches PATH and returns an error number rather than setting errno. An empty
  // argv is refused with EINVAL before anything is spawned.
  const int failed =
      argv.empty() ? EINVAL
                   : ::posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must drop its write ends; otherwise the pipes would never report end of file and
  // Wait would block for ever.
  CloseFd(out[1]);
  CloseFd(err[1]);
  out_ = out[0];
  err_ = err[0];
  if (failed) {
    pid_ = -1;
    CloseFd(out_);
    CloseFd(err_);
    result_.status = 127;
    result_.err = "cannot start " + (argv.empty() ? std::string("nothing") : argv[0]) + ": " +
                  std::strerror(failed);
  }
}

// A child still running is killed and then reaped through Wait, so no zombie is left behind.
StartedProgram::~StartedProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  CloseFd(out_);
  CloseFd(err_);
}

// WNOWAIT leaves the child's status in place for Wait. A zero si_pid means the child has not yet
// exited.
bool StartedProgram::Running() const {
  if (pid_ <= 0) return false;
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

ProgramResult StartedProgram::Wait() {
  if (pid_ <= 0) return result_;
  // Both streams read side by side: a program that fills one pipe while
  // this reads the other would wait for ever.
  char buffer[65536];
  while (out_ >= 0 || err_ >= 0) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    // A poll failure other than an interruption leaves the loop with the descriptors still open;
    // the destructor closes them.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result_.out : result_.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file, or a read error other than EINTR, closes that stream. The loop ends once
        // both are closed.
        CloseFd(i == 0 ? out_ : err_);
      }
    }
  }
  int rc = 0;
  while (::waitpid(pid_, &rc, 0) < 0 && errno == EINTR) {
  }
  // pid_ is cleared, so a later Wait or the destructor returns the stored result without waiting
  // again.
  pid_ = -1;
  result_.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  result_.signal = WIFSIGNALED(rc) ? WTERMSIG(rc) : 0;
  return result_;
}

ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramStreams& streams) {
  // The temporary lives until Wait returns, after which its destructor only closes descriptors
  // that are already closed.
  return StartedProgram(argv, streams).Wait();
}

// Copies a part_width x part_height window from (x, y). Parts of the window past the right or
// bottom edge stay white. Example: Part(90, 90, 20, 20) of a 100 x 100 image copies a 10 x 10
// corner and leaves the rest at 255.
GrayImage GrayImage::Part(int x, int y, int part_width, int part_height) const {
  GrayImage part{part_width, part_height,
                 std::vector<std::uint8_t>(std::size_t(part_width) * part_height, 255)};
  for (int j = 0; j < part_height; ++j) {
    for (int i = 0; i < part_width; ++i) {
      if (x + i < width && y + j < height) {
        part.pixels[std::size_t(j) * part_width + i] = At(x + i, y + j);
      }
    }
  }
  return part;
}

// Renders one page in gray at the given resolution into scratch + ".pgm"; %g prints 150 as "150"
// and 72.5 as "72.5". If pdftoppm fails, the result is an empty image.
GrayImage RenderPdfPage(const std::string& pdf, int page, double dpi, const std::string& scratch) {
  const std::string number = std::to_string(page);
  char resolution[32];
  std::snprintf(resolution, sizeof resolution, "%g", dpi);
  const ProgramResult r = RunProgram({"pdftoppm", "-f", number, "-l", number, "-r", resolution,
                                      "-gray", "-singlefile", pdf, scratch});
  if (r.status != 0) return {};
  const Pnm pnm = ReadPnm(scratch + ".pgm");
  GrayImage image{pnm.width, pnm.height, {}};
  image.pixels.assign(pnm.data.begin(), pnm.data.end());
  return image;
}

// Sheets are taken row by row, the sheet at row*columns+column; at() throws if there are too few.
// Each sheet is cropped at the margin and placed at a multiple of the step. Where tiles overlap,
// the later one wins; whatever no tile covers stays white.
GrayImage JoinSheets(const std::vector<GrayImage>& sheets, const SheetGrid& grid, int width,
                     int height) {
  GrayImage poster{width, height, std::vector<std::uint8_t>(std::size_t(width) * height, 255)};
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      const GrayImage tile = sheets.at(std::size_t(row) * grid.columns + column)
                                 .Part(grid.margin, grid.margin, grid.tile_width, grid.tile_height);
      for (int y = 0; y < tile.height; ++y) {
        for (int x = 0; x < tile.width; ++x) {
          const int px = column * grid.step_x + x, py = row * grid.step_y + y;
          if (px < width && py < height)
            poster.pixels[std::size_t(py) * width + px] = tile.At(x, y);
        }
      }
    }
  }
  return poster;
}

// Sums darkness over whole blocks only, row by row, in the same order as PictureBlocks.
std::vector<double> DarknessBlocks(const GrayImage& image, int block) {
  std::vector<double> blocks;
  for (int by = 0; by + block <= image.height; by += block) {
    for (int bx = 0; bx + block <= image.width; bx += block) {
      double dark = 0;
      for (int y = by; y < by + block; ++y) {
        for (int x = bx; x < bx + block; ++x) dark += 255 - image.At(x, y);
      }
      blocks.push_back(dark);
    }
  }
  return blocks;
}

// The old value is copied, because a later setenv may invalidate the pointer getenv returned. A
// null value unsets the variable. Only the name pointer is stored, so the caller's string must
// outlive this object.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

// Restores the saved value, or removes the variable if it was unset before.
ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

}  // namespace gq::test
