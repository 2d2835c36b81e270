// SPDX-License-Identifier: MIT
// Times reading a photo-like PNG and WebP picture, drawn and encoded here,
// against the formats' own command-line decoders writing the same file as
// a PPM to /dev/null: pngtopnm (netpbm) and dwebp -ppm (webp); both run
// from the page cache. The ratio is ours over theirs: below 1 is faster.
// The decoders' start-up is part of their time; it is printed as the time
// each takes on a 1 x 1 picture.
//
//   bench_picture_load [megapixels]   (default 24; tools/install-deps.sh bench)
#include <png.h>
#include <unistd.h>
#include <webp/encode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PhotoBench.h"
#include "pictures/PngReader.h"
#include "pictures/WebpReader.h"

namespace {

using gq::bench::Measure;
using gq::bench::PhotoLike;
using gq::bench::Run;
using gq::bench::Times;

// Writes rgb as an 8-bit RGB PNG without interlacing, reading it as packed 3-byte pixels with no
// row padding. Once the jump point is set, a libpng error aborts the whole benchmark, so no
// half-written file is ever timed.
void WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb, std::int32_t w,
              std::int32_t h) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < h; ++y) {
    // Row y starts at byte y * w * 3, computed in size_t so that large pictures stay out of int
    // range; at the default size, y = 3999 starts at byte 71,982,000.
    png_write_row(png, const_cast<png_bytep>(&rgb[std::size_t(y) * w * 3]));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

void WriteWebp(const std::string& path, const std::vector<std::uint8_t>& rgb, std::int32_t w,
               std::int32_t h) {
  std::uint8_t* out = nullptr;
  // The encoding is lossy at quality 80, with a stride of w * 3. libwebp allocates the buffer that
  // out points to, and WebPFree releases it once the bytes are written.
  const std::size_t size = WebPEncodeRGB(rgb.data(), w, h, w * 3, 80, &out);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(out, 1, size, f);
  std::fclose(f);
  WebPFree(out);
}

// The first run of the tool checks that it exists and also warms the page cache. Then each of
// three measurements takes five runs: our reader, the tool on the full picture, and the tool on
// the 1 x 1 picture, whose time stands for the tool's start-up.
void Compare(const char* what, const std::string& file, const std::string& tiny,
             const std::string& tool, const std::function<gq::Bitmap(gq::ByteSource&)>& read) {
  // The file name is placed in single quotes for the shell; the temporary paths built in main
  // contain none.
  const std::string command = tool + " '" + file + "' >/dev/null 2>&1";
  if (!Run(command)) {
    std::printf("%s: '%s' failed or is missing (tools/install-deps.sh bench); no baseline\n", what,
                tool.c_str());
    return;
  }
  const int runs = 5;
  // Reading a byte of the last row into a volatile keeps the compiler from dropping the decode as
  // unused.
  volatile int sink = 0;
  const Times ours = Measure(runs, [&] {
    gq::FileSource source(file);
    const gq::Bitmap bmp = read(source);
    sink = sink + bmp.ScanLine(bmp.Height() - 1)[0];
  });
  const Times theirs = Measure(runs, [&] { Run(command); });
  const Times startup = Measure(runs, [&] { Run(tool + " '" + tiny + "' >/dev/null 2>&1"); });
  std::printf(
      "%s: ours %.3f s (median %.3f), %s %.3f s (median %.3f; %.3f s of it on a 1 x 1 "
      "picture), ratio %.2f (median %.2f)\n",
      what, ours.best, ours.median, tool.c_str(), theirs.best, theirs.median, startup.best,
      ours.best / theirs.best, ours.median / theirs.median);
}

}  // namespace

int main(int argc, char** argv) {
  const double megapixels = argc > 1 ? std::atof(argv[1]) : 24;
  const std::int32_t w = 6000;
  // The width is fixed, so the height follows from the megapixels and is truncated: 24 gives 4000
  // rows, and 10 gives 1666.
  const auto h = static_cast<std::int32_t>(megapixels * 1e6 / w);
  // Naming the folder after the process id keeps simultaneous runs apart; the folder is removed at
  // the end.
  const auto dir =
      std::filesystem::temp_directory_path() / ("bench_picture_load." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string png = (dir / "photo.png").string(), webp = (dir / "photo.webp").string();
  const std::string tiny_png = (dir / "tiny.png").string();
  const std::string tiny_webp = (dir / "tiny.webp").string();
  {
    const std::vector<std::uint8_t> rgb = PhotoLike(w, h);
    WritePng(png, rgb, w, h);
    WriteWebp(webp, rgb, w, h);
    const std::vector<std::uint8_t> one = PhotoLike(1, 1);
    WritePng(tiny_png, one, 1, 1);
    WriteWebp(tiny_webp, one, 1, 1);
  }
  std::printf("picture %d x %d, RGB: PNG %.1f MiB, WebP (lossy, quality 80) %.1f MiB\n", w, h,
              std::filesystem::file_size(png) / 1048576.0,
              std::filesystem::file_size(webp) / 1048576.0);
  // The label "PNG " has a trailing space so that its lines align with those labelled "WebP".
  Compare("PNG ", png, tiny_png, "pngtopnm", [](gq::ByteSource& s) { return gq::ReadPng(s); });
  Compare("WebP", webp, tiny_webp, "dwebp -ppm -o /dev/null",
          [](gq::ByteSource& s) { return gq::ReadWebp(s); });
  std::filesystem::remove_all(dir);
  return 0;
}
