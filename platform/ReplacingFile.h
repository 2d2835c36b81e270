// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gq {

// Writes a file whole or not at all: the document goes to a new temporary
// file beside the target, which replaces the target only on Commit, with the
// target's permissions when it existed. Until then, and when the writer is
// destroyed without Commit or the process is ended by SIGINT, SIGTERM, SIGHUP
// or SIGPIPE, the temporary file is removed and the target stays as it was.
// A target that exists and is not a regular file (a device, a pipe) is
// written in place. A target that names one of the process's open
// descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is a stream that
// cannot be replaced: the document goes to a temporary file in the
// temporary folder, and Commit writes it whole through the descriptor, at
// its offset (appending where it appends, into a pipe where it is one),
// never replacing the file the descriptor is on. The temporary name beside
// a target keeps within the folder's longest name, however long the
// target's.
class ReplacingFile {
 public:
  // Raises EInOutError when the temporary file cannot be created.
  explicit ReplacingFile(const std::string& target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The path to write the document to.
  const std::string& WritePath() const { return write_path_; }
  bool InPlace() const { return write_path_ == target_; }
  // Moves the written file over the target, or writes it through the
  // target's descriptor; raises EInOutError.
  void Commit();

 private:
  std::string target_;
  std::string write_path_;
  int descriptor_ = -1;  // the stream the target names, or -1
  bool committed_ = false;
  int held_ = -1;  // the signal handlers' record of the temporary file
};

// A private folder made in the temporary folder ($TMPDIR, else /tmp) for
// files a run writes on its way: removed with the files File names when it
// is destroyed, and, as ReplacingFile's temporary file is, when the process
// is ended by a signal. Raises EInOutError when it cannot be made.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The path of the file of that name in the folder, removed with it.
  std::string File(const std::string& name);

 private:
  std::string path_;
  int held_ = -1;
  std::vector<std::pair<std::string, int>> files_;
};

// The signals whose default action ends the process and that it can catch,
// bar the faults it raises itself: those at which the temporary files are
// removed.
const std::vector<int>& EndingSignals();

// The open descriptor a path names: /dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N or /proc/<this process>/fd/N, directly or
// through symbolic links; none for any other path.
std::optional<int> NamedDescriptor(const std::string& path);

// True when both paths name the same existing file (device and inode). A
// path that names a descriptor stands for the file the descriptor is on.
bool SameFile(const std::string& a, const std::string& b);

// True when the path, or the descriptor it names, is on a regular file.
bool IsRegularFile(const std::string& path);

}  // namespace gq
