// SPDX-License-Identifier: MIT
// What files that claim far more than they hold cost the tool: each is made
// here, then "glyphquilt-cli --width 200 FILE -o OUT.htm" (or the scale the
// case names) runs on it as a process of its own, and its peak resident
// memory, its time and how it ended are reported; a run still going after
// a minute is killed. Then an 18-megapixel photo-like JPEG with --width 200,
// in gray and with --colour, against "djpeg -scale 1/8" of the same file
// (in gray and in colour), the least a run that scales it to 200 pixels has
// to decode; without djpeg, libjpeg's same decoding in this process.
//
//   bench_costly_inputs [CLI]   (default: the glyphquilt-cli of this build;
//                                another one, such as an older build, gives
//                                its figures to compare)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "CameraJpeg.h"
#include "PhotoBench.h"
#include "support/CostlyPictures.h"

namespace {

namespace fs = std::filesystem;

struct Cost {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;      // the exit status, or 128 + the signal
  std::string message;  // the first line it wrote on standard error
};

// Runs a program without a shell, its standard error to a file; kills it
// after the given seconds.
Cost Spawn(const std::vector<std::string>& args, const fs::path& errors, double limit = 60) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen(errors.c_str(), "w", stderr);
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limit) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    usleep(2000);
  }
  Cost cost;
  cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.peak_kib = usage.ru_maxrss;
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(errors);
  std::getline(in, cost.message);
  return cost;
}

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Report(const char* what, std::uintmax_t bytes, const Cost& c) {
  std::printf("%-44s %9.1f KB  %8.1f MiB  %7.2f s  exit %d  %s\n", what, bytes / 1024.0,
              c.peak_kib / 1024.0, c.seconds, c.status, c.message.c_str());
  std::fflush(stdout);
}

