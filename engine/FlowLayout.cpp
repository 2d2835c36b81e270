// SPDX-License-Identifier: MIT
#include "engine/FlowLayout.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/InkFit.h"
#include "engine/SizeRule.h"
#include "engine/ToneStage.h"
#include "platform/Exceptions.h"
#include "platform/Unicode.h"

namespace gq {

namespace {

// The characters of the text whose ink sets what black asks for.
constexpr std::size_t kGlyphSample = 256;

// The text as a flowing run takes it: the clusters (or bytes) of the feed,
// in segments that a line may end after (a word and the spaces after it).
// The clusters set stay where they are until released, so that a run of a
// line may point at them.
class FlowText {
 public:
  // Clusters read ahead of the segment under way, to find where it ends.
  static constexpr std::size_t kChunk = 64;

  FlowText(const MosaicSettings& s, const TextLines& text, TextFeeds& feeds)
      : s_(s), text_(text), feeds_(feeds) {}

  // The clusters of the next segment, from Next() on, ending at End().
  std::size_t Next() const { return next_; }
  std::size_t End() {
    if (ends_.empty()) Refill();
    return ends_.front();
  }
  const std::string& operator[](std::size_t i) const { return queue_[i]; }
  bool IsSpace(std::size_t i) const { return spaces_[i]; }
  // The next k clusters are set (or left out).
  void Take(std::size_t k) {
    next_ += k;
    while (!ends_.empty() && ends_.front() <= next_) ends_.pop_front();
  }
  // Forgets the clusters taken: nothing points at them any more.
  void Release() {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(next_));
    spaces_.erase(spaces_.begin(), spaces_.begin() + static_cast<std::ptrdiff_t>(next_));
    for (std::size_t& end : ends_) end -= next_;
    next_ = 0;
  }

 private:
  void Pull() {
    std::string unit;
    if (s_.Unicode) {
      unit = std::string(feeds_.clusters.Next(text_, s_.Case, s_.SkipSpaces, true));
    } else {
      unit = std::string(1, feeds_.bytes.NextChar(text_, s_.Case, s_.SkipSpaces, true));
    }
    const bool space =
        s_.Unicode ? IsWhiteSpace(FirstCodePoint(unit)) : static_cast<unsigned char>(unit[0]) <= 32;
    queue_.push_back(std::move(unit));
    spaces_.push_back(space);
  }

  // Reads a chunk more and finds the segments that end within it; the last
  // one may go on beyond it, and is kept for the next refill, unless no
  // segment ends before it.
  void Refill() {
    for (std::size_t i = 0; i < kChunk; ++i) Pull();
    const std::size_t first = next_;
    const std::size_t count = queue_.size();
    if (s_.Unicode) {
      joined_.clear();
      for (std::size_t i = first; i < count; ++i) joined_ += queue_[i];
      breaker_.Breaks(joined_, offsets_);
      std::size_t at = 0;
      std::size_t b = 0;
      for (std::size_t i = first; i < count; ++i) {
        at += queue_[i].size();
        while (b < offsets_.size() && offsets_[b] < at) ++b;
        if (b < offsets_.size() && offsets_[b] == at && i + 1 < count) ends_.push_back(i + 1);
      }
    } else {
      for (std::size_t i = first; i + 1 < count; ++i) {
        if (spaces_[i] && !spaces_[i + 1]) ends_.push_back(i + 1);
      }
    }
    if (ends_.empty()) ends_.push_back(count);
  }

