// SPDX-License-Identifier: MIT
// The documents a run can write, and the one function that makes the sink
// for a path, a format and page options (the front ends call it).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "documents/PageSetup.h"
#include "engine/CellSink.h"
#include "engine/MosaicSettings.h"

namespace gq {

enum class DocumentFormat { Html, Svg, Pdf, Png };

// "html", "svg", "pdf" or "png".
std::optional<DocumentFormat> ParseDocumentFormat(std::string_view name);
const char* FormatName(DocumentFormat format);
// The format a path's extension names (any case): .svg, .pdf, .png; HTML
// for .htm, .html and every other name, as the program always wrote.
DocumentFormat FormatForPath(std::string_view path);

// Told about things worth knowing that do not stop the run, such as a font
// put in place of one that is not installed.
using WarningHandler = std::function<void(const std::string&)>;

inline constexpr int kScreenDpi = 96;
inline constexpr int kPrintDpi = 300;

struct DocumentOptions {
  DocumentFormat format = DocumentFormat::Html;
  PageOptions page;        // SVG, PDF and PNG
  std::optional<int> dpi;  // PNG; none: 96 without a page, 300 with one
  WarningHandler warning;  // may be empty
};

// The sink that writes the document at path. HTML is the HtmlDocument the
// run formats without a virtual call; nothing is touched before Begin.
std::unique_ptr<CellSink> MakeDocumentSink(const std::string& path, const DocumentOptions& options);

// The title of a document (UTF-8): the settings as typed and the font.
std::string DocumentTitle(const MosaicSettings& s);

}  // namespace gq
