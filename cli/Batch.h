// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "cli/CliOptions.h"
#include "cli/Report.h"
#include "engine/Progress.h"

namespace gq {

// Runs one picture's request, telling the report; the exit status.
using RunOne = std::function<int(const CliOptions&, Report&, ProgressSink&)>;

// Runs every picture of the batch, each in a process of its own so that the
// libraries the documents use share no state, at most jobs at a time: one
// progress line for the lot on a terminal, then each picture's warnings and
// failure named by the picture, in the pictures' order. A failed picture
// leaves the others written. The exit status: 0, or the worst of a failure
// (1) and a usage error (2).
int RunBatch(const CliOptions& options, const RunOne& run);

// The cores this process may run on.
int AvailableCores();

}  // namespace gq
