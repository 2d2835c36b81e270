// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace gq::bench {

// A baseline JPEG as a camera writes it: YCbCr, chroma halved both ways,
// from rows of RGB.
inline void WriteCameraJpeg(const std::string& path, const std::vector<std::uint8_t>& rgb,
                            std::int32_t w, std::int32_t h, int quality = 90) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // Without the file nothing can be measured, so the run stops.
  if (!f) std::abort();
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Defaults are chosen from in_color_space, so it must be set first; for RGB they give YCbCr with
  // chroma sampled at half both ways.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Rows are packed RGB, so row 5 of a 200-wide picture starts at byte 3000; libjpeg only reads
    // through the non-const row.
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[std::size_t(cinfo.next_scanline) * w * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

}  // namespace gq::bench
