// SPDX-License-Identifier: MIT
// The mosaic a request's run would write, drawn in memory from copies of
// everything the run reads: what a front end shows before the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/RunPlan.h"
#include "engine/GrayPicture.h"
#include "engine/RandomGenerator.h"
#include "engine/TextLines.h"
#include "measures/Likeness.h"

namespace gq {

class PixelStore;

// A picture's gray values, held whole.
class HeldPicture final : public GrayPicture {
 public:
  HeldPicture() = default;
  // Takes the picture as a run takes it and copies its rows.
  explicit HeldPicture(GrayPicture& picture);
  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }
  const std::uint8_t* Row(std::int32_t y) override {
    return gray_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }
  CellImage Gray() const { return CellImageOfGray(gray_, width_, height_); }
  // The picture reduced to at most `cells` pixels, keeping its proportions,
  // each pixel the mean of those under it.
  HeldPicture Reduced(std::int64_t cells) const;

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint8_t> gray_;
};

// Lines held as copies.
class HeldTextLines final : public TextLines {
 public:
  HeldTextLines() = default;
  explicit HeldTextLines(const TextLines& lines);
  std::int64_t Count() const override { return static_cast<std::int64_t>(lines_.size()); }
  std::string Line(std::int64_t i) const override { return lines_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<std::string> lines_;
};

// What a preview draws from; the random generator carries on as a run's.
struct PreviewInput {
  HeldPicture& picture;
  const TextLines& text;
  RandomGenerator& random;
  // The drawing's pixels come from the store where one is given (it
  // outlives the drawing's image).
  PixelStore* store = nullptr;
  // Called before the run and between its rows: raises to stop the drawing.
  std::function<void()> check = {};
  // The ink meter is kept here from one drawing to the next where given.
  KeptInkMeter* meters = nullptr;
};

// What a preview's run would write, as the preview tells it.
struct PreviewFigures {
  std::int64_t cells = 0;
  // Set in lines: columns and rows give the page's size in pixels.
  bool flow = false;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  // The size output.htm would have, counted as it would be written.
  std::int64_t html_bytes = 0;
  LikenessFigures likeness;
};

// The drawing of a preview and what the run would write.
struct PreviewDrawing : PreviewFigures {
  // The mosaic as the PNG document draws it at 96 pixels per inch; without
  // pixels when it would be larger than a PNG may be.
  DrawnImage image;
};

// Draws the run of the plan (its settings and its document's font and
// colours) from the input, and counts the HTML document the run would write
// for it; raises what the run would raise. A flowing run is measured as the
// HTML document's font sets it, and the drawing follows its positions.
PreviewDrawing DrawPreview(const RunPlan& plan, const PreviewInput& input);

}  // namespace gq
