// SPDX-License-Identifier: MIT
// The facts of each document format, in one table: its name, the suffixes
// of its files, how its sink is made and what its cells cost.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "documents/DocumentDescription.h"
#include "documents/DocumentSink.h"
#include "engine/CellSink.h"

namespace gq {

// What a document will hold, for the texts of what it costs.
struct DocumentContents {
  // The cells of a grid, counted, or the characters of a flowing page,
  // estimated.
  std::int64_t count = 0;
  bool flow = false;
  bool colour = false;
  // The picture's pixels at the run's size, told beside the cost where the
  // request did not scale the picture (HTML).
  bool tell_picture = false;
  std::int32_t picture_width = 0;
  std::int32_t picture_height = 0;

  // "250000 cells", "about 250000 characters".
  std::string Told() const;
  const char* Noun() const { return flow ? "characters" : "cells"; }
};

struct FormatFacts {
  DocumentFormat format;
  // As --format names it, and the file's suffix that names it.
  const char* name;
  // Further suffixes of the format's files (without the dot, lower case),
  // the first the one its files are named with where not its name.
  std::span<const std::string_view> suffixes;
  // What a file of the format is, as a file chooser names it: "document"
  // ("HTML document"), "drawing", "picture".
  const char* kind;
  // The sink that writes the document into the file at path.
  std::unique_ptr<CellSink> (*make)(const DocumentDescription& document, const std::string& path,
                                    WarningHandler warning);
  // What a document of more cells than a viewer shows quickly costs, in the
  // terms of the format.
  std::string (*cost)(const DocumentContents& contents);
};

// The facts of every format, in the order of DocumentFormat.
std::span<const FormatFacts> DocumentFormats();
const FormatFacts& FactsOf(DocumentFormat format);
// Every suffix of the format's files, the one they are named with first:
// "htm", "html"; "svg".
std::vector<std::string_view> SuffixesOf(const FormatFacts& facts);
// The format's name in capitals, as the texts name it: "HTML".
std::string FormatTitle(const FormatFacts& facts);

// What a document of these contents would cost, in the terms of its
// format; none for no more cells than a viewer shows quickly.
std::optional<std::string> LargeDocumentCost(DocumentFormat format,
                                             const DocumentContents& contents);

// Why a PDF of these contents is refused before the run (cairo holds the
// whole page until it is written), without a remedy; none within its
// budget.
std::optional<std::string> PdfBudgetRefusal(const DocumentContents& contents);

}  // namespace gq
