// SPDX-License-Identifier: MIT
// A picture of the size and kind of the built-in one, drawn here so that a
// test below the sources layer has it: black anti-aliased strokes on white,
// a framed star of patchwork triangles beside a spool of thread with a
// needle, 300 x 189 pixels. Drawn as resources/tools/make_sample_picture.py
// draws the built-in picture, step for step, so that the gray values are
// the same (sources_tests checks it).
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/GrayPicture.h"

namespace gq::test {

class QuiltDrawing {
 public:
  static constexpr int kWidth = 300, kHeight = 189;

  QuiltDrawing();

  // The gray value of a pixel: 255 less the ink, rounded half to even.
  std::uint8_t Gray(int x, int y) const;

 private:
  using Point = std::pair<double, double>;
  static constexpr int kSamples = 4;  // per axis

  // A round-capped segment of the given width, sampled 4 x 4 per pixel; a
  // pixel keeps the most ink any stroke gives it.
  void Segment(double x0, double y0, double x1, double y1, double width);
  void Polyline(std::vector<Point> points, double width, bool closed = false);
  void Ellipse(double cx, double cy, double rx, double ry, double width, double a0 = 0.0,
               double a1 = 2 * M_PI, int steps = 96);
  // A framed eight-pointed star of patchwork triangles, with quilting
  // stitches along the diagonals of the corners.
  void QuiltBlock(double x, double y, double s);
  // A spool of thread with its windings, a loose end and a needle.
  void Spool(double x, double y);

  std::vector<double> ink_;
};

// The drawing as the gray picture of a run, drawn once per test program.
class QuiltPicture : public GrayPicture {
 public:
  QuiltPicture();
  std::int32_t Width() const override { return QuiltDrawing::kWidth; }
  std::int32_t Height() const override { return QuiltDrawing::kHeight; }
  const std::uint8_t* Row(std::int32_t y) override { return (*rows_)[std::size_t(y)].data(); }

 private:
  const std::vector<std::vector<std::uint8_t>>* rows_;
};

}  // namespace gq::test
