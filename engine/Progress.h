// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace gq {

// Where a run reports how far it has come (the window's progress bar).
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetMaximum(std::int32_t maximum) = 0;
  virtual void SetPosition(std::int32_t position) = 0;
};

class NoProgress : public ProgressSink {
 public:
  void SetMaximum(std::int32_t) override {}
  void SetPosition(std::int32_t) override {}
};

// A sink that shows nothing, for runs nobody watches.
inline ProgressSink& NoProgressSink() {
  static NoProgress none;
  return none;
}

}  // namespace gq
