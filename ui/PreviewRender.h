// SPDX-License-Identifier: MIT
// The mosaic the next run would write, drawn in memory off the window's
// thread from copies of everything the run reads.
#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/MosaicPreview.h"
#include "documents/DocumentDescription.h"
#include "engine/MosaicSettings.h"
#include "engine/RandomGenerator.h"
#include "engine/TextLines.h"
#include "measures/Likeness.h"

namespace gq {

// Everything a preview draws from, owned by it alone.
struct PreviewJob {
  std::uint64_t generation = 0;
  // The message the run would give instead of a mosaic (settings read by
  // the window that do not parse); empty when there is none.
  std::string message;
  MosaicSettings settings;
  DocumentDescription document;
  HeldPicture picture;
  HeldTextLines text;
  RandomGenerator random;
  // Characters of the text box that Windows-1252 lacks.
  std::int64_t missing = 0;
};

// A picture of more cells than this is drawn first from a view reduced to
// kReducedCells, shown while the whole one is drawn.
inline constexpr std::int64_t kReduceAbove = 1'000'000;
inline constexpr std::int64_t kReducedCells = 250'000;

struct PreviewResult : PreviewFigures {
  std::uint64_t generation = 0;
  // Drawn from the picture reduced, ahead of the whole drawing.
  bool reduced = false;
  // The message the run would give; empty for a mosaic drawn.
  std::string message;
  // The mosaic as the PNG document draws it at 96 pixels per inch; null
  // when it would be larger than a PNG may be.
  QImage image;
  std::int64_t missing = 0;
};

// Draws the job. A newer generation than the job's in newest stops the
// drawing: nothing is returned then.
// The drawing's pixels come from the store where one is given (it
// outlives the result's image), and its ink meter from meters.
std::optional<PreviewResult> RenderPreview(PreviewJob& job,
                                           const std::atomic<std::uint64_t>& newest,
                                           PixelStore* store = nullptr,
                                           KeptInkMeter* meters = nullptr);

// How many characters of the text Windows-1252 lacks.
std::int64_t CountMissingInCp1252(const QString& text);

// The status line of a result.
QString PreviewStatus(const PreviewResult& result);

}  // namespace gq
