// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/CellSink.h"

namespace gq {

// Passes every cell on to the document, and notes the characters of the
// cells that no installed font has (fontconfig's fonts, all of them): the
// document draws those as boxes. Active only where told, for a Unicode run
// (the code page's characters are in every text font); strict raises the
// warning as the run's failure at the first such cell.
class MissingGlyphSink final : public CellSink {
 public:
  MissingGlyphSink(CellSink& document, bool active, bool strict)
      : document_(document), active_(active), strict_(strict) {}
  ~MissingGlyphSink() override;
  MissingGlyphSink(const MissingGlyphSink&) = delete;
  MissingGlyphSink& operator=(const MissingGlyphSink&) = delete;
  void Begin(const MosaicSettings& settings) override;
  void Page(const RunPage& page) override { document_.Page(page); }
  void PutRun(const CellRun& run) override;
  void End() override { document_.End(); }
  void Abandon() noexcept override { document_.Abandon(); }

  // "the text holds characters that no installed font has, drawn as
  // boxes: U+1FAE0, U+16A0 in 3 cells" (without the cells for strict's
  // failure); none where every one is drawn.
  std::optional<std::string> Warning(bool with_cells = true) const;

 private:
  // Notes the cell's characters; true when one is missing.
  bool Check(std::string_view glyph);
  bool Covered(char32_t c);

  CellSink& document_;
  bool active_;
  bool strict_;
  std::unordered_map<char32_t, bool> covered_;
  std::vector<char32_t> missing_;  // in the order first met
  std::int64_t cells_ = 0;
  void* fonts_ = nullptr;  // the union of the fonts' character sets
};

}  // namespace gq
