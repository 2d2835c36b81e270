// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace gq {

// Writes a file whole or not at all: the document goes to a new temporary
// file beside the target, which replaces the target only on Commit, with the
// target's permissions when it existed. Until then, and when the writer is
// destroyed without Commit or the process is ended by SIGINT, SIGTERM, SIGHUP
// or SIGPIPE, the temporary file is removed and the target stays as it was.
// A target that exists and is not a regular file (a device, a pipe) is
// written in place.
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
  // Moves the written file over the target; raises EInOutError.
  void Commit();

 private:
  std::string target_;
  std::string write_path_;
  bool committed_ = false;
};

// True when both paths name the same existing file (device and inode).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace gq
