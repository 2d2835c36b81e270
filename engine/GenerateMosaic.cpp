// SPDX-License-Identifier: MIT
#include "engine/GenerateMosaic.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/FlowLayout.h"
#include "engine/InkFit.h"
#include "engine/InkSearch.h"
#include "engine/SizeRule.h"
#include "engine/ToneStage.h"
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

// Keeps the clusters of a row's cells where they stay put until the row has
// been handed over: blocks that are reused from row to row and never move.
class ClusterArena {
 public:
  std::string_view Keep(std::string_view cluster) {
    if (cluster.size() > room_) Grow(cluster.size());
    char* const at = next_;
    std::memcpy(at, cluster.data(), cluster.size());
    next_ += cluster.size();
    room_ -= cluster.size();
    return {at, cluster.size()};
  }
  // Makes the room of every block free again.
  void Clear() {
    block_ = 0;
    if (blocks_.empty()) return;
    next_ = blocks_[0].bytes.get();
    room_ = blocks_[0].size;
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };

  // Moves on to a block with room for n bytes.
  void Grow(std::size_t n) {
    if (!blocks_.empty()) ++block_;
    if (block_ >= blocks_.size() || blocks_[block_].size < n) {
      const std::size_t size = std::max(kBlockSize, n);
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block_),
                     Block{std::make_unique<char[]>(size), size});
    }
    next_ = blocks_[block_].bytes.get();
    room_ = blocks_[block_].size;
  }

  std::vector<Block> blocks_;
  std::size_t block_ = 0;
  char* next_ = nullptr;
  std::size_t room_ = 0;
};

// Makes the cells of one row after another and hands each row to the sink.
// A Unicode run takes one cluster per cell from the cluster feed, a classic
// run one byte. A run without colours is an instantiation of its own, which
// does not test per cell whether it has them.
template <bool kUnicode, bool kColour>
class RowMaker {
 public:
  RowMaker(const MosaicSettings& s, const SizeTable& sizes, const MosaicInput& input,
           const MosaicServices& services, CellSink& sink)
      : s_(s),
        sizes_(sizes),
        grid_(static_cast<std::uint32_t>(s.GridSize)),
        origin_(grid_ * 2u),
        text_(input.text),
        bytes_(services.feeds.bytes),
        clusters_(services.feeds.clusters),
        random_(services.random),
        sink_(sink) {}

  // Weights or fitted inks, as the plan has them: the ink of the glyphs
  // from ink.
  void Plan(const InkPlan& plan, const InkResponse& ink, bool fit, std::int32_t width) {
    plan_ = &plan;
    if (fit) {
      inks_.emplace(ink, plan);
      diffusion_.emplace(width);
      ink_ = &ink;
      search_.emplace(width, kSplit);
    }
  }

  // The cells of row y of the picture; raises the error of a gray value
  // where the first pixel meets it, after handing over the cells before it.
  void Put(GrayPicture& picture, std::int32_t y) {
    Row row;
    row.gray = picture.Row(y);
    if constexpr (kColour) row.rgb = picture.ColourRow(y);
    row.top_anchor = Wrap32(origin_ + static_cast<std::uint32_t>(y) * grid_);
    const std::int32_t width = picture.Width();
    cells_.resize(static_cast<std::size_t>(width));
    Cell* const cells = cells_.data();
    std::size_t count = 0;
    if constexpr (kUnicode) arena_.Clear();
    if (search_) {
      PutSearched(picture, row, y);
      return;
    }
    if (plan_) {
      PutPlanned(row, width);
      return;
    }
    if (sizes_.AnyError()) {
      for (std::int32_t x = 0; x < width; ++x) {
        const CellSize& size = sizes_[row.gray[x]];
        if (size.error != CellSize::Error::None) {
          HandOver(count);
          RaiseCellError(size.error);
        }
        if (size.emits) PutCell(cells[count++], row, x);
      }
    } else if (sizes_.AnyEmitting(row.gray, static_cast<std::size_t>(width))) {
      // First the columns that give a cell, without a branch, then the
      // cells: where cells and blanks alternate at random, a test per pixel
      // would be mispredicted half of the time. A row without cells, as
      // much of a light picture is, is done with one look at its values.
      columns_.resize(static_cast<std::size_t>(width));
      std::size_t n = 0;
      for (std::int32_t x = 0; x < width; ++x) {
        columns_[n] = x;
        n += sizes_.Emits(row.gray[x]);
      }
      for (std::size_t i = 0; i < n; ++i) PutCell(cells[count++], row, columns_[i]);
    }
    HandOver(count);
  }

