// SPDX-License-Identifier: MIT
#include "support/ProcessStats.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace gq::test {

int OpenDescriptors() {
  int n = 0;
  // Counts the entries of the process's fd directory under /proc.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Scans whitespace-separated keys, reads the number after the matching one, and otherwise skips to
// the next line. An unreadable file or a missing field gives 0.
long StatusKiB(const char* field) {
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

// Writing 5 to clear_refs makes the kernel reset VmHWM to the current resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace gq::test
