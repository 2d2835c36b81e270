// SPDX-License-Identifier: MIT
// Two ratios of the window against its baselines, measured in one run:
//  - start-up: the program from process start until its window is drawn
//    ("glyphquilt --bench-startup"), against a bare Qt window program (and,
//    for reference, the same bare window holding one line of text);
//  - a run on the built-in picture through the window ("Generate
//    Glyphquilt!" with the real progress bar), against the engine alone.
//
//   bench_window [repetitions]   (default 15)
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (e.g. xcb under Xvfb).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/HtmlDocument.h"
#include "engine/GenerateMosaic.h"
#include "sources/PictureSource.h"
#include "sources/TextSource.h"
#include "support/TestSupport.h"
#include "ui/Glyphquilt.h"
#include "ui/UiSupport.h"
#include "ui/qt/Application.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The time from starting a program until it reports that its window has
// been drawn (a line "drawn <steady-clock nanoseconds>" on its output).
double TimeStart(const char* program, const char* argument) {
  std::vector<char*> argv = {const_cast<char*>(program)};
  if (argument) argv.push_back(const_cast<char*>(argument));
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const auto start = Clock::now();
  pid_t pid;
  if (::posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(program);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  long long drawn = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(report.c_str(), "drawn %lld", &drawn) != 1) {
    std::fprintf(stderr, "%s failed\n", program);
    std::exit(1);
  }
  return Seconds(Clock::time_point(std::chrono::nanoseconds(drawn)) - start);
}

class NoReports : public gq::MessageReports {
 public:
  void ShowError(const QString& text) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
    std::exit(1);
  }
  void ShowMessage(const QString&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

  // Start-up, the programs taking turns so that all meet the same load.
  std::vector<double> program, bare, bare_text;
  TimeStart(GQ_PROGRAM, "--bench-startup");  // warm the caches
  TimeStart(GQ_BARE_WINDOW, "--text");
  for (int i = 0; i < repetitions; ++i) {
    program.push_back(TimeStart(GQ_PROGRAM, "--bench-startup"));
    bare.push_back(TimeStart(GQ_BARE_WINDOW, nullptr));
    bare_text.push_back(TimeStart(GQ_BARE_WINDOW, "--text"));
  }
  const double startup = Median(program), baseline = Median(bare);
  const double text_baseline = Median(bare_text);

  // A run through the window against the engine alone, in a scratch folder.
  QApplication qt(argc, argv);
  gq::test::TempDir dir;
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());

  NoReports reports;
  const gq::Application application(reports);
  gq::test::CannedDialogs dialogs;  // no answers: every dialog cancelled
  gq::RecordingOpener opener;
  gq::RandomGenerator random;
  gq::TForm1 form(application, opener, random, dialogs);
  form.show();
  QCoreApplication::processEvents();

  gq::PictureSource picture;
  const gq::StringTextLines text(gq::InitialText());
  gq::TextFeeds feeds;
  gq::RandomGenerator engine_random;
  const gq::MosaicSettings settings;
  // output.htm in the initial font, as "Generate Glyphquilt!" writes it.
  const gq::DocumentDescription document;

  auto* generate = form.findChild<QPushButton*>(QStringLiteral("Button1"));
  if (!generate) return 1;
  std::vector<double> window_runs, engine_runs;
  generate->click();  // lays out the text once, as a user's first run does
  for (int i = 0; i < repetitions * 2; ++i) {
    auto start = Clock::now();
    generate->click();
    window_runs.push_back(Seconds(Clock::now() - start));

    start = Clock::now();
    gq::HtmlDocument sink(document.Path, document);
    gq::GenerateMosaic(settings, {picture, text}, {feeds, engine_random}, sink);
    engine_runs.push_back(Seconds(Clock::now() - start));
  }
  std::filesystem::current_path(old_dir);
  const double window_run = Median(window_runs), engine_run = Median(engine_runs);

  std::printf(
      "start-up until drawn (median of %d, %s): program %.1f ms, bare Qt window %.1f ms, "
      "ratio %.2f (aim <= 1.5); bare window with one text %.1f ms, ratio %.2f\n",
      repetitions, std::getenv("QT_QPA_PLATFORM"), startup * 1e3, baseline * 1e3,
      startup / baseline, text_baseline * 1e3, startup / text_baseline);
  std::printf(
      "run on the built-in picture (median of %d): window %.2f ms, engine alone %.2f ms, "
      "ratio %.2f (aim <= 1.2)\n",
      repetitions * 2, window_run * 1e3, engine_run * 1e3, window_run / engine_run);
  return 0;
}
