// SPDX-License-Identifier: MIT
#include "engine/SizeRule.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <cfenv>
#include <cmath>
#include <limits>

#include "platform/Exceptions.h"

namespace gq {

// The rule is defined on the x87 extended format; a build where long double
// is something else would silently produce other sizes.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit extended format with a 64-bit significand");

namespace {

// The three flags that fail a cell; inexact and underflow, which an ordinary division such as v /
// 255 can raise, do not.
constexpr int kWatched = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Turns raised flags into the error the first faulting operation would trap
// with; returns true when one was raised.
bool Faulted(CellSize& cell) {
  int flags = std::fetestexcept(kWatched);
  if (!flags) return false;
  // With several flags up, invalid wins over divide-by-zero, which wins over overflow.
  if (flags & FE_INVALID) {
    cell.error = CellSize::Error::InvalidOp;
  } else if (flags & FE_DIVBYZERO) {
    cell.error = CellSize::Error::ZeroDivide;
  } else {
    cell.error = CellSize::Error::Overflow;
  }
  return true;
}

}  // namespace

// Worked example at the initial texts (Levels 12, MinSize 3, MaxSize 15, BaseExtra 0): v 0 gives
// level 0, depth 12, quotient 1, step 12, size 15 and half 8 (7.5 ties to even); v 128 gives level
// round(6.02) = 6, step 6 and size 9; v 245 gives level round(11.53) = 12, depth 0, size 0 and no
// cell.
CellSize ComputeCellSize(int v, std::int32_t levels, std::int32_t min_size, std::int32_t max_size,
                         std::int32_t base_extra) {
  CellSize cell;
  std::fenv_t saved;
  std::feholdexcept(&saved);  // clears the flags and keeps traps off

  // Volatile stores keep every operation in its place between the flag tests.
  volatile long double ratio = static_cast<long double>(v) / 255.0L;
  volatile long double scaled = ratio * static_cast<long double>(levels);
  std::int64_t level = std::llrint(static_cast<long double>(scaled));
  std::int64_t depth = std::int64_t{levels} - level;

  std::int32_t diff = static_cast<std::int32_t>(static_cast<std::uint32_t>(max_size) -
                                                static_cast<std::uint32_t>(min_size));
  std::int32_t abs_diff =
      diff < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(diff)) : diff;

  // With Levels 0 this divides by zero: MaxSize 15 and MinSize 3 give 12 / 0, divide-by-zero
  // (ZeroDivide), and equal sizes give 0 / 0, invalid (InvalidOp).
  volatile long double quotient =
      static_cast<long double>(abs_diff) / static_cast<long double>(levels);
  // The test also sees flags raised by the lines above it, since nothing clears them after
  // feholdexcept; a faulted cell keeps size, emits and half at their defaults.
  if (!Faulted(cell)) {
    volatile long double product = static_cast<long double>(depth) * quotient;
    if (!Faulted(cell)) {
      // llrint raises the invalid flag when the value does not fit 64 bits.
      std::int64_t rounded = std::llrint(static_cast<long double>(product));
      if (!Faulted(cell)) {
        // Cut to 32 bits through unsigned, so a rounded value beyond the int32 range wraps instead
        // of overflowing; size is summed unsigned for the same reason.
        auto step = static_cast<std::int32_t>(static_cast<std::uint32_t>(rounded));
        std::uint32_t size = static_cast<std::uint32_t>(step);
        if (step > 0) size += static_cast<std::uint32_t>(min_size);
        size += static_cast<std::uint32_t>(base_extra);
        cell.size = static_cast<std::int32_t>(size);
        // The same sum in 64 bits, which UnwrappedRange reports so that a wrapped size can be told
        // from its true value.
        cell.unwrapped = std::int64_t{step} + (step > 0 ? min_size : 0) + base_extra;
        // A negative BaseExtra can bring size to 0 or below, and then the gray value gives no
        // cell.
        cell.emits = cell.size > 0;
        cell.half = std::llrint(static_cast<long double>(cell.size) / 2.0L);
      }
    }
  }
  // The watched flags are cleared, then the caller's environment, traps included, is put back as
  // feholdexcept saved it.
  std::feclearexcept(kWatched);
  std::fesetenv(&saved);
  return cell;
}

