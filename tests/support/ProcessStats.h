// SPDX-License-Identifier: MIT
// What the kernel tells about this process: its open descriptors and its
// memory. Without gtest, so that the benchmarks can use it too.
#pragma once

namespace gq::test {

// The descriptors open in this process.
int OpenDescriptors();

// A field of /proc/self/status in KiB, such as "VmRSS:"; 0 when it is missing.
long StatusKiB(const char* field);

// The peak resident memory of this process, in KiB.
inline long PeakKiB() { return StatusKiB("VmHWM:"); }

// Starts a new peak at the resident memory of now.
void ResetPeak();

}  // namespace gq::test
