// SPDX-License-Identifier: MIT
#include "engine/GenerateMosaic.h"

#include <type_traits>
#include <vector>

#include "engine/DocumentWriter.h"
#include "engine/SizeRule.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

std::int32_t Wrap32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

std::int32_t ColourOf(const std::uint8_t* rgb) {
  return static_cast<std::int32_t>(std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 |
                                   rgb[2]);
}

// The HTML document takes its cells without a virtual call, each line
// formatted for a classic run with or without colours, or for a Unicode
// run; other sinks through Put.
template <bool kUnicode, bool kColour>
void Hand(HtmlDocument& html, const Cell& cell) {
  if constexpr (kUnicode) {
    html.PutUtf8(cell);
  } else {
    html.PutCp1252<kColour>(cell);
  }
}
template <bool kUnicode, bool kColour>
void Hand(CellSink& sink, const Cell& cell) {
  sink.Put(cell);
}

// Sink is the sink's own type where the run knows it (see Hand). A Unicode
// run takes one cluster per cell from the cluster feed, a classic run one
// byte. A run without colours is an instantiation of its own, which does
// not test per cell whether it has them.
template <bool kUnicode, bool kColour, typename Sink>
void PutCells(const MosaicSettings& s, const MosaicInput& input, const MosaicServices& services,
              Sink& sink) {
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
  for (std::int32_t y = 0; y < height; ++y) {
    progress.SetPosition(y);
    const std::uint8_t* row = picture.Row(y);
    const std::uint8_t* rgb = nullptr;
    if constexpr (kColour) rgb = picture.ColourRow(y);
    const std::int32_t width = picture.Width();
    const std::int64_t top_anchor = Wrap32(origin + static_cast<std::uint32_t>(y) * grid);
    // Inlined into both loops below, as the hottest code of a run.
    auto put = [&](std::int32_t x) __attribute__((always_inline)) {
      const CellSize& size = sizes[row[x]];
      Cell cell;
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
        cell.glyph = clusters.Next(input.text, s.Case, s.SkipSpaces, s.JoinLines);
        Hand<kUnicode, kColour>(sink, cell);
      } else {
        const char c = feed.NextChar(input.text, s.Case, s.SkipSpaces, s.JoinLines);
        cell.glyph = std::string_view(&c, 1);
        Hand<kUnicode, kColour>(sink, cell);
      }
    };
    if (sizes.AnyError()) {
      // A failing gray value raises its error where the first pixel meets it.
      for (std::int32_t x = 0; x < width; ++x) {
        const CellSize& size = sizes[row[x]];
        if (size.error != CellSize::Error::None) RaiseCellError(size.error);
        if (size.emits) put(x);
      }
      continue;
    }
    // First the columns that give a cell, without a branch, then the cells:
    // where cells and blanks alternate at random, a test per pixel would be
    // mispredicted half of the time.
    columns.resize(static_cast<std::size_t>(width));
    std::size_t n = 0;
    for (std::int32_t x = 0; x < width; ++x) {
      columns[n] = x;
      n += sizes.Emits(row[x]);
    }
    for (std::size_t i = 0; i < n; ++i) put(columns[i]);
  }
}

template <bool kUnicode, bool kColour>
void PutCellsInto(const MosaicSettings& s, const MosaicInput& input, const MosaicServices& services,
                  CellSink& sink, HtmlDocument* html) {
  if (html) {
    PutCells<kUnicode, kColour>(s, input, services, *html);
  } else {
    PutCells<kUnicode, kColour>(s, input, services, sink);
  }
}

}  // namespace

void GenerateMosaic(const MosaicJob& job, const MosaicInput& input, const MosaicServices& services,
                    CellSink& sink) {
  const MosaicSettings s = ParseSettings(job);
  // A text without characters could never fill a cell; say so before any
  // file is touched.
  if (!(s.Unicode ? HasNonBlankUnicodeLine(input.text) : HasNonBlankLine(input.text))) {
    throw EEmptyText();
  }
  services.feeds.Reset();

  try {
    sink.Begin(s);
    auto* html = dynamic_cast<HtmlDocument*>(&sink);
    if (s.Unicode) {
      s.Colour ? PutCellsInto<true, true>(s, input, services, sink, html)
               : PutCellsInto<true, false>(s, input, services, sink, html);
    } else {
      s.Colour ? PutCellsInto<false, true>(s, input, services, sink, html)
               : PutCellsInto<false, false>(s, input, services, sink, html);
    }
    sink.End();
  } catch (...) {
    sink.Abandon();
    throw;
  }

  ShellRequest request;
  request.file = job.OutputPath;
  request.parameters = "";
  services.shell.Open(request);
  services.progress.SetPosition(0);
}

std::int64_t CountCells(const MosaicChoices& choices, GrayPicture& picture) {
  MosaicSettings s;
  try {
    s = ParseSettings(choices);
  } catch (const EConvertError&) {
    return 0;
  }
  const SizeTable sizes(s);
  picture.TakeAsBitmap();
  std::int64_t cells = 0;
  for (std::int32_t y = 0, height = picture.Height(); y < height; ++y) {
    const std::uint8_t* row = picture.Row(y);
    for (std::int32_t x = 0, width = picture.Width(); x < width; ++x) cells += sizes.Emits(row[x]);
  }
  return cells;
}

void GenerateMosaic(const MosaicJob& job, const MosaicInput& input,
                    const MosaicServices& services) {
  HtmlDocument document(job.OutputPath);
  GenerateMosaic(job, input, services, document);
}

}  // namespace gq