namespace {

// The identity tone table: with it the one-argument constructor computes the rule on the plain
// gray values.
std::array<std::uint8_t, 256> Unchanged() {
  std::array<std::uint8_t, 256> tone;
  for (int v = 0; v < 256; ++v) tone[v] = static_cast<std::uint8_t>(v);
  return tone;
}

}  // namespace

SizeTable::SizeTable(const MosaicSettings& s) : SizeTable(s, Unchanged()) {}

SizeTable::SizeTable(const MosaicSettings& s, const std::array<std::uint8_t, 256>& tone) {
  for (int v = 0; v < 256; ++v) {
    const int t = tone[v];
    // The tone comes first and the inversion after it, so Invert takes 255 minus the toned value.
    cells_[v] =
        ComputeCellSize(s.Invert ? 255 - t : t, s.Levels, s.MinSize, s.MaxSize, s.BaseExtra);
    emits_[v] = cells_[v].emits ? 1 : 0;
    any_error_ |= cells_[v].error != CellSize::Error::None;
  }
  // Finds the first run of values that give a cell, then looks for any such value after it;
  // one_run_ holds for at most one run, none included. At the initial texts values 0 to 244 give a
  // cell, so first is 0 and span 245; with Invert they are 11 to 255.
  int first = 0;
  while (first < 256 && !emits_[first]) ++first;
  int end = first;
  while (end < 256 && emits_[end]) ++end;
  int rest = end;
  while (rest < 256 && !emits_[rest]) ++rest;
  one_run_ = rest == 256;
  // With no value giving a cell first reaches 256, which a byte cannot hold, so it is stored as 0
  // with span 0; span can reach 256, hence 16 bits.
  first_ = static_cast<std::uint8_t>(first == 256 ? 0 : first);
  span_ = static_cast<std::uint16_t>(end - first);
}

const CellSize* SizeTable::Largest() const {
  const CellSize* largest = nullptr;
  for (const CellSize& c : cells_) {
    if (c.error == CellSize::Error::None && c.emits && (!largest || c.size > largest->size)) {
      largest = &c;
    }
  }
  return largest;
}

const CellSize* SizeTable::Smallest() const {
  const CellSize* smallest = nullptr;
  for (const CellSize& c : cells_) {
    if (c.error == CellSize::Error::None && c.emits && (!smallest || c.size < smallest->size)) {
      smallest = &c;
    }
  }
  return smallest;
}

// Unlike Largest and Smallest, values that give no cell count here too; only failing ones are
// skipped.
std::optional<std::pair<std::int64_t, std::int64_t>> SizeTable::UnwrappedRange() const {
  std::optional<std::pair<std::int64_t, std::int64_t>> range;
  for (const CellSize& c : cells_) {
    if (c.error != CellSize::Error::None) continue;
    if (!range) {
      range.emplace(c.unwrapped, c.unwrapped);
    } else {
      range->first = std::min(range->first, c.unwrapped);
      range->second = std::max(range->second, c.unwrapped);
    }
  }
  return range;
}

namespace {

// Sixteen gray values at a time, as the compiler's vector type (SSE2 on
// x86-64, whatever the target has elsewhere).
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// Copying through memcpy lets p be any address, aligned or not.
Bytes16 Load16(const std::uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Bytes16 Splat16(std::uint8_t b) {
  Bytes16 v;
  for (int k = 0; k < 16; ++k) v[k] = b;
  return v;
}

}  // namespace

// A broken run falls back to the table lookup; a single run is counted by a range test on the
// values.
std::size_t SizeTable::CountEmitting(const std::uint8_t* values, std::size_t n) const {
  if (!one_run_) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += emits_[values[i]];
    return count;
  }
  if (span_ == 0) return 0;
  if (span_ == 256) return n;
  // A value gives a cell when value - first, as a byte, is below span.
  const Bytes16 first = Splat16(first_);
  // span_ is 1 to 255 here, after the two early returns, so it fits a byte.
  const Bytes16 span = Splat16(static_cast<std::uint8_t>(span_));
  std::size_t count = 0;
  std::size_t i = 0;
  while (n - i >= 16) {
    // Each lane counts up to 255 values before the lanes are added up.
    const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
    Bytes16 lanes = {};
    for (std::size_t b = 0; b < blocks; ++b, i += 16) {
      // A true vector comparison is all ones, -1 per lane, so subtracting it adds 1. The byte
      // subtraction wraps values below first to high ones: with first 10 and span 20, value 15
      // gives 5 and counts, value 5 gives 251 and does not.
      lanes -= reinterpret_cast<Bytes16>((Load16(values + i) - first) < span);
    }
    for (int k = 0; k < 16; ++k) count += lanes[k];
  }
  // The last fewer than 16 values take the same test one at a time.
  for (; i < n; ++i) count += static_cast<std::uint8_t>(values[i] - first_) < span_;
  return count;
}

