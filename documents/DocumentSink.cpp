// SPDX-License-Identifier: MIT
#include "documents/DocumentSink.h"

#include <cctype>

#include "documents/CairoDocument.h"
#include "documents/SvgDocument.h"
#include "engine/DocumentWriter.h"
#include "platform/CodePage.h"

namespace gq {

std::optional<DocumentFormat> ParseDocumentFormat(std::string_view name) {
  if (name == "html") return DocumentFormat::Html;
  if (name == "svg") return DocumentFormat::Svg;
  if (name == "pdf") return DocumentFormat::Pdf;
  if (name == "png") return DocumentFormat::Png;
  return std::nullopt;
}

const char* FormatName(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::Html:
      return "html";
    case DocumentFormat::Svg:
      return "svg";
    case DocumentFormat::Pdf:
      return "pdf";
    case DocumentFormat::Png:
      return "png";
  }
  return "";
}

DocumentFormat FormatForPath(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return DocumentFormat::Html;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto format = ParseDocumentFormat(ext);
  return format ? *format : DocumentFormat::Html;
}

std::unique_ptr<CellSink> MakeDocumentSink(const std::string& path,
                                           const DocumentOptions& options) {
  switch (options.format) {
    case DocumentFormat::Html:
      break;
    case DocumentFormat::Svg:
      return std::make_unique<SvgDocument>(path, options.page, options.warning);
    case DocumentFormat::Pdf:
      return std::make_unique<CairoDocument>(path, CairoDocument::Kind::Pdf, options.page, 0,
                                             options.warning);
    case DocumentFormat::Png: {
      const int dpi = options.dpi.value_or(options.page.page ? kPrintDpi : kScreenDpi);
      return std::make_unique<CairoDocument>(path, CairoDocument::Kind::Png, options.page, dpi,
                                             options.warning);
    }
  }
  return std::make_unique<HtmlDocument>(path);
}

std::string DocumentTitle(const MosaicSettings& s) {
  const SettingTexts& t = s.Texts;
  return Cp1252ToUtf8("Glyphquilt Generator - Output (Different Font Sizes: " + t.Levels +
                      "; Minimum: " + t.MinSize + "; Maximum: " + t.MaxSize +
                      "; Base: " + t.BaseExtra + "; Random: " + t.RandomExtra +
                      "; Grid: " + t.GridSize + "; Font: ") +
         FontNameUtf8(s) + ")";
}

}  // namespace gq
