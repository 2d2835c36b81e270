// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "documents/DocumentSink.h"
#include "engine/GenerateMosaic.h"

namespace gq {

struct CliOptions {
  MosaicJob Job;  // texts in the 8-bit code page; the font too, or UTF-8 with --unicode
  std::optional<std::string> Picture;  // none: the built-in picture
  std::optional<std::string> Text;     // none: the built-in text
  DocumentOptions Document;            // the format chosen, by --format or by -o's extension
  // Scales the picture to this many cells across and/or down.
  std::optional<std::int32_t> Width;
  std::optional<std::int32_t> Height;
  bool Open = false;
  bool Strict = false;  // what a warning says is an error instead
  bool Quiet = false;
  bool Help = false;
  bool Version = false;
};

// Parses the arguments after the program name; raises UsageError.
CliOptions ParseCliOptions(const std::vector<std::string>& args);

struct UsageError {
  std::string message;
};

const char* CliUsage();

}  // namespace gq
