// SPDX-License-Identifier: MIT
// WebP files: each is refused with a "WebP-Fehler" or gives a picture within
// the cap whose every row can be read.
#include "PictureChecks.h"
#include "pictures/WebpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gq::fuzz::ReadOrRefuse(data, size, "WebP-Fehler: ", gq::ReadWebp);
  return 0;
}
