// SPDX-License-Identifier: MIT
// PNG files: each is refused with a "PNG-Fehler" or gives a picture within
// the cap whose every row can be read.
#include "PictureChecks.h"
#include "pictures/PngReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gq::fuzz::ReadOrRefuse(data, size, "PNG-Fehler: ", gq::ReadPng);
  return 0;
}