  const MosaicSettings& s_;
  const TextLines& text_;
  TextFeeds& feeds_;
  std::deque<std::string> queue_;
  std::deque<bool> spaces_;
  std::size_t next_ = 0;
  std::deque<std::size_t> ends_;
  LineBreaker breaker_;
  std::string joined_;
  std::vector<std::uint32_t> offsets_;
};

// What a flowing run with weights or fitted inks knows before its first
// line. The ink of a character is the area its glyph inks (the response's
// GlyphArea) in the area of its advance and the line's height; a line of
// the text's characters at the largest size and heaviest weight inks
// ink_max of its area, what black asks for, and a gray value asks for
// ink_max * d^kFitDarknessPower of the area under a character, d its
// darkness before the match to the ink.
struct FlowInkPlan {
  bool fit = false;
  const InkResponse* ink = nullptr;
  std::array<double, 256> darkness{};  // by the picture's gray value
  std::array<double, 256> target{};    // ink per area
  std::int32_t low = 0, high = 0;
  // Ascending; {0} without weights.
  std::vector<std::int32_t> weights;
  // The sizes a fitted character may take, ascending: those the rule
  // gives, at least the smallest.
  std::vector<std::int32_t> sizes;
  // The most a character passes on, either way, in square pixels: about
  // what one character at the largest size inks.
  double limit = 0;
};

// Of what a character could not be given, the share passed on to the next
// character of its line in reading order; the rest goes to the line below,
// under the character.
// On the camera photographs of bench_flow on A4 (r and SSIM after a
// one-cell blur, and the words Tesseract reads), three quarters along
// gave 0.927 and 0.597 against 0.907 and 0.597 for half.
constexpr double kCarryAlong = 0.75;
// A fitted character takes the sizes up to this many steps from the one
// its gray value gives, with every weight: with every size the letters of
// a word jump in size, and Tesseract read 59 % of the words it found as
// words of the text, against 84 % here (82 % for the plain flowing layout).
constexpr std::ptrdiff_t kFitSizeSteps = 3;
// A space after letters that gave more ink than asked for widens up to
// this many times to make up for it, as the plain flowing layout's spaces
// widen where the picture is light.
constexpr double kSpaceRoom = 3.0;
// What a fitted character is asked for: ink_max * d to this power, which
// spends more of the sizes and weights on the dark tones (SSIM 0.591
// against 0.584 with 1, correlation 0.930 against 0.922).
constexpr double kFitDarknessPower = 1.2;

// A space widens the area of the word before it at most this many times.
constexpr double kMostRoom = 2.0;

// At most this many clusters in one run of a line: more only where the
// characters take no room.
constexpr std::size_t kMaxRunClusters = 4096;

class FlowSetter {
 public:
  FlowSetter(const MosaicSettings& s, GrayPicture& picture, const SizeTable& sizes,
             const std::array<double, 256>* wanted, const FlowSizes& flow, FlowText& text,
             RandomGenerator& random, TextMeasure& measure, CellSink& sink, const FlowInkPlan* plan,
             double pitch)
      : s_(s),
        picture_(picture),
        sizes_(sizes),
        wanted_(wanted),
        flow_(flow),
        text_(text),
        random_(random),
        measure_(measure),
        sink_(sink),
        grid_(s.GridSize),
        margin_(static_cast<double>(FlowMargin(s))),
        width_(picture.Width()),
        previous_size_(flow.largest),
        plan_(plan),
        fit_(plan && plan->fit),
        pitch_(pitch) {
    if (fit_) {
      below_.assign(static_cast<std::size_t>(width_), 0.0);
      next_below_.assign(static_cast<std::size_t>(width_), 0.0);
    }
  }

  // A line of the page, its block's top at top, over the rows first to
  // end (not included) of the picture, its middle on row middle. Each
  // column's gray value is the mean of the rows the line covers, which its
  // letters show; the colours are those of the middle row.
  void SetLine(std::int32_t first, std::int32_t end, std::int32_t middle, double top,
               const FlowBox& box) {
    sums_.assign(static_cast<std::size_t>(width_) + 1, 0);
    for (std::int32_t y = first; y < end; ++y) {
      const std::uint8_t* row = picture_.Row(y);
      for (std::int32_t x = 0; x < width_; ++x) sums_[static_cast<std::size_t>(x) + 1] += row[x];
    }
    // Prefix sums over the columns, for the mean under a letter's advance.
    const auto rows = static_cast<std::uint64_t>(std::max(1, end - first));
    gray_.resize(static_cast<std::size_t>(width_));
    for (std::int32_t x = 0; x < width_; ++x) {
      const auto i = static_cast<std::size_t>(x);
      gray_[i] = static_cast<std::uint8_t>((sums_[i + 1] + rows / 2) / rows);
      sums_[i + 1] += sums_[i];
    }
    rows_ = rows;
    if (fit_) {
      // What the columns ask for, and what the line above passed on to them.
      below_.swap(next_below_);
      std::fill(next_below_.begin(), next_below_.end(), 0.0);
      asked_.assign(static_cast<std::size_t>(width_) + 1, 0.0);
      carried_.assign(static_cast<std::size_t>(width_) + 1, 0.0);
      const double cell = grid_ * pitch_;
      for (std::size_t i = 0; i < static_cast<std::size_t>(width_); ++i) {
        asked_[i + 1] = asked_[i] + plan_->target[gray_[i]] * cell;
        carried_[i + 1] = carried_[i] + below_[i];
      }
    }
    if (s_.Colour) {
      const std::uint8_t* rgb = picture_.ColourRow(middle);
      const std::uint8_t* mid = rgb ? nullptr : picture_.Row(middle);
      colours_.resize(static_cast<std::size_t>(width_));
      for (std::int32_t x = 0; x < width_; ++x) {
        colours_[static_cast<std::size_t>(x)] =
            rgb ? static_cast<std::int32_t>(std::uint32_t{rgb[3 * x]} << 16 |
                                            std::uint32_t{rgb[3 * x + 1]} << 8 | rgb[3 * x + 2])
                : static_cast<std::int32_t>(mid[x] * 0x010101u);
      }
    }
    const double baseline = top + box.baseline;
    const double line_width = static_cast<double>(width_) * grid_;
    // The runs between the paper.
    std::int32_t x = 0;
    while (x < width_) {
      while (x < width_ && Paper(x)) ++x;
      if (x >= width_) break;
      std::int32_t end = x;
      while (end < width_ && !Paper(end)) ++end;
      SetRun(margin_ + x * double(grid_), margin_ + end * double(grid_), line_width,
             x == 0 && end == width_, baseline);
      x = end;
    }
  }

