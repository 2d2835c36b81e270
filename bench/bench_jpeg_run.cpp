// SPDX-License-Identifier: MIT
// Times a run on a photo-like JPEG picture that writes no cell (base extra
// -100), so that what is left is taking the picture: loading it, the cell
// count the tool warns with and the run's own pass over the rows. Against
// it, "djpeg -grayscale" decodes the same file to /dev/null (the least any
// run without colours has to do), and "djpeg" the same in colour for a
// colour run. The ratio is ours over djpeg's: below 1 is faster. Both the
// steps of the tool in this process and the tool itself as a process are
// timed; the file is read from the page cache. Without djpeg, libjpeg's
// decode in this process stands for it.
//
//   bench_jpeg_run [width height]   (default 5184 3456, 18 megapixels;
//                                    djpeg: Debian's libjpeg-turbo-progs)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "CameraJpeg.h"
#include "PhotoBench.h"
#include "app/MosaicRequest.h"
#include "engine/GenerateMosaic.h"

namespace {

using gq::bench::Measure;
using gq::bench::PhotoLike;
using gq::bench::Run;
using gq::bench::Times;

// What the tool does for "glyphquilt-cli [--colour] --base-extra -100
// PICTURE -o OUT": the same request (load, warnings and size, the cell count
// of its warning, the run, the document written whole).
void ToolSteps(const std::string& picture_file, const std::string& out, bool colour) {
  gq::MosaicRequest request;
  request.PictureFile = picture_file;
  request.Run.Texts.BaseExtra = "-100";
  request.Run.Colour = colour;
  request.Document.Path = out;
  request.WarnOfLargeDocument = true;
  gq::PictureSource picture;
  gq::TextFeeds feeds;
  gq::RandomGenerator random;
  gq::RunRequest(request, {picture, feeds, random});
}

// Decodes the file with libjpeg in this process, in gray or in colour,
// each row to the same buffer: what djpeg does, without its process.
void LibjpegDecode(const std::string& path, bool gray) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  if (gray) cinfo.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&cinfo);
  std::vector<unsigned char> row(static_cast<std::size_t>(cinfo.output_width) *
                                 static_cast<std::size_t>(cinfo.output_components));
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
}

void Report(const char* what, const Times& ours, const char* baseline, const Times& theirs) {
  std::printf("%-22s %.3f s (median %.3f)  %s %.3f s (median %.3f)  ratio %.2f (median %.2f)\n",
              what, ours.best, ours.median, baseline, theirs.best, theirs.median,
              ours.best / theirs.best, ours.median / theirs.median);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t w = argc > 2 ? std::atoi(argv[1]) : 5184;
  const std::int32_t h = argc > 2 ? std::atoi(argv[2]) : 3456;
  const auto dir =
      std::filesystem::temp_directory_path() / ("bench_jpeg_run." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string jpeg = (dir / "photo.jpg").string();
  const std::string out = (dir / "out.htm").string();
  gq::bench::WriteCameraJpeg(jpeg, PhotoLike(w, h, true), w, h, 90);
  std::printf("picture %d x %d (%.1f megapixels), JPEG quality 90, 4:2:0: %.1f MiB\n", w, h,
              w * double(h) / 1e6, std::filesystem::file_size(jpeg) / 1048576.0);

  const int runs = 5;
  const Times steps = Measure(runs, [&] { ToolSteps(jpeg, out, false); });
  const Times colour_steps = Measure(runs, [&] { ToolSteps(jpeg, out, true); });
  const std::string cli =
      std::string(GQ_CLI) + " -q --base-extra -100 '" + jpeg + "' -o '" + out + "' >/dev/null 2>&1";
  const std::string colour_cli = std::string(GQ_CLI) + " -q --colour --base-extra -100 '" + jpeg +
                                 "' -o '" + out + "' >/dev/null 2>&1";
  if (!Run(cli) || !Run(colour_cli)) {
    std::printf("%s failed\n", GQ_CLI);
    return 1;
  }
  const Times tool = Measure(runs, [&] { Run(cli); });
  const Times colour_tool = Measure(runs, [&] { Run(colour_cli); });

  // libjpeg's own decode in this process, for a machine without djpeg.
  const Times gray_decode = Measure(runs, [&] { LibjpegDecode(jpeg, true); });
  const Times rgb_decode = Measure(runs, [&] { LibjpegDecode(jpeg, false); });
  Report("no cell, the steps", steps, "libjpeg gray", gray_decode);
  Report("no cell, the tool", tool, "libjpeg gray", gray_decode);
  Report("colours, the steps", colour_steps, "libjpeg rgb ", rgb_decode);
  Report("colours, the tool", colour_tool, "libjpeg rgb ", rgb_decode);

  const std::string gray_djpeg = "djpeg -grayscale -outfile /dev/null '" + jpeg + "' 2>/dev/null";
  const std::string rgb_djpeg = "djpeg -outfile /dev/null '" + jpeg + "' 2>/dev/null";
  if (!Run(gray_djpeg)) {
    std::printf(
        "the steps %.3f s (median %.3f), the tool %.3f s (median %.3f), with colours "
        "%.3f s and %.3f s; djpeg is missing (libjpeg-turbo-progs): no baseline\n",
        steps.best, steps.median, tool.best, tool.median, colour_steps.best, colour_tool.best);
    std::filesystem::remove_all(dir);
    return 0;
  }
  const Times gray = Measure(runs, [&] { Run(gray_djpeg); });
  const Times rgb = Measure(runs, [&] { Run(rgb_djpeg); });
  Report("no cell, the steps", steps, "djpeg -grayscale", gray);
  Report("no cell, the tool", tool, "djpeg -grayscale", gray);
  Report("colours, the steps", colour_steps, "djpeg           ", rgb);
  Report("colours, the tool", colour_tool, "djpeg           ", rgb);
  std::filesystem::remove_all(dir);
  return 0;
}
