// SPDX-License-Identifier: MIT
#include "support/QuiltPicture.h"

#include <algorithm>

namespace gq::test {

// ink_ holds coverage from 0 to 1 per pixel, row by row. Segment keeps the maximum, so the order
// of the strokes below does not change the result.
QuiltDrawing::QuiltDrawing() : ink_(std::size_t{kWidth} * kHeight, 0.0) {
  QuiltBlock(14, 12, 165);
  Spool(196, 38);
  // The seam line under the drawing.
  Polyline({{10, 182}, {290, 182}}, 1.6);
  // Twenty-eight dashes of 5 pixels at a 10-pixel pitch, from x 12 to 17 up to x 282 to 287, at y
  // 185.
  for (int k = 0; k < 28; ++k) Segment(12 + k * 10, 185, 17 + k * 10, 185, 1.0);
}

// Ink 0 gives 255 and ink 1 gives 0. nearbyint follows the current rounding mode, half to even by
// default, so half coverage, 127.5, gives 128.
std::uint8_t QuiltDrawing::Gray(int x, int y) const {
  return static_cast<std::uint8_t>(
      255 - static_cast<int>(std::nearbyint(255 * ink_[std::size_t(y) * kWidth + x])));
}

// Visits only the stroke's bounding box, widened by the radius plus one or two pixels and clipped
// to the picture. Each of the 16 subsamples sits at the centre of its cell.
void QuiltDrawing::Segment(double x0, double y0, double x1, double y1, double width) {
  const double r = width / 2.0;
  const int minx = static_cast<int>(std::min(x0, x1) - r - 1);
  const int maxx = static_cast<int>(std::max(x0, x1) + r + 2);
  const int miny = static_cast<int>(std::min(y0, y1) - r - 1);
  const int maxy = static_cast<int>(std::max(y0, y1) + r + 2);
  const double dx = x1 - x0, dy = y1 - y0;
  const double ll = dx * dx + dy * dy;
  for (int py = std::max(0, miny); py < std::min(kHeight, maxy); ++py) {
    for (int px = std::max(0, minx); px < std::min(kWidth, maxx); ++px) {
      int hit = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double qx = px + (sx + 0.5) / kSamples;
          const double qy = py + (sy + 0.5) / kSamples;
          // t projects the subsample onto the segment, clamped to 0..1, so the nearest point stops
          // at the ends. This gives round caps, and a zero-length segment becomes a disc.
          const double t =
              ll == 0 ? 0.0 : std::max(0.0, std::min(1.0, ((qx - x0) * dx + (qy - y0) * dy) / ll));
          const double cx = x0 + t * dx, cy = y0 + t * dy;
          if ((qx - cx) * (qx - cx) + (qy - cy) * (qy - cy) <= r * r) ++hit;
        }
      }
      if (hit) {
        double& ink = ink_[std::size_t(py) * kWidth + px];
        // Coverage is hit/16. A pixel fully inside the stroke gets 1, and a pixel already darker
        // from another stroke keeps its value.
        ink = std::max(ink, hit / double(kSamples * kSamples));
      }
    }
  }
}

// points is taken by value, so closing the figure by repeating the first point leaves the caller's
// vector alone.
void QuiltDrawing::Polyline(std::vector<Point> points, double width, bool closed) {
  if (closed) points.push_back(points.front());
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    Segment(points[i].first, points[i].second, points[i + 1].first, points[i + 1].second, width);
  }
}