 private:
  bool Paper(std::int32_t x) const {
    return s_.Tone.Threshold && !sizes_.Emits(gray_[static_cast<std::size_t>(x)]);
  }

  std::int32_t Column(double page_x) const {
    const auto c = static_cast<std::int64_t>(std::floor((page_x - margin_) / grid_));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(c, 0, width_ - 1));
  }

  // The sum of a prefix-summed value of the columns over the page's x from
  // a to b, each column by the share of it the span covers.
  double Span(const std::vector<double>& prefix, double a, double b) const {
    const auto at = [&](double page_x) {
      const double u = std::clamp((page_x - margin_) / grid_, 0.0, double(width_));
      const auto i = std::min(static_cast<std::size_t>(u), static_cast<std::size_t>(width_) - 1);
      return prefix[i] + (u - double(i)) * (prefix[i + 1] - prefix[i]);
    };
    return b > a ? at(b) - at(a) : 0.0;
  }
  // The ink in square pixels the characters over the page's x from a to b
  // are asked for: the picture's and what the line above passed on.
  double Asked(double a, double b) const { return Span(asked_, a, b) + Span(carried_, a, b); }

  // Passes what a character over the page's x from a to b could not be
  // given on to the line below, under it.
  void PassDown(double a, double b, double rest) {
    if (rest == 0) return;
    const double u0 = std::clamp((a - margin_) / grid_, 0.0, double(width_));
    const double u1 = std::clamp((b - margin_) / grid_, 0.0, double(width_));
    if (u1 - u0 < 1e-9) {
      next_below_[static_cast<std::size_t>(Column(a))] += rest;
      return;
    }
    for (auto i = static_cast<std::size_t>(u0); i < static_cast<std::size_t>(width_); ++i) {
      const double share = std::min(u1, double(i + 1)) - std::max(u0, double(i));
      if (share <= 0) break;
      next_below_[i] += rest * share / (u1 - u0);
    }
  }