 private:
  // The row under way, kept apart from the members: the cells written
  // could otherwise, for all the compiler knows, change them.
  struct Row {
    const std::uint8_t* gray = nullptr;
    const std::uint8_t* rgb = nullptr;
    std::int64_t top_anchor = 0;
  };

  // The hottest code of a run.
  __attribute__((always_inline)) void PutCell(Cell& cell, const Row& row, std::int32_t x) {
    const CellSize& size = sizes_[row.gray[x]];
    cell.font_size = Wrap32(static_cast<std::uint32_t>(size.size) +
                            static_cast<std::uint32_t>(random_.Draw(s_.RandomExtra)));
    cell.left = static_cast<double>(
        std::int64_t{Wrap32(origin_ + static_cast<std::uint32_t>(x) * grid_)} - size.half);
    cell.top = static_cast<double>(row.top_anchor - size.half);
    if constexpr (kColour) {
      // A picture without colours of its own is coloured by its gray values.
      cell.colour = row.rgb ? ColourOf(row.rgb + 3 * static_cast<std::size_t>(x))
                            : static_cast<std::int32_t>(row.gray[x] * 0x010101u);
    }
    if constexpr (kUnicode) {
      // The feed's cluster lasts only until its next call: the row keeps a
      // copy of its own.
      cell.glyph = arena_.Keep(clusters_.Next(text_, s_.Case, s_.SkipSpaces, s_.JoinLines));
    } else {
      const char c = bytes_.NextChar(text_, s_.Case, s_.SkipSpaces, s_.JoinLines);
      cell.glyph = std::string_view(&kBytes[static_cast<unsigned char>(c)], 1);
    }
  }

