// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "documents/CellText.h"
#include "documents/DocumentSink.h"
#include "documents/FontChoice.h"
#include "documents/PageSetup.h"
#include "engine/MosaicSettings.h"

namespace gq {

// What a drawn document (SVG, PDF, PNG) takes at Begin from the run's
// settings and its description: the font fontconfig finds for the font
// name (the warning given when another is put in its place), the line boxes
// of the font sizes, the cells' UTF-8 and the title.
struct DocumentSetup {
  // Raises EDocumentError when fontconfig knows no font at all.
  DocumentSetup(const MosaicSettings& settings, const DocumentDescription& document,
                const WarningHandler& warning);

  LineBox BoxFor(std::int32_t size) const {
    return size >= 0 && size < static_cast<std::int32_t>(boxes.size())
               ? boxes[static_cast<std::size_t>(size)]
               : LineBoxFor(font.metrics, size);
  }
  // The HTML document's own page for the grid.
  PagePixels OwnPage(std::int32_t columns, std::int32_t rows) const {
    return OwnPageSize(settings, columns, rows, font.metrics);
  }

  MosaicSettings settings;
  FontChoice font;
  // The boxes of the sizes most cells have, worked out once.
  std::array<LineBox, 512> boxes{};
  CellText text;
  std::string title;  // UTF-8
};

}  // namespace gq
