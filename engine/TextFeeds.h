// SPDX-License-Identifier: MIT
#pragma once

#include "engine/CharacterFeed.h"
#include "engine/ClusterFeed.h"

namespace gq {

// The feeds of a front end, one for each kind of run: a classic run takes
// one byte per cell from bytes, a Unicode run one cluster per cell from
// clusters. Both live as long as their front end; every run resets both,
// so that neither keeps a place, or the lines of a text, from an earlier
// run.
struct TextFeeds {
  CharacterFeed bytes;
  ClusterFeed clusters;

  void Reset() {
    bytes.Reset();
    clusters.Reset();
  }
};

}  // namespace gq
