// SPDX-License-Identifier: MIT
#include "engine/TextReach.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/CharacterFeed.h"
#include "engine/ClusterFeed.h"
#include "engine/FlowLayout.h"
#include "platform/Unicode.h"

namespace gq {

// Grid gives one unit per pixel and no letter count; a negative width or height counts as 0 and
// the product is taken in 64 bits, so 160 by 90 gives 14400.
TextUnits RunTextReach(const MosaicSettings& parsed, std::int32_t width, std::int32_t height) {
  if (parsed.Layout == LayoutMode::Flow) return FlowTextReach(parsed, width, height);
  return {std::int64_t{std::max(width, 0)} * std::max(height, 0), 0};
}

// Enough is checked before each line, so the counts may pass it by one line's units; the splitter
// is made only when a Unicode line comes, and the buffers are reused from line to line.
TextUnits CountTextUnits(const MosaicSettings& s, const TextLines& text, const TextUnits& enough) {
  TextUnits count;
  std::unique_ptr<GraphemeSplitter> splitter;
  std::string utf8;
  std::vector<std::uint32_t> starts;
  for (std::int64_t i = 0, n = text.Count(); i < n; ++i) {
    if (count.units >= enough.units && count.letters >= enough.letters) break;
    const std::string line = text.Line(i);
    if (s.Unicode) {
      if (!splitter) splitter = std::make_unique<GraphemeSplitter>();
      PrepareClusterLine(line, s.Case, s.SkipSpaces, *splitter, utf8, starts);
      // starts holds each cluster's start and the line's end, so fewer than two entries means no
      // cluster.
      if (starts.size() < 2) continue;
      count.units += static_cast<std::int64_t>(starts.size() - 1);
      for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const std::string_view cluster =
            std::string_view(utf8).substr(starts[k], starts[k + 1] - starts[k]);
        // A cluster counts as a letter unless its first code point is white space.
        count.letters += !IsWhiteSpace(FirstCodePoint(cluster));
      }
    } else {
      // The case changes letters only, and a space stays a space.
      for (const char c : TrimLine(line)) {
        if (s.SkipSpaces && c == ' ') continue;
        ++count.units;
        // Bytes above 32 count as letters; space and control bytes count only as units.
        count.letters += static_cast<unsigned char>(c) > 32;
      }
    }
  }
  return count;
}

}  // namespace gq
