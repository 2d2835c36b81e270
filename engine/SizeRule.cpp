// SPDX-License-Identifier: MIT
#include "engine/SizeRule.h"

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

constexpr int kWatched = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Turns raised flags into the error the first faulting operation would trap
// with; returns true when one was raised.
bool Faulted(CellSize& cell) {
  int flags = std::fetestexcept(kWatched);
  if (!flags) return false;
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

  volatile long double quotient =
      static_cast<long double>(abs_diff) / static_cast<long double>(levels);
  if (!Faulted(cell)) {
    volatile long double product = static_cast<long double>(depth) * quotient;
    if (!Faulted(cell)) {
      // llrint raises the invalid flag when the value does not fit 64 bits.
      std::int64_t rounded = std::llrint(static_cast<long double>(product));
      if (!Faulted(cell)) {
        auto step = static_cast<std::int32_t>(static_cast<std::uint32_t>(rounded));
        std::uint32_t size = static_cast<std::uint32_t>(step);
        if (step > 0) size += static_cast<std::uint32_t>(min_size);
        size += static_cast<std::uint32_t>(base_extra);
        cell.size = static_cast<std::int32_t>(size);
        cell.emits = cell.size > 0;
        cell.half = std::llrint(static_cast<long double>(cell.size) / 2.0L);
      }
    }
  }
  std::feclearexcept(kWatched);
  std::fesetenv(&saved);
  return cell;
}

SizeTable::SizeTable(const MosaicSettings& s) {
  for (int v = 0; v < 256; ++v) {
    cells_[v] =
        ComputeCellSize(s.Invert ? 255 - v : v, s.Levels, s.MinSize, s.MaxSize, s.BaseExtra);
    emits_[v] = cells_[v].emits ? 1 : 0;
    any_error_ |= cells_[v].error != CellSize::Error::None;
  }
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
  throw EInvalidOp();
}

}  // namespace gq
