// SPDX-License-Identifier: MIT
// What the benchmarks of photographs share: a photo-like picture drawn here,
// and the best and median time of repeated runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace gq::bench {

// Smooth colour fields, edges and a little noise, as in a photograph, as
// R, G, B bytes; with bars, dark diagonal stripes across it too.
inline std::vector<std::uint8_t> PhotoLike(std::int32_t w, std::int32_t h, bool bars = false) {
  std::vector<std::uint8_t> rgb(std::size_t(3) * w * h);
  std::uint32_t noise = 12345;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = int(noise >> 28) - 8;
      const double u = double(x) / w, v = double(y) / h;
      const bool disc = (u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4) < 0.04;
      int r = int(200 * u + 40 * std::sin(v * 9)) + n;
      int g = int(180 * v + 50 * std::cos(u * 7)) + n;
      int b = disc ? 30 + n : int(120 + 90 * std::sin((u + v) * 5)) + n;
      if (bars && std::fmod(u * 23 + v * 3, 1.0) < 0.08) r = g = b = 20 + n;
      std::uint8_t* p = &rgb[(std::size_t(y) * w + x) * 3];
      p[0] = std::uint8_t(std::clamp(r, 0, 255));
      p[1] = std::uint8_t(std::clamp(g, 0, 255));
      p[2] = std::uint8_t(std::clamp(b, 0, 255));
    }
  }
  return rgb;
}

struct Times {
  double best, median;
};

inline Times Measure(int runs, const std::function<void()>& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
}

// Runs a command line of the benchmark's own making; true when it succeeds.
inline bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace gq::bench