  // The size and weight of a character at x whose ink best matches what it
  // is asked for with what was carried along to it, of the sizes near own
  // (the one its gray value gives); of equal ones the smaller size and the
  // lighter weight. Gives what it passes on.
  struct Fitted {
    std::int32_t size, weight;
    double advance, rest;
  };
  Fitted Fit(std::string_view glyph, double x, double carry, std::int32_t own) {
    Fitted best{plan_->sizes.front(), plan_->weights.front(), 0, 0};
    double best_miss = std::numeric_limits<double>::infinity();
    const auto at = static_cast<std::ptrdiff_t>(
        std::lower_bound(plan_->sizes.begin(), plan_->sizes.end(), own) - plan_->sizes.begin());
    const auto n = static_cast<std::ptrdiff_t>(plan_->sizes.size());
    for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, at - kFitSizeSteps);
         k < std::min<std::ptrdiff_t>(n, at + kFitSizeSteps + 1); ++k) {
      const std::int32_t size = plan_->sizes[static_cast<std::size_t>(k)];
      for (const std::int32_t weight : plan_->weights) {
        const double advance = measure_.WeightedAdvance(glyph, size, weight);
        const double want = Asked(x, x + advance) + carry;
        const double rest = want - plan_->ink->GlyphArea(glyph, size, weight);
        if (std::abs(rest) < best_miss - 1e-9) {
          best_miss = std::abs(rest);
          best = {size, weight, advance, rest};
        }
      }
    }
    best.rest = std::clamp(best.rest, -plan_->limit, plan_->limit);
    return best;
  }

  // The weight of a character of the gray value when the ink is not fitted.
  std::int32_t WeightOf(std::uint8_t gray) const {
    if (!plan_ || !s_.Weighted()) return 0;
    return WeightOfDarkness(plan_->darkness[gray], plan_->low, plan_->high, plan_->weights);
  }

  // The mean gray value of the line's columns from first to last.
  std::uint8_t MeanGray(std::int32_t first, std::int32_t last) const {
    const auto n = static_cast<std::uint64_t>(last - first + 1) * rows_;
    const std::uint64_t sum =
        sums_[static_cast<std::size_t>(last) + 1] - sums_[static_cast<std::size_t>(first)];
    return static_cast<std::uint8_t>((sum + n / 2) / n);
  }

  // The cluster i of the text set with its left edge at x: its size is that
  // of the mean gray value under its advance; a space takes the size of the
  // character before it, so that the space after a word is in the word's
  // proportion, and is widened by the room its word leaves: where the tone
  // asks for less ink than a letter's size gives, the letter's share of
  // the line has to grow by size / wanted, at most kMostRoom times.
  Cell Place(std::size_t i, double x) {
    const std::string& glyph = text_[i];
    if (text_.IsSpace(i)) {
      Cell space;
      space.glyph = glyph;
      space.left = x;
      space.font_size = previous_size_;
      space.weight = previous_weight_;
      space.advance = measure_.WeightedAdvance(glyph, previous_size_, previous_weight_);
      if (fit_) {
        // Inks nothing: passes on all it is asked for; where more ink was
        // given than asked for, it widens to make up for it.
        if (carry_ < 0 && space.advance > 0) {
          const double rate = Asked(x, x + space.advance) / space.advance;
          const double room =
              rate > 0 ? std::min(space.advance * kSpaceRoom, -carry_ / rate) : space.advance;
          if (room > space.advance) {
            const double per_size = space.advance / previous_size_;
            space.font_size = static_cast<std::int32_t>(std::lround(room / per_size));
            space.advance = measure_.WeightedAdvance(glyph, space.font_size, previous_weight_);
          }
        }
        const double asked = Asked(x, x + space.advance);
        const double rest = std::clamp(asked + carry_, -plan_->limit - asked, plan_->limit + asked);
        carry_ = rest * kCarryAlong;
        down_ = rest - carry_;
      } else if (room_ > 0 && space.advance > 0) {
        // As wide as the room the word before it leaves.
        const double per_size = space.advance / previous_size_;
        space.font_size =
            static_cast<std::int32_t>(std::lround((space.advance + room_) / per_size));
        space.advance = measure_.WeightedAdvance(glyph, space.font_size, previous_weight_);
      }
      room_ = 0;
      if (s_.Colour) {
        space.colour = colours_[static_cast<std::size_t>(Column(x + space.advance / 2))];
      }
      return space;
    }
    const double guess = measure_.WeightedAdvance(glyph, previous_size_, previous_weight_);
    const std::int32_t column = Column(x + guess / 2);
    const std::int32_t from = Column(x);
    const std::int32_t to = std::max(from, Column(x + guess - 0.001));
    const std::uint8_t gray = MeanGray(from, to);
    const CellSize& rule = sizes_[gray];
    if (rule.error != CellSize::Error::None) RaiseCellError(rule.error);
    std::int32_t size = std::max(rule.emits ? rule.size : 0, flow_.smallest);
    std::int32_t weight = WeightOf(gray);
    if (fit_) {
      const Fitted fitted = Fit(glyph, x, carry_, size);
      size = fitted.size;
      weight = fitted.weight;
      carry_ = fitted.rest * kCarryAlong;
      down_ = fitted.rest - carry_;
    }
    if (s_.RandomExtra > 0) size += random_.Draw(s_.RandomExtra);
    previous_size_ = size;
    previous_weight_ = weight;
    Cell cluster;
    cluster.glyph = glyph;
    cluster.left = x;
    cluster.font_size = size;
    cluster.weight = weight;
    cluster.advance = measure_.WeightedAdvance(glyph, size, weight);
    if (wanted_ && !fit_) {
      // Lighter than its size can show: the word's space makes up for it.
      const double want = std::max((*wanted_)[gray], size / kMostRoom);
      if (want < size) room_ += cluster.advance * (size / want - 1);
    }
    if (s_.Colour) cluster.colour = colours_[static_cast<std::size_t>(column)];
    return cluster;
  }

  // Fills the run from left to right (page x) with whole segments while they
  // fit; whole means the line's only run.
  void SetRun(double left, double right, double line_width, bool whole, double baseline) {
    run_.clear();
    run_down_.clear();
    carry_ = 0;
    double pen = left;
    for (;;) {
      // A run starts with a character, not a space.
      while (run_.empty() && text_.Next() < text_.End() && text_.IsSpace(text_.Next())) {
        text_.Take(1);
      }
      const std::size_t first = text_.Next();
      const std::size_t end = text_.End();
      trial_.clear();
      trial_down_.clear();
      room_ = 0;
      double x = pen;
      double ink_end = pen;  // the right edge of the last character that is not a space
      for (std::size_t i = first; i < end; ++i) {
        trial_.push_back(Place(i, x));
        trial_down_.push_back(down_);
        x += trial_.back().advance;
        if (!text_.IsSpace(i)) ink_end = x;
      }
      if (ink_end <= right) {
        run_.insert(run_.end(), trial_.begin(), trial_.end());
        run_down_.insert(run_down_.end(), trial_down_.begin(), trial_down_.end());
        text_.Take(end - first);
        pen = x;
        // Characters without an advance would never fill the run.
        if (run_.size() >= kMaxRunClusters) break;
        continue;
      }
      // A word wider than the line is broken where it passes the end: as
      // much of it as fits, and at least one character on a line of its own.
      if (run_.empty() && ink_end - pen > line_width) {
        std::size_t k = 0;
        while (k < trial_.size() && trial_[k].left + trial_[k].advance <= right) ++k;
        if (k == 0 && whole) k = 1;
        if (k > 0) {
          run_.insert(run_.end(), trial_.begin(), trial_.begin() + static_cast<std::ptrdiff_t>(k));
          run_down_.insert(run_down_.end(), trial_down_.begin(),
                           trial_down_.begin() + static_cast<std::ptrdiff_t>(k));
          text_.Take(k);
        }
      }
      break;
    }
    // The spaces at the end of a run are not set.
    while (!run_.empty() && IsSpaceGlyph(run_.back())) {
      run_.pop_back();
      run_down_.pop_back();
    }
    if (!run_.empty()) {
      // Kept for a second shaping.
      reading_.assign(run_.begin(), run_.end());
      measure_.Shape(run_);
      Resize(left);
      if (fit_) {
        for (std::size_t i = 0; i < run_.size(); ++i) {
          PassDown(run_[i].left, run_[i].left + run_[i].advance, run_down_[i]);
        }
      }
      sink_.PutRun(CellRun{run_, baseline});
    }
    text_.Release();
  }

  // Where the shaping has put a cluster elsewhere than the reading order
  // did (a part of the run set from right to left), the picture under it
  // is another: each character takes its size and colour again from where
  // it is shown, and the run is shaped once more from its left edge.
  void Resize(double left) {
    bool moved = false;
    for (std::size_t i = 0; i < run_.size() && !moved; ++i) {
      moved = std::abs(run_[i].left - reading_[i].left) > 0.5 * run_[i].advance + 0.5;
    }
    if (!moved) return;
    // Fitted inks are carried on in reading order, from where each
    // character is shown.
    double carry = 0;
    for (std::size_t i = 0; i < run_.size(); ++i) {
      Cell& c = run_[i];
      const double x = c.left;
      const double width = std::max(c.advance, 0.001);
      c.left = i == 0 ? left : 0;
      if (IsSpaceGlyph(c)) {
        if (fit_) {
          const double asked = Asked(x, x + c.advance);
          const double rest =
              std::clamp(asked + carry, -plan_->limit - asked, plan_->limit + asked);
          carry = rest * kCarryAlong;
          run_down_[i] = rest - carry;
        }
        continue;
      }
      const std::int32_t from = Column(x);
      const std::int32_t to = std::max(from, Column(x + width - 0.001));
      const std::uint8_t gray = MeanGray(from, to);
      const CellSize& rule = sizes_[gray];
      if (rule.error != CellSize::Error::None) RaiseCellError(rule.error);
      c.font_size = std::max(rule.emits ? rule.size : 0, flow_.smallest);
      c.weight = WeightOf(gray);
      if (fit_) {
        const Fitted fitted = Fit(c.glyph, x, carry, c.font_size);
        c.font_size = fitted.size;
        c.weight = fitted.weight;
        carry = fitted.rest * kCarryAlong;
        run_down_[i] = fitted.rest - carry;
      }
      if (s_.RandomExtra > 0) c.font_size += random_.Draw(s_.RandomExtra);
      c.advance = measure_.WeightedAdvance(c.glyph, c.font_size, c.weight);
      if (s_.Colour) c.colour = colours_[static_cast<std::size_t>(Column(x + width / 2))];
    }
    measure_.Shape(run_);
  }

  bool IsSpaceGlyph(const Cell& c) const {
    return s_.Unicode ? IsWhiteSpace(FirstCodePoint(c.glyph))
                      : static_cast<unsigned char>(c.glyph[0]) <= 32;
  }

  const MosaicSettings& s_;
  GrayPicture& picture_;
  const SizeTable& sizes_;
  const std::array<double, 256>* wanted_;
  const FlowSizes flow_;
  FlowText& text_;
  RandomGenerator& random_;
  TextMeasure& measure_;
  CellSink& sink_;
  const std::int32_t grid_;
  const double margin_;
  const std::int32_t width_;
  std::int32_t previous_size_;
  std::int32_t previous_weight_ = 0;
  const FlowInkPlan* plan_;
  const bool fit_;
  const double pitch_;
  // For fitted inks: what the character placed last passes on along its
  // line and down; by column, what the line above passed on to this one
  // and this one to the next; prefix sums of what this line's columns ask
  // for and were passed.
  double carry_ = 0, down_ = 0;
  std::vector<double> below_, next_below_, asked_, carried_;
  std::vector<double> run_down_, trial_down_;
  double room_ = 0;
  std::vector<std::uint8_t> gray_;
  std::vector<std::uint64_t> sums_;
  std::uint64_t rows_ = 1;
  std::vector<std::int32_t> colours_;
  std::vector<Cell> run_;
  std::vector<Cell> trial_;
  std::vector<Cell> reading_;  // the run as set in reading order
};

