// SPDX-License-Identifier: MIT
#include "engine/InkSearch.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <utility>

namespace gq {

namespace {

// The blur the cost sees: a Gaussian of one cell, four cells each side.
constexpr int kBlurReach = 4;

// A cell's print is taken no darker than this, so that the paper it
// leaves, by which a change divides, is never none.
constexpr float kDarkest = 0.97f;

const ChoicePrint kNoPrint{};

// The value of a print's part at (dx, dy) from the cell's first part: 1
// outside the print.
float KeepAt(const ChoicePrint& p, std::int32_t dx, std::int32_t dy,
             const std::vector<float>& values) {
  const std::int32_t i = dx - p.x0, j = dy - p.y0;
  if (i < 0 || j < 0 || i >= p.w || j >= p.h) return 1.0f;
  return values[static_cast<std::size_t>(j * p.w + i)];
}

}  // namespace

ChoicePrint MakeChoicePrint(const GlyphFootprint& print, std::uint16_t choice) {
  ChoicePrint made{print.x0, print.y0, print.w, print.h, {}, {}, choice};
  for (float cover : print.cover) {
    const float keep = 1.0f - std::clamp(cover, 0.0f, kDarkest);
    made.keep.push_back(keep);
    made.inverse.push_back(1.0f / keep);
  }
  return made;
}

InkSearch::InkSearch(std::int32_t width, std::int32_t split)
    : width_(std::max(width, 0)),
      split_(std::max(split, 1)),
      works_(std::max<std::size_t>(
          1, std::min<std::size_t>(std::thread::hardware_concurrency(), kThreads))) {
  std::vector<double> blur(2 * kBlurReach + 1);
  double sum = 0;
  for (int i = -kBlurReach; i <= kBlurReach; ++i) {
    blur[static_cast<std::size_t>(i + kBlurReach)] = std::exp(-0.5 * i * i);
    sum += blur[static_cast<std::size_t>(i + kBlurReach)];
  }
  for (double& b : blur) b /= sum;
  // The cost of a change d of the gray is |blur * d|^2, whose kernel is
  // the blur's autocorrelation; beyond kReach it is below 0.3 % of its
  // middle and left out.
  kernel_.assign(kReach + 1, 0.0);
  for (int k = 0; k <= kReach; ++k) {
    for (int i = -kBlurReach; i <= kBlurReach; ++i) {
      const int j = i + k;
      if (j < -kBlurReach || j > kBlurReach) continue;
      kernel_[static_cast<std::size_t>(k)] += blur[static_cast<std::size_t>(i + kBlurReach)] *
                                              blur[static_cast<std::size_t>(j + kBlurReach)];
    }
  }
}

void InkSearch::Target(std::int32_t y, const float* gray) {
  (void)y;
  Row& row = rows_.emplace_back();
  row.target.assign(gray, gray + width_);
  row.gray.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(split_ * split_),
                  1.0f);
  row.weighted.assign(static_cast<std::size_t>(width_), 0.0f);
}

void InkSearch::Place(std::int32_t y, std::vector<SearchCell> cells) {
  Row& row = At(y);
  const auto row_parts = static_cast<std::size_t>(width_) * static_cast<std::size_t>(split_);
  for (const SearchCell& cell : cells) {
    Try(works_[0], cell.x, y, kNoPrint, *cell.options[cell.at]);
    Apply(works_[0]);
  }
  row.cells = std::move(cells);
  row.placed = true;
  // The gray of each block, the mean of its parts.
  std::vector<float> d(static_cast<std::size_t>(width_), 0.0f);
  const float share = 1.0f / static_cast<float>(split_ * split_);
  for (std::size_t k = 0; k < row.gray.size(); ++k)
    d[(k % row_parts) / static_cast<std::size_t>(split_)] += row.gray[k] * share;
  for (std::size_t x = 0; x < d.size(); ++x) d[x] -= row.target[x];
  Spread(works_[0], 0, y, width_, 1, d.data());
}

void InkSearch::Admit(const ChoicePrint& print) {
  if (print.w <= 0) return;
  const std::int32_t left = (std::max(-print.x0, 0) + split_ - 1) / split_;
  const std::int32_t right = (std::max(print.x0 + print.w - split_, 0) + split_ - 1) / split_;
  reach_ = std::max({reach_, left, right});
}

void InkSearch::Step(Work& w, SearchCell& cell, std::int32_t y) {
  const ChoicePrint& own = *cell.options[cell.at];
  double best = -1e-9;
  int chosen = -1;
  // The next choice either way in ink; then further the way that lowered
  // the cost, 2, 4 and 8 choices away, as a cell far from its best gets
  // there in a few steps. (Trying every one of those both ways looks a
  // little more like the photographs, SSIM after the blur 0.850 against
  // 0.843, at twice the time.)
  int way = 0;
  for (int step : {-1, 1}) {
    const int at = cell.at + step;
    if (at < 0 || at >= cell.n) continue;
    const double cost = Try(w, cell.x, y, own, *cell.options[at], best);
    if (cost < best) {
      best = cost;
      chosen = at;
      way = step;
    }
  }
  if (way != 0) {
    for (int step : {2, 4, 8}) {
      const int at = cell.at + way * step;
      if (at < 0 || at >= cell.n) break;
      const double cost = Try(w, cell.x, y, own, *cell.options[at], best);
      if (cost < best) {
        best = cost;
        chosen = at;
      }
    }
  }
  if (chosen < 0) return;
  Try(w, cell.x, y, own, *cell.options[chosen]);
  Apply(w);
  cell.at = static_cast<std::uint16_t>(chosen);
}

