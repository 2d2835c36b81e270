// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The CSS weights (100 to 900) of the upright faces of normal width that
// fontconfig lists for a family, ascending, and whether one of them is a
// variable font, whose weights span from the first to the last.
struct FamilyWeights {
  std::vector<std::int32_t> weights;
  bool variable = false;
};
FamilyWeights WeightsOfFamily(const std::string& family);

// The weights a run with --weights low-high draws in the family: the
// faces within the range, or the one nearest it when none lies within;
// of a variable font every step of kWeightStep along its axis within the
// range, and the range's ends.
inline constexpr std::int32_t kWeightStep = 50;
std::vector<std::int32_t> WeightsInRange(const FamilyWeights& family, std::int32_t low,
                                         std::int32_t high);

// "font 'X' is not installed; using 'Y'"
std::string SubstitutionWarning(const FontChoice& font);

}  // namespace gq
