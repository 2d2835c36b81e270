// SPDX-License-Identifier: MIT
// GIF files: each is refused with a "GIF-Fehler" or gives a picture within
// the cap whose every row can be read.
#include "PictureChecks.h"
#include "pictures/GifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gq::fuzz::ReadOrRefuse(data, size, "GIF-Fehler: ", gq::ReadGif);
  return 0;
}
