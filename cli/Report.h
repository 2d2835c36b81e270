// SPDX-License-Identifier: MIT
// Where one run of the tool tells what happened: straight to the streams
// for a single picture, to the batch's parent for one of a batch.
#pragma once

#include <string>

namespace gq {

class Report {
 public:
  virtual ~Report() = default;
  // A warning, after "glyphquilt-cli: warning: ".
  virtual void Warning(const std::string& text) = 0;
  // The failure that ends the run, after "glyphquilt-cli: "; a usage error
  // adds the pointer to --help.
  virtual void Failure(const std::string& text, bool usage) = 0;
  // The document written (its absolute path, or "standard output").
  virtual void Wrote(const std::string& where) = 0;
  // The likeness line, for standard output, or standard error beside a
  // document on standard output.
  virtual void Likeness(const std::string& line, bool to_stderr) = 0;
};

}  // namespace gq