// The units of the text a flowing run reads to find the extent of its ink.
constexpr int kInkSample = 20000;

// The lines of a run: as high as the ink of the text's glyphs at the
// largest size reaches above and below the baseline, so that no glyph of
// one line reaches into the next, in whole pixels; the baseline where the
// tallest glyph touches the top. The text is read on a feed of its own, its
// first kInkSample units (the whole of most texts, and round again).
FlowBox LineOf(const MosaicSettings& s, const TextLines& text, TextMeasure& measure,
               std::int32_t largest) {
  TextFeeds feeds;
  std::set<std::string> glyphs;
  for (int i = 0; i < kInkSample; ++i) {
    if (s.Unicode) {
      glyphs.emplace(feeds.clusters.Next(text, s.Case, s.SkipSpaces));
    } else {
      glyphs.emplace(1, feeds.bytes.NextChar(text, s.Case, s.SkipSpaces));
    }
  }
  double above = 0, below = 0;
  for (const std::string& glyph : glyphs) {
    const FlowBox ink = measure.Ink(glyph, largest);
    if (ink.height <= 0) continue;
    above = std::max(above, ink.baseline);
    below = std::max(below, ink.height - ink.baseline);
  }
  if (above + below <= 0) return measure.Box(largest);
  return {std::ceil(above + below), std::ceil(above)};
}

