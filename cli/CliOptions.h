// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/MosaicRequest.h"

namespace gq {

struct CliOptions {
  // The picture and text files (none: the built-in ones), the run, the
  // document with the format chosen by --format or by -o's extension, and
  // whether the document is opened afterwards.
  MosaicRequest Request;
  // Every picture given, in order; with one, Request.PictureFile is it. A
  // batch (several pictures, or an output folder or {name} pattern) writes
  // one document per picture, Request being the template of each.
  std::vector<std::string> Pictures;
  // -o names a folder (ends in '/' or is one) or holds {name}.
  bool Batch = false;
  // Pictures run side by side in a batch; none: every core.
  std::optional<int> Jobs;
  // The SVG document is written gzip-compressed (.svgz).
  bool Compressed = false;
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

// The document of a batch's picture: the folder's path with the picture's
// name and the format's extension, or the pattern with {name} replaced.
std::string BatchTarget(const CliOptions& options, const std::string& picture);

// True when the path is standard input: "-", or a name of its descriptor.
bool IsStandardInput(const std::string& path);

}  // namespace gq
