// SPDX-License-Identifier: MIT
// The benchmarks still include the process figures by this name; they are
// declared in support/ProcessStats.h.
#pragma once

#include "support/ProcessStats.h"