// The plan of a run with weights or fitted inks, its lines pitch apart.
FlowInkPlan MakeFlowInkPlan(const MosaicSettings& s, GrayPicture& picture, const SizeTable& sizes,
                            const FlowSizes& flow, const InkResponse& ink, const TextLines& text,
                            TextMeasure& measure, double pitch) {
  FlowInkPlan plan;
  plan.fit = s.FitInk;
  plan.ink = &ink;
  const GrayHistogram histogram =
      ToneNeedsHistogram(s.Tone) ? HistogramOf(picture) : GrayHistogram{};
  const ToneTable before =
      s.Tone.IsIdentity() ? IdentityTone() : BeforeMatchTone(s.Tone, histogram);
  for (std::size_t v = 0; v < 256; ++v) {
    const double light = before[v] / 255.0;
    plan.darkness[v] = s.Invert ? light : 1.0 - light;
  }
  if (s.Weighted()) {
    plan.low = s.WeightLow;
    plan.high = s.WeightHigh;
    plan.weights = ink.Weights(s.WeightLow, s.WeightHigh);
  }
  if (plan.weights.empty()) plan.weights = {0};
  std::set<std::int32_t> rule_sizes{flow.smallest};
  for (int v = 0; v < 256; ++v) {
    const CellSize& cell = sizes[static_cast<std::uint8_t>(v)];
    if (cell.error == CellSize::Error::None && cell.emits) {
      rule_sizes.insert(std::max(cell.size, flow.smallest));
    }
  }
  plan.sizes.assign(rule_sizes.begin(), rule_sizes.end());
  // The ink of a line of the text's first characters at the largest size
  // and the heaviest weight, read on a feed of its own.
  const std::int32_t largest = plan.sizes.back();
  const std::int32_t heaviest = plan.weights.back();
  TextFeeds feeds;
  double area = 0, advance = 0;
  for (std::size_t i = 0; i < kGlyphSample; ++i) {
    const std::string glyph =
        s.Unicode ? std::string(feeds.clusters.Next(text, s.Case, s.SkipSpaces, true))
                  : std::string(1, feeds.bytes.NextChar(text, s.Case, s.SkipSpaces, true));
    const bool space = s.Unicode ? IsWhiteSpace(FirstCodePoint(glyph))
                                 : static_cast<unsigned char>(glyph[0]) <= 32;
    if (!space) area += ink.GlyphArea(glyph, largest, heaviest);
    advance += measure.WeightedAdvance(glyph, largest, heaviest);
  }
  const double ink_max = advance > 0 ? std::min(1.0, area / (advance * pitch)) : 0.0;
  for (std::size_t v = 0; v < 256; ++v) {
    plan.target[v] = ink_max * std::pow(plan.darkness[v], kFitDarknessPower);
  }
  plan.limit = ink_max * pitch * pitch;
  return plan;
}

}  // namespace