void InkSearch::Search(std::int32_t first, std::int32_t last, int passes) {
  // Stripes of columns far enough apart that what a cell of one reads or
  // changes and what a cell of another changes never meet: a cell reads
  // and changes the gray up to reach_ columns from its own and the slope
  // kReach further, so two stripes with one between them are apart if it
  // is 2 (reach_ + kReach) wide. Every other stripe is searched at once,
  // the threads taking the stripes one after another, then the stripes
  // between.
  const std::int32_t stripe = 2 * (reach_ + kReach);
  const std::int32_t stripes = (width_ + stripe - 1) / stripe;
  const auto threads = static_cast<std::int32_t>(
      std::min<std::size_t>({works_.size(), static_cast<std::size_t>(stripes / 4), kThreads}));
  const auto run = [&](Work& w, std::int32_t x0, std::int32_t x1) {
    for (std::int32_t y = first; y < last; ++y) {
      std::vector<SearchCell>& cells = At(y).cells;
      auto it = std::lower_bound(cells.begin(), cells.end(), x0,
                                 [](const SearchCell& c, std::int32_t x) { return c.x < x; });
      for (; it != cells.end() && it->x < x1; ++it) Step(w, *it, y);
    }
  };
  if (threads <= 1 || passes <= 0) {
    for (int pass = 0; pass < passes; ++pass) run(works_[0], 0, width_);
    return;
  }
  // The next stripe of each pass and parity, counted in pairs.
  std::vector<std::atomic<std::int32_t>> next(static_cast<std::size_t>(2 * passes));
  for (auto& n : next) n.store(0);
  std::barrier<> phase(threads);
  std::vector<std::thread> pool;
  for (std::int32_t t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      Work& w = works_[static_cast<std::size_t>(t)];
      for (int pass = 0; pass < passes; ++pass) {
        for (std::int32_t parity = 0; parity < 2; ++parity) {
          std::atomic<std::int32_t>& counter = next[static_cast<std::size_t>(2 * pass + parity)];
          for (std::int32_t k; (k = parity + 2 * counter.fetch_add(1)) < stripes;) {
            run(w, k * stripe, std::min(width_, (k + 1) * stripe));
          }
          phase.arrive_and_wait();
        }
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
}

void InkSearch::DropBefore(std::int32_t y) {
  while (!rows_.empty() && base_ < y) {
    rows_.pop_front();
    ++base_;
  }
}

double InkSearch::Try(Work& w, std::int32_t x, std::int32_t y, const ChoicePrint& from,
                      const ChoicePrint& to, double bound) {
  // The box of both prints in parts of blocks, within the rows held and
  // the grid's columns.
  const std::int32_t s = split_;
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0;
  std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), y1 = x1;
  for (const ChoicePrint* p : {&from, &to}) {
    if (p->w <= 0) continue;
    x0 = std::min(x0, x * s + p->x0);
    y0 = std::min(y0, y * s + p->y0);
    x1 = std::max(x1, x * s + p->x0 + p->w);
    y1 = std::max(y1, y * s + p->y0 + p->h);
  }
  if (x1 < x0) {  // neither inks anything
    w.bw = w.bh = w.sw = w.sh = 0;
    return 0.0;
  }
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width_ * s);
  y0 = std::max(y0, base_ * s);
  y1 = std::min(y1, Given() * s);
  w.sx = x0;
  w.sy = y0;
  w.sw = std::max(x1 - x0, 0);
  w.sh = std::max(y1 - y0, 0);
  w.bx = x0 / s;
  w.by = y0 / s;
  w.bw = w.sw > 0 ? (x1 + s - 1) / s - w.bx : 0;
  w.bh = w.sh > 0 ? (y1 + s - 1) / s - w.by : 0;
  const auto n = static_cast<std::size_t>(w.bw) * static_cast<std::size_t>(w.bh);
  w.change.assign(static_cast<std::size_t>(w.sw) * static_cast<std::size_t>(w.sh), 0.0f);
  w.counted.assign(n, 0.0f);
  if (n == 0) return 0.0;
  const float share = 1.0f / static_cast<float>(s * s);
  const auto row_parts = static_cast<std::size_t>(width_) * static_cast<std::size_t>(s);
  for (std::int32_t j = 0; j < w.sh; ++j) {
    const std::int32_t gy = w.sy + j;
    Row& row = At(gy / s);
    float* gray = row.gray.data() + static_cast<std::size_t>(gy % s) * row_parts;
    float* counted = w.counted.data() + static_cast<std::size_t>(gy / s - w.by) * w.bw;
    for (std::int32_t i = 0; i < w.sw; ++i) {
      const std::int32_t gx = w.sx + i;
      const float factor = KeepAt(to, gx - x * s, gy - y * s, to.keep) *
                           KeepAt(from, gx - x * s, gy - y * s, from.inverse);
      if (factor == 1.0f) continue;
      const float d = gray[gx] * (factor - 1.0f);
      w.change[static_cast<std::size_t>(j * w.sw + i)] = d;
      if (row.placed) counted[gx / s - w.bx] += d * share;
    }
  }
  double linear = 0;
  for (std::int32_t j = 0; j < w.bh; ++j) {
    const float* weighted = At(w.by + j).weighted.data();
    for (std::int32_t i = 0; i < w.bw; ++i)
      linear += w.counted[static_cast<std::size_t>(j * w.bw + i)] * weighted[w.bx + i];
  }
  // The change's own cost is never negative: a change whose slope alone
  // costs the bound is not worth the rest.
  if (2.0 * linear >= bound) return 2.0 * linear;
  // The change's own cost, d' K d, the kernel taken along rows first.
  w.scratch.assign(n, 0.0f);
  for (std::int32_t j = 0; j < w.bh; ++j) {
    for (std::int32_t i = 0; i < w.bw; ++i) {
      double sum = 0;
      for (std::int32_t k = 0; k < w.bw; ++k) {
        const auto dist = static_cast<std::size_t>(std::abs(i - k));
        if (dist <= static_cast<std::size_t>(kReach))
          sum += w.counted[static_cast<std::size_t>(j * w.bw + k)] * kernel_[dist];
      }
      w.scratch[static_cast<std::size_t>(j * w.bw + i)] = static_cast<float>(sum);
    }
  }
  double quadratic = 0;
  for (std::int32_t j = 0; j < w.bh; ++j) {
    for (std::int32_t m = 0; m < w.bh; ++m) {
      const auto dist = static_cast<std::size_t>(std::abs(j - m));
      if (dist > static_cast<std::size_t>(kReach)) continue;
      double sum = 0;
      for (std::int32_t i = 0; i < w.bw; ++i) {
        sum += w.scratch[static_cast<std::size_t>(j * w.bw + i)] *
               w.counted[static_cast<std::size_t>(m * w.bw + i)];
      }
      quadratic += sum * kernel_[dist];
    }
  }
  return 2.0 * linear + quadratic;
}