  // A row of a run with weights whose inks are not fitted: each cell's
  // weight follows its darkness.
  void PutPlanned(const Row& row, std::int32_t width) {
    Cell* const cells = cells_.data();
    std::size_t count = 0;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t v = row.gray[x];
      const CellSize& size = sizes_[v];
      if (size.error != CellSize::Error::None) {
        HandOver(count);
        RaiseCellError(size.error);
      }
      if (!size.emits) continue;
      const std::string_view glyph = NextGlyph();
      Put(cells[count++], row, x, {size.size, size.half, plan_->weight[v]}, glyph);
    }
    HandOver(count);
  }

  void Put(Cell& cell, const Row& row, std::int32_t x, const InkChoice& choice,
           std::string_view glyph) {
    cell.font_size = Wrap32(static_cast<std::uint32_t>(choice.size) +
                            static_cast<std::uint32_t>(random_.Draw(s_.RandomExtra)));
    cell.left = Wrap32(origin_ + static_cast<std::uint32_t>(x) * grid_) - choice.half;
    cell.top = row.top_anchor - choice.half;
    cell.weight = choice.weight;
    if constexpr (kColour) {
      cell.colour = row.rgb ? ColourOf(row.rgb + 3 * static_cast<std::size_t>(x))
                            : static_cast<std::int32_t>(row.gray[x] * 0x010101u);
    }
    cell.glyph = glyph;
  }

  // A fitted run's rows are searched a band at a time: the rows of the
  // band and those up to kAhead beyond it are given their cells and
  // searched together, kPasses times, then the band is handed over. The
  // prints are measured in kSplit parts each side of a block, as letters
  // in one row ink the same strip of their blocks and overlap there more
  // than at random. On the shared photographs at 160 cells across, with
  // the photo preset, SSIM after the blur is 0.843 with 4 passes and
  // 0.845 with 6; 2 parts in place of 1 gain 0.015, 3 another 0.01 at
  // half as much time again.
  static constexpr std::int32_t kBand = 16;
  static constexpr std::int32_t kAhead = 8;
  static constexpr int kPasses = 4;
  static constexpr std::int32_t kSplit = 2;
  // The rows below a row that its prints are expected to reach.
  static constexpr std::int32_t kPrintRows = 12;

  void PutSearched(GrayPicture& picture, Row& row, std::int32_t y) {
    const std::int32_t height = picture.Height();
    if (y >= next_band_) {
      const std::int32_t until = std::min(height, y + kBand + kAhead);
      while (placed_ < until && !stopped_) PlaceRow(picture, placed_++);
      search_->Search(y, placed_, kPasses);
      next_band_ = y + kBand;
      search_->DropBefore(y - InkSearch::kReach - kPrintRows);
      // Placing read rows ahead of this one.
      row.gray = picture.Row(y);
      if constexpr (kColour) row.rgb = picture.ColourRow(y);
    }
    std::size_t count = 0;
    if (y < placed_) {
      for (const SearchCell& cell : search_->Cells(y)) {
        Put(cells_[count++], row, cell.x, plan_->choices[cell.options[cell.at]->choice],
            inks_->Name(cell.glyph));
      }
    }
    HandOver(count);
    if (stopped_ && y == placed_ - 1) RaiseCellError(stop_error_);
  }

  // Gives row r its cells, each its character and the choice the error
  // carried along the rows gives it, after giving the rows its prints
  // reach their picture. A gray value that fails stops the run's cells
  // at its pixel.
  void PlaceRow(GrayPicture& picture, std::int32_t r) {
    const std::int32_t height = picture.Height();
    const auto width = static_cast<std::size_t>(picture.Width());
    gray_.resize(width);
    for (std::int32_t g = search_->Given(); g < std::min(height, r + kPrintRows + 1); ++g) {
      const std::uint8_t* values = picture.Row(g);
      for (std::size_t x = 0; x < width; ++x) {
        gray_[x] = static_cast<float>(1.0 - plan_->target[values[x]]);
      }
      search_->Target(g, gray_.data());
    }
    const std::uint8_t* values = picture.Row(r);
    std::vector<SearchCell> placed;
    diffusion_->BeginRow();
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(width); ++x) {
      const std::uint8_t v = values[x];
      const CellSize& size = sizes_[v];
      if (size.error != CellSize::Error::None) {
        stopped_ = true;
        stop_error_ = size.error;
        break;
      }
      if (!size.emits) continue;
      const int id = inks_->Id(NextGlyph());
      const GlyphInks inks = inks_->Of(id);
      const double target = plan_->target[v];
      const double wanted = diffusion_->Wanted(x, target);
      const std::size_t at = inks.NearestAt(wanted);
      diffusion_->Place(x, target, wanted, inks.inks[at], inks.Blank());
      placed.push_back({x, static_cast<std::uint16_t>(inks.n), static_cast<std::uint16_t>(at),
                        OptionsOf(id, inks), id});
    }
    search_->Place(r, std::move(placed));
  }

  // The prints of a glyph's choices, in the order of their ink.
  const ChoicePrint* const* OptionsOf(int id, const GlyphInks& inks) {
    if (options_.size() <= static_cast<std::size_t>(id))
      options_.resize(static_cast<std::size_t>(id) + 1);
    std::vector<const ChoicePrint*>& list = options_[static_cast<std::size_t>(id)];
    if (list.empty()) {
      for (std::size_t k = 0; k < inks.n; ++k) {
        const InkChoice& choice = plan_->choices[inks.choice[k]];
        list.push_back(&print_store_.emplace_back(MakeChoicePrint(
            ink_->Footprint(inks_->Name(id), choice.size, choice.weight, kSplit), inks.choice[k])));
        search_->Admit(*list.back());
      }
    }
    return list.data();
  }

  std::string_view NextGlyph() {
    if constexpr (kUnicode) {
      return arena_.Keep(clusters_.Next(text_, s_.Case, s_.SkipSpaces, s_.JoinLines));
    } else {
      const char c = bytes_.NextChar(text_, s_.Case, s_.SkipSpaces, s_.JoinLines);
      return std::string_view(&kBytes[static_cast<unsigned char>(c)], 1);
    }
  }

  // The first count cells of the row, to the sink: a run in blocks, no
  // shaping needed.
  void HandOver(std::size_t count) {
    if (count == 0) return;
    sink_.PutRun(CellRun{{cells_.data(), count}, std::nullopt});
  }

  const MosaicSettings& s_;
  const SizeTable sizes_;
  const std::uint32_t grid_;
  const std::uint32_t origin_;
  const TextLines& text_;
  CharacterFeed& bytes_;
  ClusterFeed& clusters_;
  RandomGenerator& random_;
  CellSink& sink_;
  // Room for the row under way.
  std::vector<std::int32_t> columns_;  // that give a cell
  std::vector<Cell> cells_;
  ClusterArena arena_;
  // For weights or fitted inks.
  const InkPlan* plan_ = nullptr;
  std::optional<GlyphInkTable> inks_;
  std::optional<InkDiffusion> diffusion_;
  // For the search of the prints.
  const InkResponse* ink_ = nullptr;
  std::optional<InkSearch> search_;
  std::int32_t placed_ = 0, next_band_ = 0;
  bool stopped_ = false;
  CellSize::Error stop_error_ = CellSize::Error::None;
  std::vector<float> gray_;
  std::vector<std::vector<const ChoicePrint*>> options_;  // by glyph
  std::deque<ChoicePrint> print_store_;
};

