// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace gq {

// The program's one random generator: a 32-bit linear congruential state,
// 0 at program start, never reseeded.
class RandomGenerator {
 public:
  // Advances the state and returns a value in 0 .. range-1 (range taken as
  // unsigned 32-bit; 0 gives 0 but still advances the state).
  std::int32_t Draw(std::int32_t range) {
    state_ = state_ * 134775813u + 1u;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(
        (std::uint64_t{state_} * static_cast<std::uint32_t>(range)) >> 32));
  }
  std::uint32_t State() const { return state_; }

 private:
  std::uint32_t state_ = 0;
};

}  // namespace gq
