// SPDX-License-Identifier: MIT
// The window's tests still include the bitmap fixtures by this name; they
// are declared in support/BitmapFixtures.h.
#pragma once

#include "support/BitmapFixtures.h"