template <bool kUnicode, bool kColour>
void PutCells(const MosaicSettings& s, const MosaicInput& input, const MosaicServices& services,
              CellSink& sink) {
  GrayPicture& picture = input.picture;
  picture.TakeAsBitmap();
  const bool planned = s.FitInk || s.Weighted();
  const GrayHistogram histogram =
      planned && ToneNeedsHistogram(s.Tone) ? HistogramOf(picture) : GrayHistogram{};
  // The tone stage folded into the sizes: nothing more to do per pixel.
  const SizeTable sizes(s, planned ? MakeToneTable(s, histogram, services.ink)
                                   : ToneOf(s, picture, services.ink).table);
  RowMaker<kUnicode, kColour> rows(s, sizes, input, services, sink);
  // Without a meter, the ink of the sizes is estimated, alike for every
  // character.
  const EstimatedInk estimate(s.GridSize);
  const InkResponse& ink = services.ink ? *services.ink : estimate;
  InkPlan plan;
  if (planned) {
    const ToneTable before =
        s.Tone.IsIdentity() ? IdentityTone() : BeforeMatchTone(s.Tone, histogram);
    plan = MakeInkPlan(s, sizes, before, ink);
    rows.Plan(plan, ink, s.FitInk, picture.Width());
  }
  const std::int32_t height = picture.Height();
  sink.Page(RunPage{false, picture.Width(), height, 0, 0});
  services.progress.SetMaximum(height);
  for (std::int32_t y = 0; y < height; ++y) {
    services.progress.SetPosition(y);
    rows.Put(picture, y);
  }
}

}  // namespace

void GenerateMosaic(const ParsedSettings& settings, const MosaicInput& input,
                    const MosaicServices& services, CellSink& sink) {
  const MosaicSettings& s = *settings;
  // A text without characters could never fill a cell; say so before any
  // file is touched.
  if (!(s.Unicode ? HasNonBlankUnicodeLine(input.text) : HasNonBlankLine(input.text))) {
    throw EEmptyText();
  }
  services.feeds.Reset();

  try {
    sink.Begin(s);
    if (s.Layout == LayoutMode::Flow) {
      PutFlow(s, input.picture, input.text, services.feeds, services.random, services.progress,
              services.ink, services.measure, sink);
    } else if (s.Unicode) {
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

std::int64_t CountCells(const MosaicSettings& settings, GrayPicture& picture,
                        const InkResponse* ink) {
  std::optional<ParsedSettings> parsed;
  try {
    parsed.emplace(settings);
  } catch (const EConvertError&) {
    return 0;
  }
  return CountCells(*parsed, picture, ink);
}

std::int64_t CountCells(const ParsedSettings& settings, GrayPicture& picture,
                        const InkResponse* ink) {
  MosaicSettings s = *settings;
  // The grid's cells, whatever the layout: a flowing run leaves paper
  // exactly where the grid has no cell.
  s.Layout = LayoutMode::Grid;
  picture.TakeAsBitmap();
  const SizeTable sizes(s, ToneOf(s, picture, ink).table);
  std::int64_t cells = 0;
  for (std::int32_t y = 0, height = picture.Height(); y < height; ++y) {
    cells += static_cast<std::int64_t>(
        sizes.CountEmitting(picture.Row(y), static_cast<std::size_t>(picture.Width())));
  }
  return cells;
}

}  // namespace gq
