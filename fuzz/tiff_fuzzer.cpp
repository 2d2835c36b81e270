// SPDX-License-Identifier: MIT
// TIFF files: each is refused with a "TIFF-Fehler" or gives a picture within
// the cap whose every row can be read.
#include "PictureChecks.h"
#include "pictures/TiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gq::fuzz::ReadOrRefuse(data, size, "TIFF-Fehler: ", gq::ReadTiff);
  return 0;
}