void InkSearch::Apply(Work& w) {
  const std::int32_t s = split_;
  const auto row_parts = static_cast<std::size_t>(width_) * static_cast<std::size_t>(s);
  for (std::int32_t j = 0; j < w.sh; ++j) {
    const std::int32_t gy = w.sy + j;
    float* gray = At(gy / s).gray.data() + static_cast<std::size_t>(gy % s) * row_parts;
    for (std::int32_t i = 0; i < w.sw; ++i)
      gray[w.sx + i] += w.change[static_cast<std::size_t>(j * w.sw + i)];
  }
  Spread(w, w.bx, w.by, w.bw, w.bh, w.counted.data());
}

void InkSearch::Spread(Work& w, std::int32_t bx, std::int32_t by, std::int32_t bw, std::int32_t bh,
                       const float* d) {
  if (bw <= 0 || bh <= 0) return;
  const std::int32_t sx0 = std::max(bx - kReach, 0);
  const std::int32_t sx1 = std::min(bx + bw + kReach, width_);
  const std::int32_t sw = sx1 - sx0;
  // Along the rows first: each row of d spread over the columns.
  std::vector<float>& along = w.along;
  along.assign(static_cast<std::size_t>(bh) * static_cast<std::size_t>(sw), 0.0f);
  bool any = false;
  for (std::int32_t j = 0; j < bh; ++j) {
    const float* in = d + static_cast<std::size_t>(j) * static_cast<std::size_t>(bw);
    float* out = along.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(sw);
    for (std::int32_t i = 0; i < bw; ++i) {
      const float v = in[i];
      if (v == 0.0f) continue;
      any = true;
      const std::int32_t cx = bx + i;
      const std::int32_t lo = std::max(cx - kReach, sx0), hi = std::min(cx + kReach + 1, sx1);
      for (std::int32_t x = lo; x < hi; ++x) {
        out[x - sx0] += static_cast<float>(v * kernel_[static_cast<std::size_t>(std::abs(x - cx))]);
      }
    }
  }
  if (!any) return;
  const std::int32_t ry0 = std::max(by - kReach, base_);
  const std::int32_t ry1 = std::min(by + bh + kReach, Given());
  for (std::int32_t r = ry0; r < ry1; ++r) {
    float* weighted = At(r).weighted.data();
    for (std::int32_t j = 0; j < bh; ++j) {
      const auto dist = static_cast<std::size_t>(std::abs(r - (by + j)));
      if (dist > static_cast<std::size_t>(kReach)) continue;
      const auto k = static_cast<float>(kernel_[dist]);
      const float* in = along.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(sw);
      for (std::int32_t x = 0; x < sw; ++x) weighted[sx0 + x] += k * in[x];
    }
  }
}

}  // namespace gq
