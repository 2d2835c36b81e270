// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "documents/LineBox.h"

namespace gq {

// The font a document is drawn in, found through fontconfig the way the
// HTML document's font list reads: the chosen family, else Verdana, else
// what fontconfig puts in place of the chosen family.
struct FontChoice {
  std::string requested;  // UTF-8, as chosen
  std::string family;     // the family found
  std::string file;
  int index = 0;
  bool substituted = false;  // the chosen family is not installed
  FontMetrics metrics;
};

// Raises EDocumentError when fontconfig knows no font at all.
FontChoice ChooseFont(std::string_view family);

// "font 'X' is not installed; using 'Y'"
std::string SubstitutionWarning(const FontChoice& font);

}  // namespace gq
