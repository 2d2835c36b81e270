// SPDX-License-Identifier: MIT
// Eight photographs made into mosaics by one call of the tool that takes
// them all (--jobs 8: each in a process of its own, side by side) against
// eight calls, one after the other. The ratio is the batch's time over the
// calls': the aim is at most 0.5 on a machine of eight cores. Every
// document of the batch is checked to be byte for byte its single call's.
//
//   bench_batch [FORMAT [WIDTH]]   (default png 300: a PNG document of 300
//                                   cells across, the photo decoded at a
//                                   reduced scale)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PhotoBench.h"

namespace {

using gq::bench::Measure;
using gq::bench::Run;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string format = argc > 1 ? argv[1] : "png";
  const std::string width = argc > 2 ? argv[2] : "300";
  std::vector<std::filesystem::path> photos;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(GQ_PHOTO_DIR, ec)) {
    if (e.path().extension() == ".jpg") photos.push_back(e.path());
  }
  std::sort(photos.begin(), photos.end());
  if (photos.size() < 8) {
    std::fprintf(stderr, "bench_batch: fewer than 8 photos in %s\n", GQ_PHOTO_DIR);
    return 77;
  }
  photos.resize(8);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench_batch." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "single");
  std::filesystem::create_directories(dir / "batch");
  const std::string tool = Quoted(GQ_CLI) + " -q --font 'DejaVu Sans' --width " + width + " ";
  const std::string extension = format == "html" ? "htm" : format;

  std::string all;
  for (const auto& photo : photos) all += Quoted(photo.string()) + " ";
  bool ok = true;
  const auto one_after_another = [&] {
    for (const auto& photo : photos) {
      ok &= Run(tool + Quoted(photo.string()) + " -o " +
                Quoted((dir / "single" / (photo.stem().string() + "." + extension)).string()));
    }
  };
  const auto batch = [&] {
    ok &= Run(tool + "--jobs 8 --format " + format + " -o " +
              Quoted((dir / "batch").string() + "/") + " " + all);
  };
  // Once each before timing, for the page cache and the font cache.
  one_after_another();
  batch();
  const gq::bench::Times calls = Measure(3, one_after_another);
  const gq::bench::Times together = Measure(3, batch);
  for (const auto& photo : photos) {
    const std::string name = photo.stem().string() + "." + extension;
    if (Bytes(dir / "single" / name) != Bytes(dir / "batch" / name)) {
      std::fprintf(stderr, "bench_batch: %s differs from its single call's\n", name.c_str());
      ok = false;
    }
  }
  std::filesystem::remove_all(dir, ec);
  std::printf("8 photos, %s at --width %s, %ld cores online\n", format.c_str(), width.c_str(),
              ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("  8 calls one after another: best %.3f s, median %.3f s\n", calls.best,
              calls.median);
  std::printf("  one call, --jobs 8:        best %.3f s, median %.3f s\n", together.best,
              together.median);
  std::printf("  ratio (batch / calls):     best %.3f, median %.3f (aim at most 0.5)\n",
              together.best / calls.best, together.median / calls.median);
  return ok ? 0 : 1;
}
