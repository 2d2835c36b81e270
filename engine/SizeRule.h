// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/MosaicSettings.h"

namespace gq {

// The outcome of the size rule for one gray value.
struct CellSize {
  enum class Error : std::uint8_t { None, ZeroDivide, InvalidOp, Overflow };
  Error error = Error::None;
  bool emits = false;     // size > 0
  std::int32_t size = 0;  // without the random part
  std::int64_t half = 0;  // round(size / 2), ties to even
  // The size before it is cut to 32 bits: it differs from size where the
  // sum wraps.
  std::int64_t unwrapped = 0;
};

// Applies the rule to gray value v in 80-bit extended precision:
// level = round(v / 255 * Levels), depth = Levels - level,
// step = round(depth * (|MaxSize - MinSize| / Levels)) as 32 bits,
// size = step (+ MinSize when step > 0) + BaseExtra.
// Floating-point faults are reported in the result, never trapped.
CellSize ComputeCellSize(int v, std::int32_t levels, std::int32_t min_size, std::int32_t max_size,
                         std::int32_t base_extra);

// The rule for all 256 gray values of one run's settings.
class SizeTable {
 public:
  explicit SizeTable(const MosaicSettings& s);
  // The rule given tone[v] for each gray value v: a tone stage folded in.
  SizeTable(const MosaicSettings& s, const std::array<std::uint8_t, 256>& tone);
  const CellSize& operator[](std::uint8_t v) const { return cells_[v]; }
  // 1 where a gray value gives a cell, else 0.
  std::uint8_t Emits(std::uint8_t v) const { return emits_[v]; }
  // True when some gray value's rule fails.
  bool AnyError() const { return any_error_; }
  // How many of the n gray values give a cell.
  std::size_t CountEmitting(const std::uint8_t* values, std::size_t n) const;
  // Whether one of the n gray values gives a cell.
  bool AnyEmitting(const std::uint8_t* values, std::size_t n) const;
  // The largest and the smallest of the sizes that the gray values give a
  // cell without an error (the first in the table of equal ones); none
  // when no gray value gives one.
  const CellSize* Largest() const;
  const CellSize* Smallest() const;
  // The least and the most size before it is cut to 32 bits, over the gray
  // values whose rule does not fail; none when it fails for each.
  std::optional<std::pair<std::int64_t, std::int64_t>> UnwrappedRange() const;

 private:
  // The values that give a cell are, for every setting of the rule, one run
  // of values (none, the darkest, or the lightest ones when inverted); where
  // they are, from first on for span values, a row is counted by comparing,
  // without the table. A tone stage may break the run up: then the table
  // is looked up.
  bool one_run_ = false;
  std::uint8_t first_ = 0;
  std::uint16_t span_ = 0;
  std::array<CellSize, 256> cells_;
  std::array<std::uint8_t, 256> emits_;
  bool any_error_ = false;
};

// Why a run of these settings (parsed) wrote no cell for a picture that has
// pixels: the sizes give none to any gray value, or none to the picture's.
std::string NoCellReason(const MosaicSettings& parsed);

// Raises the error of a cell (EZeroDivide, EInvalidOp, EOverflow).
[[noreturn]] void RaiseCellError(CellSize::Error error);

}  // namespace gq
