// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "platform/ReplacingFile.h"

namespace gq {

// A document written gzip-compressed (.svgz): the run writes it into a
// temporary file, which Commit compresses into the target, replacing it
// whole as the run replaces its document. The target's temporary file is
// made first, so that a target that cannot be written fails before the
// run. Neither the temporary file nor the folder of the uncompressed
// document outlives the run, whether it fails or a signal ends it. Raises
// Exception naming the target.
class CompressedTarget {
 public:
  explicit CompressedTarget(const std::string& target);
  ~CompressedTarget();
  CompressedTarget(const CompressedTarget&) = delete;
  CompressedTarget& operator=(const CompressedTarget&) = delete;
  // Where the run writes the document uncompressed.
  const std::string& DocumentPath() const { return document_; }
  void Commit();

 private:
  std::string target_;
  std::optional<ReplacingFile> replacing_;
  std::optional<TemporaryFolder> folder_;  // of the uncompressed document
  std::string document_;                   // in it
};

}  // namespace gq