// Seconds libjpeg takes to decode the file at an eighth, in gray or in
// colour, as "djpeg -scale 1/8" does.
double EighthDecodeSeconds(const std::vector<std::uint8_t>& bytes, bool colour) {
  const auto start = std::chrono::steady_clock::now();
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 8;
  cinfo.out_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_start_decompress(&cinfo);
  std::vector<JSAMPLE> row(std::size_t{cinfo.output_width} * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : GQ_CLI;
  const fs::path dir =
      fs::temp_directory_path() / ("bench_costly_inputs." + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "out.htm", errors = dir / "errors.txt";

  struct Case {
    const char* what;
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
    std::vector<std::string> scale = {"--width", "200"};
  };
  const std::vector<std::string> height1 = {"--height", "1"}, height200 = {"--height", "200"};
  const Case cases[] = {
      {"animated WebP, 16384^2 canvas", "canvas.webp",
       [] {
         return gq::test::WebpCanvas(Read(fs::path(GQ_DATA) / "pictures/webp/animated.webp"), 16384,
                                     16384);
       }},
      {"TIFF 16384^2, 1000 samples, strips share a blob", "samples.tif",
       [] { return gq::test::TiffSharingOneStrip(16384, 16384, 1000); }},
      {"progressive JPEG 16000^2, last scan 985 more", "scans.jpg",
       [] {
         return gq::test::JpegWithRepeatedLastScan(gq::test::ProgressiveJpeg(64, 64), 16000, 16000,
                                                   985);
       }},
      {"PNG 1 x 2^28", "tall.png", [] { return gq::test::BlackPng(1, 1u << 28); }},
      {"GIF 16384^2 screen, 1-pixel frame, 256 entries", "screen.gif",
       [] { return gq::test::GifOnLargeScreen(16384, 16384, 1); }},
      {"TIFF 16384^2 in 16^2 tiles (a million)", "tiles.tif",
       [] { return gq::test::TiledTiff(16384, 16384, 16); }},
      {"PNG 1 x 100,000, --height 1", "tall100k.png", [] { return gq::test::BlackPng(1, 100000); },
       height1},
      {"PNG 1 x 300,000, --height 1", "tall300k.png", [] { return gq::test::BlackPng(1, 300000); },
       height1},
      {"PNG 1 x 2^28, --height 200", "tall200.png", [] { return gq::test::BlackPng(1, 1u << 28); },
       height200},
      {"BMP RLE8 1 x 2^20, --height 200", "tall.bmp",
       [] { return gq::test::RleBitmap(1, 1 << 20); }, height200},
      {"WebP 16383^2, one transparent pixel", "alpha.webp",
       [] { return gq::test::WebpWithOneTransparentPixel(16383); }},
      {"TIFF gray 16384^2, 256^2 tiles, orientation 4", "flipped.tif",
       [] { return gq::test::TiledTiff(16384, 16384, 256, 4); }},
      {"PNG 2^28 x 1 RGB, interlaced", "wide.png",
       [] { return gq::test::BlackPngOf(1u << 28, 1, true, true); }},
      {"ICO 2^28 x 1 (2 rows stored), 32 bits", "wide.ico",
       [] { return gq::test::CutIcon(1 << 28, 1, 4062); }},
      {"BMP RLE8 2^28 x 1", "wide.bmp", [] { return gq::test::RleBitmap(1 << 28, 1); }},
      {"TIFF gray 16384^2 in one-row strips", "strips.tif",
       [] { return gq::test::TiffSharingOneStrip(16384, 16384, 1); }},
      {"progressive arithmetic JPEG 16384^2, --colour",
       "arith.jpg",
       [] { return gq::test::ArithmeticJpegClaiming(1024, 1024, 16384); },
       {"--width", "200", "--colour"}},
  };
  const char* only = std::getenv("GQ_BENCH_ONLY");  // runs the cases whose file has this name
  std::printf("%s FILE -o out.htm, --width 200 unless named\n", cli.c_str());
  std::printf("%-44s %12s  %12s  %9s\n", "file", "size", "peak", "time");
  for (const Case& c : cases) {
    if (only && std::string(only) != c.name) continue;
    const fs::path file = dir / c.name;
    Write(file, c.make());
    std::vector<std::string> args = {cli};
    args.insert(args.end(), c.scale.begin(), c.scale.end());
    args.insert(args.end(), {file.string(), "-o", out.string()});
    Report(c.what, fs::file_size(file), Spawn(args, errors));
    fs::remove(file);
  }
  if (only) {
    fs::remove_all(dir);
    return 0;
  }

  // An 18-megapixel photograph scaled to 200 pixels, against djpeg's
  // decoding at an eighth; the best of five runs each.
  const std::int32_t w = 5184, h = 3456;
  const fs::path photo = dir / "photo.jpg";
  gq::bench::WriteCameraJpeg(photo, gq::bench::PhotoLike(w, h, true), w, h);
  auto best = [&](const std::vector<std::string>& args) {
    Cost best;
    for (int i = 0; i < 5; ++i) {
      const Cost c = Spawn(args, errors);
      if (i == 0 || c.seconds < best.seconds) best = c;
    }
    return best;
  };
  // The run itself: the same request on a photo already 200 pixels wide,
  // whose decoding costs next to nothing.
  const fs::path small = dir / "small.jpg";
  gq::bench::WriteCameraJpeg(small, gq::bench::PhotoLike(200, 133, true), 200, 133);
  const std::vector<std::uint8_t> bytes = Read(photo);
  for (bool colour : {false, true}) {
    std::vector<std::string> flags = {"-q", "--width", "200"};
    if (colour) flags.push_back("--colour");
    auto with = [&](const fs::path& file) {
      std::vector<std::string> args = {cli};
      args.insert(args.end(), flags.begin(), flags.end());
      args.insert(args.end(), {file.string(), "-o", out.string()});
      return args;
    };
    const char* in = colour ? " --colour" : "";
    const Cost ours = best(with(photo));
    Report(("JPEG 5184 x 3456, --width 200" + std::string(in)).c_str(), fs::file_size(photo), ours);
    const Cost run = best(with(small));
    Report(("JPEG 200 x 133, the run alone" + std::string(in)).c_str(), fs::file_size(small), run);
    std::vector<std::string> djpeg = {"djpeg", "-scale", "1/8", "-outfile", "/dev/null"};
    if (!colour) djpeg.push_back("-grayscale");
    djpeg.push_back(photo.string());
    Cost theirs = best(djpeg);
    const char* baseline = colour ? "djpeg -scale 1/8" : "djpeg -grayscale -scale 1/8";
    if (theirs.status != 0) {
      // Without djpeg (libjpeg-turbo-progs), the same decoding in this
      // process: libjpeg at an eighth, the rows read and dropped.
      baseline = colour ? "libjpeg at 1/8 (no djpeg)" : "libjpeg gray at 1/8 (no djpeg)";
      for (int i = 0; i < 5; ++i) {
        const double s = EighthDecodeSeconds(bytes, colour);
        if (i == 0 || s < theirs.seconds) theirs.seconds = s;
      }
      theirs.status = 0;
      theirs.peak_kib = 0;
    }
    Report(baseline, fs::file_size(photo), theirs);
    std::printf("ours %.3f s, the run alone %.3f s: (ours - run) / baseline = %.2f (aim 1.2)\n",
                ours.seconds, run.seconds, (ours.seconds - run.seconds) / theirs.seconds);
  }
  fs::remove_all(dir);
  return 0;
}
