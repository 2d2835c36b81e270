// SPDX-License-Identifier: MIT
// What the kernel tells about this process: its open descriptors and its
// memory. Without gtest, so that the benchmarks can use it too.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace gq::test {

// The descriptors open in this process.
inline int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A field of /proc/self/status in KiB, such as "VmRSS:"; 0 when it is missing.
inline long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == field) {
      status >> value;
      return value;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

// The peak resident memory of this process, in KiB.
inline long PeakKiB() { return StatusKiB("VmHWM:"); }

// Starts a new peak at the resident memory of now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace gq::test
