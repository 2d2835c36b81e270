// SPDX-License-Identifier: MIT
#include "documents/DocumentSetup.h"

namespace gq {

DocumentSetup::DocumentSetup(const MosaicSettings& settings_, const DocumentDescription& document,
                             const WarningHandler& warning)
    : settings(settings_),
      font(ChooseFont(document.FontName)),
      text(settings_),
      title(DocumentTitle(settings_, document)) {
  // The warning is given only when a handler is set.
  if (font.substituted && warning) warning(SubstitutionWarning(font));
  // Boxes for sizes 0 to 511 are worked out once; BoxFor computes any other size, such as 600, on
  // each call.
  for (std::size_t size = 0; size < boxes.size(); ++size) {
    boxes[size] = LineBoxFor(font.metrics, static_cast<std::int32_t>(size));
  }
}

}  // namespace gq
