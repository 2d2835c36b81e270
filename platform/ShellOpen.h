// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gq {

// How the opened window is shown: in its normal size and place. The value is
// the one the shell of the program's original platform gave that command
// (SW_SHOWNORMAL); the desktop here has no such choice, so it is carried
// along unused.
inline constexpr int kShowNormal = 5;

// What the program asks the desktop to open: a document or a web address.
struct ShellRequest {
  const void* owner = nullptr;  // the window asking, or none
  std::string verb = "open";
  std::string file;
  std::optional<std::string>
      parameters;                        // "" for the main window's requests, none for the dialog's
  std::optional<std::string> directory;  // never set by the program
  int show = kShowNormal;

  friend bool operator==(const ShellRequest&, const ShellRequest&) = default;
};

// Hands requests to the desktop. What the desktop then does with a request
// is not examined; whether it could be asked at all is returned.
class ShellOpener {
 public:
  virtual ~ShellOpener() = default;
  // Why the desktop could not be asked ("xdg-open ... is not installed"),
  // none when it was.
  virtual std::optional<std::string> Open(const ShellRequest& request) = 0;
};

// Starts "xdg-open" with the file or address as its single argument: no
// shell and no command line are involved, so no name can run a command.
// A relative file name is made absolute first.
class DesktopOpener : public ShellOpener {
 public:
  std::optional<std::string> Open(const ShellRequest& request) override;
};

// Keeps every request, in order, and opens nothing: for a front end that
// decides afterwards whether to open, and for tests.
class RecordingOpener : public ShellOpener {
 public:
  std::optional<std::string> Open(const ShellRequest& request) override {
    requests.push_back(request);
    return std::nullopt;
  }
  std::vector<ShellRequest> requests;
};

// Opens nothing and keeps nothing.
class NullOpener : public ShellOpener {
 public:
  std::optional<std::string> Open(const ShellRequest&) override { return std::nullopt; }
};

ShellOpener& DefaultShellOpener();

// A NullOpener shared by everyone who needs one.
ShellOpener& NullShellOpener();

}  // namespace gq
