// SPDX-License-Identifier: MIT
// The entry point every fuzz target defines. Built with libFuzzer it is
// driven by the fuzzer; otherwise ReplayMain.cpp calls it on saved files.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Aborts with a message when a property of the code under test fails, so the
// fuzzer records the input as a crash.
#define FUZZ_CHECK(cond)                                      \
  do {                                                        \
    if (!(cond)) ::gq::fuzz::Fail(#cond, __FILE__, __LINE__); \
  } while (0)

namespace gq::fuzz {
[[noreturn]] void Fail(const char* what, const char* file, int line);
}  // namespace gq::fuzz
