// SPDX-License-Identifier: MIT
// Times loading a large 8-bit bitmap against reading the same file's bytes
// with plain reads, from the page cache and from disk (the file's cached
// pages dropped first), and reports the peak memory a load adds against the
// size of the picture. The time a fresh picture of that size takes alone is
// printed too: on a machine whose page faults are slow it can exceed the reads.
//
//   bench_bitmap_load [megapixels]   (default 100)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pictures/BitmapReader.h"
#include "support/BitmapFixtures.h"
#include "support/ProcessStats.h"

namespace {

using gq::test::PeakKiB;
using gq::test::ResetPeak;
using gq::test::StatusKiB;

// An uncompressed 8-bit gray bitmap, written row by row.
void WriteBitmap(const std::string& path, std::int32_t w, std::int32_t h) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(w) + 3) / 4 * 4;
  gq::test::DibFields fields;
  fields.width = w;
  fields.height = h;
  fields.palette = gq::test::GrayRamp();
  fields.colors_used = 0;  // all 256, implied
  const std::vector<std::uint8_t> head = gq::test::BmpFileHead(fields, std::uint64_t(stride) * h);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), head.size());
  std::vector<char> row(stride);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) row[x] = static_cast<char>((x ^ y) * 7);
    out.write(row.data(), row.size());
  }
}

void DropCache(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

double PlainRead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(1 << 20);
  std::uint64_t sum = 0;
  ssize_t n = 0;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) sum += buffer[n - 1];
  ::close(fd);
  return static_cast<double>(sum);
}

// Best and median of a number of runs, in seconds: the best shows the cost
// without other processes in the way, the median the usual one.
struct Times {
  double best, median;
};

template <typename F>
Times Measure(int runs, bool cold, const std::string& path, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (cold) DropCache(path);
    auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  const double megapixels = argc > 1 ? std::atof(argv[1]) : 100;
  const std::int32_t w = 10000;
  const auto h = static_cast<std::int32_t>(megapixels * 1e6 / w);
  const auto dir =
      std::filesystem::temp_directory_path() / ("bench_bitmap_load." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "large.bmp").string();
  WriteBitmap(path, w, h);
  const double file_mib = std::filesystem::file_size(path) / 1048576.0;
  std::printf("picture %d x %d, 8 bits per pixel, file %.1f MiB\n", w, h, file_mib);

  volatile double sink = 0;
  std::int32_t height_read = 0;
  auto load = [&] {
    gq::FileSource source(path);
    gq::Bitmap bmp = gq::ReadBitmap(source);
    height_read = bmp.Height();
    sink = sink + bmp.ScanLine(0)[0];
  };
  for (bool cold : {false, true}) {
    PlainRead(path);  // warm the cache for the warm runs
    const int runs = cold ? 5 : 9;
    const Times plain = Measure(runs, cold, path, [&] { sink = sink + PlainRead(path); });
    const Times bitmap = Measure(runs, cold, path, load);
    std::printf(
        "%s: plain reads %.3f s (median %.3f), ReadBitmap %.3f s (median %.3f), "
        "ratio %.2f (median %.2f)\n",
        cold ? "from disk " : "from cache", plain.best, plain.median, bitmap.best, bitmap.median,
        bitmap.best / plain.best, bitmap.median / plain.median);
  }
  // What a fresh picture of this size costs before any byte is read into it:
  // the floor under the load, whatever the reader does.
  const Times alloc = Measure(9, false, path, [&] {
    gq::Bitmap bmp = gq::Bitmap::Indexed(w, h, gq::Bitmap::GrayPalette());
    sink = sink + bmp.ScanLine(h - 1)[w - 1];
  });
  std::printf("allocating the picture alone: %.3f s (median %.3f)\n", alloc.best, alloc.median);
  if (height_read != h) std::printf("warning: read %d rows of %d\n", height_read, h);

  const long before = StatusKiB("VmRSS:");
  ResetPeak();
  load();
  const long growth = PeakKiB() - before;
  const double picture_kib = double(w) * h / 1024;
  std::printf("memory: peak growth %.1f MiB for a picture of %.1f MiB, ratio %.3f\n",
              growth / 1024.0, picture_kib / 1024, growth / picture_kib);

  std::filesystem::remove_all(dir);
  return 0;
}
