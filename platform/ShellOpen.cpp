// SPDX-License-Identifier: MIT
#include "platform/ShellOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/ByteSource.h"

extern char** environ;

namespace gq {

namespace {

// Pids of started openers that have not been collected yet, shared by every DesktopOpener and
// pruned at the start of each Open.
std::vector<pid_t>& Children() {
  static std::vector<pid_t> children;
  return children;
}

// Collects openers that have finished, so none stays a zombie for long.
void ReapFinished() {
  auto& kids = Children();
  for (auto it = kids.begin(); it != kids.end();) {
    int status;
    // With WNOHANG, waitpid returns 0 while the child still runs; a pid (collected) or -1 (no such
    // child) both drop the entry.
    if (::waitpid(*it, &status, WNOHANG) != 0) {
      it = kids.erase(it);
    } else {
      ++it;
    }
  }
}

bool IsAddress(const std::string& s) {
  auto colon = s.find("://");
  return colon != std::string::npos && colon > 0 && s.find('/') > colon;
}

}  // namespace

std::optional<std::string> DesktopOpener::Open(const ShellRequest& request) {
  ReapFinished();
  if (request.file.empty()) return std::nullopt;
  std::string target = IsAddress(request.file) ? request.file : AbsolutePath(request.file);
  // A target that starts with '-' must not be taken for an option.
  if (!target.empty() && target[0] == '-') target = "./" + target;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t pid;
  // posix_spawnp searches PATH and returns its error number instead of setting errno, so the
  // ENOENT test below reads that result.
  const int failed = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (failed == 0) {
    Children().push_back(pid);
    // Only a started child counts as success; its exit status is never looked at.
    return std::nullopt;
  }
  if (failed == ENOENT) {
    return program + ", which opens files on the desktop, is not installed (not found in PATH)";
  }
  return program + " could not be started: " + std::strerror(failed);
}

ShellOpener& DefaultShellOpener() {
  static DesktopOpener opener;
  return opener;
}

ShellOpener& NullShellOpener() {
  static NullOpener opener;
  return opener;
}

}  // namespace gq
