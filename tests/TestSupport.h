// SPDX-License-Identifier: MIT
// The window's tests and benchmark still include the helpers by this name;
// they are declared in support/TestSupport.h.
#pragma once

#include "support/TestSupport.h"
