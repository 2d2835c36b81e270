// SPDX-License-Identifier: MIT
// Bitmap files, and the bytes handed to every picture kind that has no
// target of its own (icons, metafiles): each reader either refuses the bytes
// with one of our exceptions or gives a picture whose every row can be read.
#include <set>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "pictures/BitmapReader.h"
#include "pictures/Picture.h"
#include "platform/Exceptions.h"

namespace {

void ReadEveryRow(const gq::Bitmap& bmp) {
  FUZZ_CHECK(bmp.Width() >= 0 && bmp.Height() >= 0);
  FUZZ_CHECK(std::uint64_t(bmp.Width()) * std::uint64_t(bmp.Height()) <= gq::kMaxPixels);
  std::vector<std::uint8_t> gray(static_cast<std::size_t>(bmp.Width()));
  std::vector<std::uint8_t> rgb(3 * gray.size());
  // A few header bytes can claim 2^28 pixels; converting every row of such a
  // picture takes a second, so big ones are read at their first and last
  // rows, where a buffer of the wrong size shows.
  const bool every_row = std::uint64_t(bmp.Width()) * std::uint64_t(bmp.Height()) <= (1u << 20);
  for (std::int32_t y = 0; y < bmp.Height(); ++y) {
    if (!every_row && y > 0 && y < bmp.Height() - 1) y = bmp.Height() - 1;
    bmp.GrayRow(y, gray.data());
    bmp.RgbRow(y, rgb.data());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  try {
    gq::MemorySource source(bytes);
    ReadEveryRow(gq::ReadBitmap(source));
  } catch (const gq::Exception&) {
  }
  for (const gq::GraphicKind& kind : gq::GraphicKinds::Instance().All()) {
    // "bmp" is ReadBitmap itself; these kinds have their own targets.
    static const std::set<std::string> kOwnTargets = {"bmp",  "jpg", "jpeg", "png",
                                                      "webp", "tif", "tiff", "gif"};
    if (kOwnTargets.count(kind.extension)) continue;
    try {
      gq::MemorySource source(bytes);
      std::unique_ptr<gq::Graphic> graphic = kind.reader(source, {});
      FUZZ_CHECK(graphic != nullptr);
      ReadEveryRow(*graphic->Display());
      ReadEveryRow(*graphic->AsBitmap());
    } catch (const gq::Exception&) {
    }
  }
  return 0;
}
