// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "documents/DocumentDescription.h"
#include "engine/InkResponse.h"
#include "engine/MosaicSettings.h"
#include "engine/TextLines.h"

namespace gq {

// The first count characters a run of the settings would put into its
// cells from the text (its case, its spaces and lines as the settings take
// them): bytes of Windows-1252, or grapheme clusters of UTF-8 in a Unicode
// run. Raises EEmptyText for a text without characters.
inline constexpr std::size_t kGlyphSample = 256;
std::vector<std::string> SampleGlyphs(const MosaicSettings& settings, const TextLines& text,
                                      std::size_t count = kGlyphSample);

// The ink of each font size measured on a rendered patch: the sample's
// characters, one per cell, in rows of a square of cells, each centred on
// its grid point as a run places it and drawn in the document's font as the
// documents draw it, onto a picture at 96 pixels per inch. The patch wraps
// around at its edges (the glyphs crossing one edge come in at the other),
// so that it stands for the middle of a field of one size, where the
// glyphs of neighbouring cells overlap; overlapping ink counts once. The
// ink of a size is the share of the patch covered, 0 to 1, and never less
// than that of a smaller size. Sizes are measured once each, when first
// asked for; from kLargestMeasured grid pitches on, every size counts as
// the largest measured (its ink is all but full).
//
// The ink of one character, and of a weight, is measured too: each glyph
// drawn alone at each size and weight, its inked area set against the mean
// area of the sample's glyphs (spaces among them) at the document's own
// weight. Where glyphs overlap at random, a field whose mean area is r
// times that of the sample inks 1 - (1 - ink)^r of the paper, ink that of
// the sample at the size: so a character or a weight of twice the sample's
// area inks as the sample would at twice its density.
//
// Not for use from two threads at once.
class InkMeter final : public InkResponse {
 public:
  static constexpr std::int32_t kLargestMeasured = 8;

  // settings: the parsed settings of the run (the grid pitch, Unicode);
  // document: the font name. Raises EDocumentError when fontconfig knows
  // no font at all.
  InkMeter(const MosaicSettings& settings, const DocumentDescription& document,
           std::vector<std::string> glyphs);
  ~InkMeter() override;
  InkMeter(const InkMeter&) = delete;
  InkMeter& operator=(const InkMeter&) = delete;

  double Ink(std::int32_t font_size) const override;
  // The weights fontconfig lists for the document's font (WeightsInRange).
  std::vector<std::int32_t> Weights(std::int32_t low, std::int32_t high) const override;
  double WeightedInk(std::int32_t font_size, std::int32_t weight) const override;
  double GlyphInk(std::string_view glyph, std::int32_t font_size,
                  std::int32_t weight) const override;
  // The inked area of a glyph drawn alone, in square pixels.
  double GlyphArea(std::string_view glyph, std::int32_t font_size,
                   std::int32_t weight) const override;
  // The glyph drawn alone where a cell puts it, its coverage summed over
  // the grid's blocks around the cell.
  GlyphFootprint Footprint(std::string_view glyph, std::int32_t font_size, std::int32_t weight,
                           std::int32_t split) const override;

 private:
  struct Patch;
  std::unique_ptr<Patch> patch_;
};

}  // namespace gq