TextUnits FlowTextReach(const MosaicSettings& s, std::int32_t width, std::int32_t height) {
  const FlowSizes flow = FlowSizesOf(s);
  if (flow.largest <= 0 || s.GridSize <= 0 || width <= 0 || height <= 0) return {};
  // A line is at least one pixel high; without a threshold it is one run,
  // with one its runs lie between columns of paper.
  const std::int64_t lines = std::int64_t{height} * s.GridSize;
  const std::int64_t runs = s.Tone.Threshold ? (std::int64_t{width} + 1) / 2 : 1;
  // A run holds at most kMaxRunClusters and the segment that passes them;
  // the text is read ahead of it by a chunk, and a segment is at most the
  // chunk it ends in and the tail of the one before.
  constexpr std::int64_t kRunLetters = kMaxRunClusters + 4 * FlowText::kChunk;
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max() / 4;
  const std::int64_t per_line = runs * kRunLetters;
  const std::int64_t letters =
      lines > (kMost - kRunLetters) / per_line ? kMost : lines * per_line + kRunLetters;
  return {kInkSample, letters};
}

std::int64_t EstimateFlowCharacters(const MosaicSettings& s, GrayPicture& picture) {
  picture.TakeAsBitmap();
  const FlowSizes flow = FlowSizesOf(s);
  const std::int32_t width = picture.Width();
  const std::int32_t height = picture.Height();
  if (flow.largest <= 0 || s.GridSize <= 0 || width <= 0 || height <= 0) return 0;
  const SizeTable sizes(s, ToneOf(s, picture, nullptr).table);
  // The width a character takes at each gray value, in pixels; 0 on paper.
  std::array<double, 256> advance{};
  const double random = s.RandomExtra > 0 ? (s.RandomExtra - 1) / 2.0 : 0;
  for (int v = 0; v < 256; ++v) {
    const CellSize& rule = sizes[static_cast<std::uint8_t>(v)];
    if (rule.error != CellSize::Error::None) return 0;  // the run says what is wrong
    if (s.Tone.Threshold && !rule.emits) continue;
    const double size = std::max(rule.emits ? rule.size : 0, flow.smallest) + random;
    advance[static_cast<std::size_t>(v)] = std::max(1.0, kFlowAdvanceShare * size);
  }
  const std::int64_t grid = s.GridSize;
  const double pitch = std::max(1.0, kFlowLineShare * flow.largest);
  const auto lines = static_cast<std::int64_t>(std::floor(double(height * grid) / pitch));
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(width));
  double characters = 0;
  for (std::int64_t i = 0; i < lines; ++i) {
    const auto row_at = [&](double y) {
      return static_cast<std::int32_t>(
          std::clamp<std::int64_t>(static_cast<std::int64_t>(y / double(grid)), 0, height - 1));
    };
    const std::int32_t first = row_at(i * pitch);
    const std::int32_t end = std::max(first + 1, row_at((i + 1) * pitch - 0.001) + 1);
    std::fill(sums.begin(), sums.end(), 0);
    for (std::int32_t y = first; y < end; ++y) {
      const std::uint8_t* row = picture.Row(y);
      for (std::int32_t x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] += row[x];
    }
    const auto rows = static_cast<std::uint64_t>(end - first);
    for (std::int32_t x = 0; x < width; ++x) {
      const double a = advance[(sums[static_cast<std::size_t>(x)] + rows / 2) / rows];
      if (a > 0) characters += double(grid) / a;
    }
  }
  return static_cast<std::int64_t>(std::llround(characters));
}

