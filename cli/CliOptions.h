// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "app/MosaicRequest.h"

namespace gq {

struct CliOptions {
  // The picture and text files (none: the built-in ones), the run, the
  // document with the format chosen by --format or by -o's extension, and
  // whether the document is opened afterwards.
  MosaicRequest Request;
  bool Quiet = false;
  bool Help = false;
  bool Version = false;
};

struct UsageError {
  std::string message;
};

// Parses the arguments after the program name; raises UsageError.
CliOptions ParseCliOptions(const std::vector<std::string>& args);

// The help text, made from the table of options.
std::string CliUsage();

}  // namespace gq