// Produces steps+1 points from a0 to a1 inclusive. With the full-turn default, the last point
// meets the first and closes the ellipse.
void QuiltDrawing::Ellipse(double cx, double cy, double rx, double ry, double width, double a0,
                           double a1, int steps) {
  std::vector<Point> points;
  for (int k = 0; k <= steps; ++k) {
    const double a = a0 + (a1 - a0) * k / steps;
    points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  Polyline(points, width);
}

// Draws an outer frame 3 wide and an inner frame 1 wide, inset 5. The star has 16 points at steps
// of pi/8 from the top, alternating radius 0.44s and 0.17s, with a spoke to each of the 8 outer
// points. Each corner stitch line runs from 8 to 30 in along the diagonal, in 5 dashes each
// covering the first half of its fifth.
void QuiltDrawing::QuiltBlock(double x, double y, double s) {
  Polyline({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}, 3.0, true);
  Polyline({{x + 5, y + 5}, {x + s - 5, y + 5}, {x + s - 5, y + s - 5}, {x + 5, y + s - 5}}, 1.0,
           true);
  const double c = s / 2.0;
  const double cx = x + c, cy = y + c;
  const double inner = s * 0.17, outer = s * 0.44;
  std::vector<Point> star;
  for (int k = 0; k < 16; ++k) {
    const double a = -M_PI / 2 + k * M_PI / 8;
    const double rr = k % 2 == 0 ? outer : inner;
    star.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
  }
  Polyline(star, 2.2, true);
  for (int k = 0; k < 16; k += 2) Polyline({{cx, cy}, star[std::size_t(k)]}, 1.0);
  const double corners[4][4] = {{x + 8, y + 8, x + 30, y + 30},
                                {x + s - 8, y + 8, x + s - 30, y + 30},
                                {x + 8, y + s - 8, x + 30, y + s - 30},
                                {x + s - 8, y + s - 8, x + s - 30, y + s - 30}};
  for (const auto& [ax, ay, bx, by] : corners) {
    const int n = 5;
    for (int i = 0; i < n; ++i) {
      const double t0 = double(i) / n, t1 = (i + 0.5) / n;
      Segment(ax + (bx - ax) * t0, ay + (by - ay) * t0, ax + (bx - ax) * t1, ay + (by - ay) * t1,
              1.4);
    }
  }
}

// The top rim is a full ellipse. The bottom uses angles 0 to pi, which is its lower half with y
// pointing down. Eleven winding arcs are spaced (h-16)/12 apart from y+8, the thread end is 22
// points of a gentle sine, and the needle is a line with an elliptic eye.
void QuiltDrawing::Spool(double x, double y) {
  const double w = 70, h = 110;
  Ellipse(x + w / 2, y, w / 2, 8, 2.6);
  Ellipse(x + w / 2, y + h, w / 2, 8, 2.6, 0, M_PI);
  Polyline({{x, y}, {x, y + h}}, 2.6);
  Polyline({{x + w, y}, {x + w, y + h}}, 2.6);
  for (int k = 1; k < 12; ++k) {
    const double yy = y + 8 + k * (h - 16) / 12;
    Ellipse(x + w / 2, yy, w / 2 - 6, 4, 0.9, 0, M_PI, 40);
  }
  std::vector<Point> thread;
  for (int t = 0; t < 22; ++t) thread.push_back({x + w + t * 0.9, y + 40 + 18 * std::sin(t / 9.0)});
  Polyline(thread, 1.3);
  const double nx = x + w + 20, ny = y + 42;
  Polyline({{nx, ny - 30}, {nx + 4, ny + 60}}, 2.0);
  Ellipse(nx - 0.5, ny - 24, 1.6, 4.5, 0.9);
}

// The static lambda runs once, on first construction, and function-local static initialisation is
// thread-safe. Every QuiltPicture then points at the same rows, so rows_ is never null.
QuiltPicture::QuiltPicture() {
  static const std::vector<std::vector<std::uint8_t>> drawn = [] {
    const QuiltDrawing drawing;
    std::vector<std::vector<std::uint8_t>> rows(QuiltDrawing::kHeight);
    for (int y = 0; y < QuiltDrawing::kHeight; ++y) {
      for (int x = 0; x < QuiltDrawing::kWidth; ++x) rows[y].push_back(drawing.Gray(x, y));
    }
    return rows;
  }();
  rows_ = &drawn;
}

}  // namespace gq::test