FlowSizes FlowSizesOf(const MosaicSettings& parsed) {
  const SizeTable table(parsed);
  if (!table.Largest() || table.Largest()->size <= 0) return {};
  const std::int32_t largest = table.Largest()->size;
  const std::int32_t smallest = table.Smallest()->size;
  FlowSizes sizes;
  sizes.smallest = std::max<std::int32_t>(
      smallest, static_cast<std::int32_t>(std::lround(largest * kSmallestShare)));
  sizes.largest = largest + (parsed.RandomExtra > 0 ? parsed.RandomExtra - 1 : 0);
  return sizes;
}

void PutFlow(const MosaicSettings& s, GrayPicture& picture, const TextLines& text, TextFeeds& feeds,
             RandomGenerator& random, ProgressSink& progress, const InkResponse* ink,
             TextMeasure* measure, CellSink& sink) {
  if (!measure) throw Exception("this document cannot take the flowing layout");
  picture.TakeAsBitmap();
  const FlowSizes flow = FlowSizesOf(s);
  const RunTone tone = ToneOf(s, picture, ink);
  const SizeTable sizes(s, tone.table);
  const std::int64_t grid = std::max<std::int32_t>(s.GridSize, 0);
  const std::int64_t margin = FlowMargin(s);
  const std::int32_t width = picture.Width();
  const std::int32_t height = picture.Height();
  sink.Page(RunPage{true, 0, 0, width * grid + 2 * margin, height * grid + 2 * margin});
  if (flow.largest <= 0 || grid <= 0 || width <= 0 || height <= 0) return;
  const FlowBox box = LineOf(s, text, *measure, flow.largest);
  const double pitch = std::max(1.0, box.height);
  const auto lines = static_cast<std::int32_t>(std::floor(double(height * grid) / pitch));
  // Without a meter, the ink of the glyphs is estimated from their sizes.
  const EstimatedInk estimate(s.GridSize);
  std::optional<FlowInkPlan> plan;
  if (s.FitInk || s.Weighted()) {
    plan = MakeFlowInkPlan(s, picture, sizes, flow, ink ? *ink : estimate, text, *measure, pitch);
  }
  FlowText flow_text(s, text, feeds);
  FlowSetter setter(s, picture, sizes, tone.wanted ? &*tone.wanted : nullptr, flow, flow_text,
                    random, *measure, sink, plan ? &*plan : nullptr, pitch);
  progress.SetMaximum(lines);
  for (std::int32_t i = 0; i < lines; ++i) {
    progress.SetPosition(i);
    // The rows of the picture under the line.
    const auto row_at = [&](double y) {
      return static_cast<std::int32_t>(
          std::clamp<std::int64_t>(static_cast<std::int64_t>(y / double(grid)), 0, height - 1));
    };
    const std::int32_t first = row_at(i * pitch);
    const std::int32_t end = std::max(first + 1, row_at((i + 1) * pitch - 0.001) + 1);
    setter.SetLine(first, end, row_at((i + 0.5) * pitch), static_cast<double>(margin) + i * pitch,
                   box);
  }
}

}  // namespace gq
