// SPDX-License-Identifier: MIT
// The files of the BMP Suite: the good ones read as their reference pictures
// show them; the questionable and the bad ones read, read partly or are
// refused with their message and reason, and none allocates more than its
// picture needs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/BitmapReader.h"
#include "platform/Exceptions.h"
#include "support/BitmapFixtures.h"
#include "support/TestSupport.h"

// The bytes held through operator new and through mappings, and their peak,
// for the allocation bound below: large pictures are mapped, not taken from
// the heap.
namespace {
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_mapped{0};  // the part of g_live that is mapped

void Hold(std::size_t n) {
  std::size_t live = g_live += n;
  std::size_t peak = g_peak;
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void* Allocate(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Hold(malloc_usable_size(p));
  return p;
}
void Release(void* p) noexcept {
  if (!p) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}

template <typename F>
F Next(const char* name) {
  static_assert(sizeof(F) == sizeof(void*));
  void* f = ::dlsym(RTLD_NEXT, name);
  if (!f) std::abort();
  return reinterpret_cast<F>(f);
}
}  // namespace

// The program's mmap and munmap calls come here first and go on to the C
// library's (or a sanitizer's).
extern "C" void* mmap(void* addr, std::size_t length, int prot, int flags, int fd,
                      off_t offset) noexcept {
  static const auto next = Next<void* (*)(void*, std::size_t, int, int, int, off_t)>("mmap");
  void* p = next(addr, length, prot, flags, fd, offset);
  if (p != MAP_FAILED) {
    g_mapped += length;
    Hold(length);
  }
  return p;
}
extern "C" int munmap(void* addr, std::size_t length) noexcept {
  static const auto next = Next<int (*)(void*, std::size_t)>("munmap");
  const int r = next(addr, length);
  if (r == 0) {
    g_mapped -= length;
    g_live -= length;
  }
  return r;
}

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace gq {
namespace {

const std::string kSuite = std::string(GQ_TEST_DATA) + "/bmpsuite/";

using test::Pnm;
using test::ReadPnm;

struct SuiteFile {
  const char* file;  // under tests/data/bmpsuite
  Bitmap::Format format = Bitmap::Format::Indexed8;
  std::int32_t width = 0, height = 0;
  const char* reference = nullptr;  // the reference picture it matches
  std::int32_t bottom_rows = 0;     // only this many rows from the bottom match (0: all)
  const char* message = nullptr;    // refused with this message
  std::optional<BitmapFault> fault = std::nullopt;  // and this reason
};

void PrintTo(const SuiteFile& f, std::ostream* os) { *os << f.file; }

SuiteFile Paletted(const char* file, std::int32_t w, std::int32_t h,
                   const char* reference = nullptr, std::int32_t bottom_rows = 0) {
  return {file, Bitmap::Format::Indexed8, w, h, reference, bottom_rows};
}
SuiteFile Colour(const char* file, std::int32_t w, std::int32_t h, const char* reference) {
  return {file, Bitmap::Format::Rgb24, w, h, reference};
}
SuiteFile Refused(const char* file, const char* message, BitmapFault fault) {
  return {file, Bitmap::Format::Indexed8, 0, 0, nullptr, 0, message, fault};
}

const SuiteFile kSuiteFiles[] = {
    Paletted("g/pal1.bmp", 127, 64, "pal1"),
    Paletted("g/pal1bg.bmp", 127, 64, "pal1bg"),
    Paletted("g/pal1wb.bmp", 127, 64, "pal1"),
    Paletted("g/pal4.bmp", 127, 64, "pal4"),
    Paletted("g/pal4gs.bmp", 127, 64, "pal4gs"),
    Paletted("g/pal4rle.bmp", 127, 64, "pal4"),
    Paletted("g/pal8-0.bmp", 127, 64, "pal8"),
    Paletted("g/pal8.bmp", 127, 64, "pal8"),
    Paletted("g/pal8gs.bmp", 127, 64, "pal8gs"),
    Paletted("g/pal8nonsquare.bmp", 127, 32, "pal8nonsquare-e"),
    Paletted("g/pal8os2.bmp", 127, 64, "pal8"),
    Paletted("g/pal8rle.bmp", 127, 64, "pal8"),
    Paletted("g/pal8topdown.bmp", 127, 64, "pal8"),
    Paletted("g/pal8v4.bmp", 127, 64, "pal8"),
    Paletted("g/pal8v5.bmp", 127, 64, "pal8"),
    Paletted("g/pal8w124.bmp", 124, 61, "pal8w124"),
    Paletted("g/pal8w125.bmp", 125, 62, "pal8w125"),
    Paletted("g/pal8w126.bmp", 126, 63, "pal8w126"),
    Colour("g/rgb16-565.bmp", 127, 64, "rgb16-565"),
    Colour("g/rgb16-565pal.bmp", 127, 64, "rgb16-565"),
    Colour("g/rgb16.bmp", 127, 64, "rgb16"),
    Colour("g/rgb16bfdef.bmp", 127, 64, "rgb16"),
    Colour("g/rgb24.bmp", 127, 64, "rgb24"),
    Colour("g/rgb24pal.bmp", 127, 64, "rgb24"),
    Colour("g/rgb32.bmp", 127, 64, "rgb24"),
    Colour("g/rgb32bf.bmp", 127, 64, "rgb24"),
    Colour("g/rgb32bfdef.bmp", 127, 64, "rgb24"),

    Refused("q/pal1huffmsb.bmp", "Bitmap ist ungültig", BitmapFault::Compression),  // Huffman 1D
    Paletted("q/pal1p1.bmp", 127, 64, "pal1p1"),
    Paletted("q/pal2.bmp", 127, 64, "pal2"),
    Paletted("q/pal2color.bmp", 127, 64, "pal2color"),
    Paletted("q/pal4rlecut.bmp", 127, 64, "pal4rlecut-0"),
    Paletted("q/pal4rletrns.bmp", 127, 64, "pal4rletrns-0"),
    Paletted("q/pal8offs.bmp", 127, 64, "pal8"),
    Paletted("q/pal8os2-hs.bmp", 127, 64, "pal8"),
    Paletted("q/pal8os2-sz.bmp", 127, 64, "pal8"),
    Paletted("q/pal8os2sp.bmp", 127, 64, "pal8"),
    Paletted("q/pal8os2v2-16.bmp", 127, 64, "pal8"),
    Paletted("q/pal8os2v2-40sz.bmp", 127, 64, "pal8"),
    Paletted("q/pal8os2v2-sz.bmp", 127, 64, "pal8"),
    Paletted("q/pal8os2v2.bmp", 127, 64, "pal8"),
    Refused("q/pal8oversizepal.bmp", "Bitmap ist ungültig", BitmapFault::ColourCount),
    Paletted("q/pal8rlecut.bmp", 127, 64, "pal8rlecut-0"),
    Paletted("q/pal8rletrns.bmp", 127, 64, "pal8rletrns-0"),
    Colour("q/rgb16-231.bmp", 127, 64, "rgb16-231"),
    Colour("q/rgb16-3103.bmp", 127, 64, "rgb16-3103"),
    Colour("q/rgb16faketrns.bmp", 127, 64, "rgb16faketrns"),
    Refused("q/rgb24jpeg.bmp", "Bitmap ist ungültig", BitmapFault::Depth),  // 0 bits per pixel
    Colour("q/rgb24largepal.bmp", 127, 64, "rgb24"),
    Colour("q/rgb24lprof.bmp", 127, 64, "rgb24"),
    Refused("q/rgb24png.bmp", "Bitmap ist ungültig", BitmapFault::Depth),  // as JPEG
    Refused("q/rgb24rle24.bmp", "Bitmap ist ungültig", BitmapFault::Compression),
    Colour("q/rgb32-111110.bmp", 127, 64, "rgb24"),
    Colour("q/rgb32-7187.bmp", 127, 64, "rgb32-7187"),
    Colour("q/rgb32-xbgr.bmp", 127, 64, "rgb24"),
    Colour("q/rgb32fakealpha.bmp", 127, 64, "rgb24"),
    Colour("q/rgb32h52.bmp", 127, 64, "rgb24"),
    Colour("q/rgba16-1924.bmp", 127, 64, "rgba16-1924"),
    Colour("q/rgba16-4444.bmp", 127, 64, "rgba16-4444"),
    Colour("q/rgba16-5551.bmp", 127, 64, "rgba16-5551"),
    Colour("q/rgba32-1.bmp", 127, 64, "rgba32"),
    Colour("q/rgba32-1010102.bmp", 127, 64, "rgba32-1010102"),
    Colour("q/rgba32-2.bmp", 127, 64, "rgba32"),
    Colour("q/rgba32-61754.bmp", 127, 64, "rgba32-61754"),
    Colour("q/rgba32-81284.bmp", 127, 64, "rgba32-81284"),
    Colour("q/rgba32abf.bmp", 127, 64, "rgba32"),
    Colour("q/rgba32h56.bmp", 127, 64, "rgba32"),
    Refused("q/rgba64.bmp", "Bitmap ist ungültig", BitmapFault::Depth),

    Refused("b/badbitcount.bmp", "Bitmap ist ungültig", BitmapFault::Depth),
    Paletted("b/badbitssize.bmp", 127, 64, "pal1"),  // the image size field is not needed
    Paletted("b/baddens1.bmp", 127, 64, "pal1"),
    Paletted("b/baddens2.bmp", 127, 64, "pal1"),
    Paletted("b/badfilesize.bmp", 127, 64, "pal1"),
    Refused("b/badheadersize.bmp", "Bitmap ist ungültig", BitmapFault::HeaderSize),
    Refused("b/badpalettesize.bmp", "Bitmap ist ungültig", BitmapFault::ColourCount),
    Refused("b/badplanes.bmp", "Bitmap ist ungültig", BitmapFault::Planes),
    Paletted("b/badrle.bmp", 127, 64),  // runs past the rows, clipped
    Paletted("b/badrle4.bmp", 127, 64),
    Paletted("b/badrle4bis.bmp", 127, 64),
    Paletted("b/badrle4ter.bmp", 127, 64),
    Paletted("b/badrlebis.bmp", 127, 64, "pal8rletrns-0", 21),
    Paletted("b/badrleter.bmp", 127, 64, "pal8rletrns-0", 21),
    Refused("b/badwidth.bmp", "Bitmap ist ungültig", BitmapFault::Dimensions),
    Paletted("b/pal8badindex.bmp", 127, 64),
    Refused("b/reallybig.bmp", "Bitmap ist ungültig", BitmapFault::PixelCap),
    Colour("b/rgb16-880.bmp", 127, 64, "rgb16-880"),
    Refused("b/rletopdown.bmp", "Bitmap ist ungültig", BitmapFault::RleTopDown),
    Paletted("b/shortfile.bmp", 127, 64, "pal1", 13),  // the rows the file holds
};

class BitmapSuite : public ::testing::TestWithParam<SuiteFile> {};

// Each row of the bitmap against the reference: colours and gray values within
// the tolerance, pixels the reference shows fully transparent left out.
void ExpectMatches(const Bitmap& bmp, const SuiteFile& f) {
  const Pnm ref = ReadPnm(kSuite + "reference-ppm/" + f.reference + ".ppm");
  const std::string alpha_path = kSuite + "reference-ppm/" + f.reference + ".alpha.pgm";
  const Pnm alpha = std::filesystem::exists(alpha_path) ? ReadPnm(alpha_path) : Pnm{};
  ASSERT_EQ(ref.width, bmp.Width());
  ASSERT_EQ(ref.height, bmp.Height());
  // Paletted pictures match exactly; deeper channels may round differently.
  const int tolerance = bmp.PixelFormat() == Bitmap::Format::Indexed8 ? 0 : 3;
  const std::int32_t w = bmp.Width(), h = bmp.Height();
  std::vector<std::uint8_t> rgb(3 * w), gray(w);
  int worst_rgb = 0, worst_gray = 0;
  for (std::int32_t y = f.bottom_rows ? h - f.bottom_rows : 0; y < h; ++y) {
    bmp.RgbRow(y, rgb.data());
    bmp.GrayRow(y, gray.data());
    for (std::int32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      if (!alpha.data.empty() && alpha.data[i] == 0) continue;
      const auto* c = reinterpret_cast<const std::uint8_t*>(ref.data.data() + 3 * i);
      for (int k = 0; k < 3; ++k) worst_rgb = std::max(worst_rgb, std::abs(rgb[3 * x + k] - c[k]));
      worst_gray = std::max(worst_gray, std::abs(gray[x] - GrayOf(c[0], c[1], c[2])));
    }
  }
  EXPECT_LE(worst_rgb, tolerance);
  EXPECT_LE(worst_gray, tolerance);
}

// A read with what it raised and the most memory it held beyond what was
// held before.
struct MeasuredRead {
  Bitmap bmp;
  std::string error;
  std::optional<BitmapFault> fault;
  std::size_t peak = 0;
};

MeasuredRead ReadMeasured(ByteSource& source) {
  MeasuredRead m;
  const std::size_t before = g_live;
  g_peak = before;
  try {
    m.bmp = ReadBitmap(source);
  } catch (const EInvalidBitmap& e) {
    m.error = e.Message(), m.fault = e.Fault();
  } catch (const EBitmapCut& e) {
    m.error = e.Message(), m.fault = e.Fault();
  } catch (const Exception& e) {
    m.error = e.Message();
  }
  m.peak = g_peak - before;
  return m;
}

// Nothing beyond the picture, its stored rows and a buffer is allocated,
// whatever the headers claim; the picture's own memory is among what was
// counted, from the heap or mapped.
void ExpectWithinTheBound(const MeasuredRead& m) {
  const std::size_t pixels = std::size_t(m.bmp.Width()) * m.bmp.Height();
  EXPECT_LE(m.peak, 8 * pixels + 128 * 1024);
  EXPECT_GE(m.peak, m.bmp.Stride() * m.bmp.Height());
}

TEST_P(BitmapSuite, ReadsPartlyOrIsRefused) {
  const SuiteFile& f = GetParam();
  FileSource source(kSuite + f.file);
  const MeasuredRead m = ReadMeasured(source);
  ExpectWithinTheBound(m);

  if (f.message) {
    EXPECT_EQ(m.error, f.message);
    EXPECT_EQ(m.fault, f.fault);
    return;
  }
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.bmp.Width(), f.width);
  EXPECT_EQ(m.bmp.Height(), f.height);
  EXPECT_EQ(m.bmp.PixelFormat(), f.format);
  if (f.reference) ExpectMatches(m.bmp, f);
}

// Pictures of 8 MiB and more are mapped; the bound counts the mapping.
TEST(BitmapSuite, MappedPictureIsWithinTheBound) {
  test::DibFields s;
  s.width = 4096;
  s.height = 2049;  // 8 MiB and one row of 8-bit pixels
  s.palette = test::GrayRamp();
  s.pixels.resize(std::size_t(s.width) * s.height);
  for (std::size_t i = 0; i < s.pixels.size(); ++i)
    s.pixels[i] = static_cast<std::uint8_t>(i % 251);
  const test::Bytes file = test::BmpFile(s);
  MemorySource source(file);
  const std::size_t mapped_before = g_mapped;
  const MeasuredRead m = ReadMeasured(source);
  ASSERT_EQ(m.error, "");
  ASSERT_EQ(m.bmp.Stride() * m.bmp.Height(), (std::size_t{8} << 20) + 4096);
  EXPECT_GE(g_mapped - mapped_before, m.bmp.Stride() * m.bmp.Height());
  ExpectWithinTheBound(m);
  // The top row is the last one stored.
  const std::uint8_t* top = m.bmp.ScanLine(0);
  const std::size_t last = std::size_t(s.width) * (s.height - 1);
  EXPECT_EQ(top[0], last % 251);
  EXPECT_EQ(top[4095], (last + 4095) % 251);
  EXPECT_EQ(m.bmp.ScanLine(s.height - 1)[1], 1);
}

INSTANTIATE_TEST_SUITE_P(Files, BitmapSuite, ::testing::ValuesIn(kSuiteFiles),
                         [](const ::testing::TestParamInfo<SuiteFile>& info) {
                           std::string name = info.param.file;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

TEST(BitmapSuite, EveryFileHasItsOutcome) {
  std::set<std::string> listed;
  for (const auto& f : kSuiteFiles) listed.insert(f.file);
  for (const char* dir : {"g", "q", "b"}) {
    for (const auto& entry : std::filesystem::directory_iterator(kSuite + dir)) {
      const std::string name = std::string(dir) + "/" + entry.path().filename().string();
      EXPECT_TRUE(listed.count(name)) << name;
    }
  }
}

}  // namespace
}  // namespace gq