bool SizeTable::AnyEmitting(const std::uint8_t* values, std::size_t n) const {
  if (!one_run_) {
    for (std::size_t i = 0; i < n; ++i) {
      if (emits_[values[i]]) return true;
    }
    return false;
  }
  if (span_ == 0 || n == 0) return false;
  if (span_ == 256) return true;
  const Bytes16 first = Splat16(first_);
  const Bytes16 span = Splat16(static_cast<std::uint8_t>(span_));
  std::size_t i = 0;
  // Sixty-four values per step, four comparisons ORed together, so a hit returns early.
  for (; n - i >= 64; i += 64) {
    const Bytes16 hits = reinterpret_cast<Bytes16>((Load16(values + i) - first) < span) |
                         reinterpret_cast<Bytes16>((Load16(values + i + 16) - first) < span) |
                         reinterpret_cast<Bytes16>((Load16(values + i + 32) - first) < span) |
                         reinterpret_cast<Bytes16>((Load16(values + i + 48) - first) < span);
    // Any nonzero byte of the 16 makes one of the two 64-bit halves nonzero.
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    if (halves[0] | halves[1]) return true;
  }
  for (; i < n; ++i) {
    if (static_cast<std::uint8_t>(values[i] - first_) < span_) return true;
  }
  return false;
}

void RaiseCellError(CellSize::Error error) {
  switch (error) {
    case CellSize::Error::ZeroDivide:
      throw EZeroDivide();
    case CellSize::Error::InvalidOp:
      throw EInvalidOp();
    case CellSize::Error::Overflow:
      throw EOverflow();
    case CellSize::Error::None:
      break;
  }
  // Error::None, or any value outside the enum, ends here, so the function never returns.
  throw EInvalidOp();
}

// Builds a table from the settings with no tone table and finds the darkest and lightest gray
// values that give a cell; where those lie picks the message.
std::string NoCellReason(const MosaicSettings& s) {
  const SizeTable sizes(s);
  int first = -1, last = -1;
  for (int v = 0; v < 256; ++v) {
    if (!sizes.Emits(static_cast<std::uint8_t>(v))) continue;
    if (first < 0) first = v;
    last = v;
  }
  const std::string reason = "the document holds no cell: ";
  if (first < 0) {
    // Equal sizes make every step 0, so every size is BaseExtra; with it at 0 or below no value
    // gives a cell.
    if (s.MinSize == s.MaxSize) {
      return reason + "the minimum and the maximum font size are both " +
             std::to_string(s.MinSize) +
             ", which leaves no step between them; a --max-size above --min-size gives the "
             "dark pixels their sizes";
    }
    return reason + "the sizes give no gray value a font size above 0";
  }
  const std::string toned = s.Tone.IsIdentity() ? "" : " after the tone stage";
  // The cells begin at gray value 0: at the initial texts the message reads up to 244.
  if (first == 0) {
    return reason + "every pixel is lighter" + toned +
           " than the sizes allow: only gray values up to " + std::to_string(last) +
           " of 255 get a cell";
  }
  // Cells reaching 255 are the inverted case: at the initial texts with Invert the message reads
  // from 11.
  if (last == 255) {
    return reason + "every pixel is darker" + toned +
           " than the sizes allow: only gray values from " + std::to_string(first) +
           " of 255 up get a cell";
  }
  return reason + "no pixel has" + toned + " a gray value that gets a cell (" +
         std::to_string(first) + " to " + std::to_string(last) + " of 255)";
}

}  // namespace gq
