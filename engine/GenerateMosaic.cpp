// SPDX-License-Identifier: MIT
#include "engine/GenerateMosaic.h"

#include <array>
#include <string>
#include <vector>

#include "engine/SizeRule.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

std::int32_t Wrap32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

std::int32_t ColourOf(const std::uint8_t* rgb) {
  return static_cast<std::int32_t>(std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 |
                                   rgb[2]);
}

// Every byte once, for the glyph of a classic cell: the cells of a row are
// handed over together, so a glyph cannot point at a byte that the next
// cell's character overwrites.
constexpr std::array<char, 256> kBytes = [] {
  std::array<char, 256> bytes{};
  for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
  return bytes;
}();

// The cells of one row as they are made, and the characters of a Unicode
// run's cells, which the feed hands out only until its next call.
struct RowBuffer {
  std::vector<Cell> cells;
  std::string clusters;
  std::vector<std::uint32_t> ends;  // of each cell's cluster in clusters
};

// Points the glyphs of a Unicode run's cells at their clusters, once the
// clusters of the row are all in place.
void FixGlyphs(RowBuffer& buffer, std::size_t count) {
  const std::string_view all = buffer.clusters;
  std::uint32_t begin = 0;
  for (std::size_t i = 0; i < count; ++i) {
    buffer.cells[i].glyph = all.substr(begin, buffer.ends[i] - begin);
    begin = buffer.ends[i];
  }
}

// A Unicode run takes one cluster per cell from the cluster feed, a classic
// run one byte. A run without colours is an instantiation of its own, which
// does not test per cell whether it has them.
template <bool kUnicode, bool kColour>
void PutCells(const MosaicSettings& s, const MosaicInput& input, const MosaicServices& services,
              CellSink& sink) {
  const SizeTable sizes(s);
  const std::uint32_t grid = static_cast<std::uint32_t>(s.GridSize);
  const std::uint32_t origin = grid * 2u;
  GrayPicture& picture = input.picture;
  CharacterFeed& feed = services.feeds.bytes;
  ClusterFeed& clusters = services.feeds.clusters;
  RandomGenerator& random = services.random;
  ProgressSink& progress = services.progress;

  picture.TakeAsBitmap();
  const std::int32_t height = picture.Height();
  sink.Grid(picture.Width(), height);
  progress.SetMaximum(height);
  // The columns of one row that give a cell.
  std::vector<std::int32_t> columns;
  RowBuffer buffer;
  for (std::int32_t y = 0; y < height; ++y) {
    progress.SetPosition(y);
    const std::uint8_t* row = picture.Row(y);
    const std::uint8_t* rgb = nullptr;
    if constexpr (kColour) rgb = picture.ColourRow(y);
    const std::int32_t width = picture.Width();
    const std::int64_t top_anchor = Wrap32(origin + static_cast<std::uint32_t>(y) * grid);
    buffer.cells.resize(static_cast<std::size_t>(width));
    Cell* const cells = buffer.cells.data();
    std::size_t count = 0;
    if constexpr (kUnicode) {
      buffer.clusters.clear();
      buffer.ends.clear();
    }
    // Inlined into both loops below, as the hottest code of a run.
    auto put = [&](std::int32_t x) __attribute__((always_inline)) {
      const CellSize& size = sizes[row[x]];
      Cell& cell = cells[count++];
      cell.font_size = Wrap32(static_cast<std::uint32_t>(size.size) +
                              static_cast<std::uint32_t>(random.Draw(s.RandomExtra)));
      cell.left = Wrap32(origin + static_cast<std::uint32_t>(x) * grid) - size.half;
      cell.top = top_anchor - size.half;
      if constexpr (kColour) {
        // A picture without colours of its own is coloured by its gray values.
        cell.colour = rgb ? ColourOf(rgb + 3 * static_cast<std::size_t>(x))
                          : static_cast<std::int32_t>(row[x] * 0x010101u);
      }
      if constexpr (kUnicode) {
        buffer.clusters += clusters.Next(input.text, s.Case, s.SkipSpaces, s.JoinLines);
        buffer.ends.push_back(static_cast<std::uint32_t>(buffer.clusters.size()));
      } else {
        const char c = feed.NextChar(input.text, s.Case, s.SkipSpaces, s.JoinLines);
        cell.glyph = std::string_view(&kBytes[static_cast<unsigned char>(c)], 1);
      }
    };
    if (sizes.AnyError()) {
      // A failing gray value raises its error where the first pixel meets it;
      // the cells before it in its row are handed over first.
      for (std::int32_t x = 0; x < width; ++x) {
        const CellSize& size = sizes[row[x]];
        if (size.error != CellSize::Error::None) {
          if constexpr (kUnicode) FixGlyphs(buffer, count);
          if (count > 0) sink.PutRow({cells, count});
          RaiseCellError(size.error);
        }
        if (size.emits) put(x);
      }
    } else if (sizes.AnyEmitting(row, static_cast<std::size_t>(width))) {
      // First the columns that give a cell, without a branch, then the
      // cells: where cells and blanks alternate at random, a test per pixel
      // would be mispredicted half of the time. A row without cells, as
      // much of a light picture is, is done with one look at its values.
      columns.resize(static_cast<std::size_t>(width));
      std::size_t n = 0;
      for (std::int32_t x = 0; x < width; ++x) {
        columns[n] = x;
        n += sizes.Emits(row[x]);
      }
      for (std::size_t i = 0; i < n; ++i) put(columns[i]);
    }
    if constexpr (kUnicode) FixGlyphs(buffer, count);
    if (count > 0) sink.PutRow({cells, count});
  }
}

}  // namespace

void GenerateMosaic(const MosaicSettings& settings, const MosaicInput& input,
                    const MosaicServices& services, CellSink& sink) {
  const MosaicSettings s = ParseSettings(settings);
  // A text without characters could never fill a cell; say so before any
  // file is touched.
  if (!(s.Unicode ? HasNonBlankUnicodeLine(input.text) : HasNonBlankLine(input.text))) {
    throw EEmptyText();
  }
  services.feeds.Reset();

  try {
    sink.Begin(s);
    if (s.Unicode) {
      s.Colour ? PutCells<true, true>(s, input, services, sink)
               : PutCells<true, false>(s, input, services, sink);
    } else {
      s.Colour ? PutCells<false, true>(s, input, services, sink)
               : PutCells<false, false>(s, input, services, sink);
    }
    sink.End();
  } catch (...) {
    sink.Abandon();
    throw;
  }
  services.progress.SetPosition(0);
}

std::int64_t CountCells(const MosaicSettings& settings, GrayPicture& picture) {
  MosaicSettings s;
  try {
    s = ParseSettings(settings);
  } catch (const EConvertError&) {
    return 0;
  }
  const SizeTable sizes(s);
  picture.TakeAsBitmap();
  std::int64_t cells = 0;
  for (std::int32_t y = 0, height = picture.Height(); y < height; ++y) {
    cells += static_cast<std::int64_t>(
        sizes.CountEmitting(picture.Row(y), static_cast<std::size_t>(picture.Width())));
  }
  return cells;
}

}  // namespace gq
