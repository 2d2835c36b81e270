// SPDX-License-Identifier: MIT
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

namespace gq::fuzz {

// Prints "file:line: check failed: cond" to stderr, then ends the process.
void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace gq::fuzz
