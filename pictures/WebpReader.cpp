// SPDX-License-Identifier: MIT
#include "pictures/WebpReader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "pictures/Reduced.h"
#include "pictures/Samples.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

[[noreturn]] void Fail(const std::string& reason) {
  throw EInvalidGraphic(Format(msg::kWebpError, {reason}));
}

// libwebp gives status codes, not reasons: ours in words, with the code's name.
[[noreturn]] void Fail(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      throw std::bad_alloc();
    case VP8_STATUS_INVALID_PARAM:
      Fail("Ungültiger Parameter (INVALID_PARAM)");
    case VP8_STATUS_BITSTREAM_ERROR:
      Fail("Keine WebP-Datei, oder ihre Daten sind fehlerhaft (BITSTREAM_ERROR)");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      Fail("Nicht unterstützte Funktion (UNSUPPORTED_FEATURE)");
    case VP8_STATUS_SUSPENDED:
      Fail("Decodierung unterbrochen (SUSPENDED)");
    case VP8_STATUS_USER_ABORT:
      Fail("Decodierung abgebrochen (USER_ABORT)");
    case VP8_STATUS_NOT_ENOUGH_DATA:
      Fail("Die Datei ist unvollständig (NOT_ENOUGH_DATA)");
    default:
      Fail("Status " + std::to_string(static_cast<int>(status)));
  }
}

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

// A RIFF container that claims more bytes than the file holds is cut short;
// libwebp would find that out only after the picture's memory is taken.
void RefuseIfCutShort(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 12 || U32(bytes.data()) != U32(reinterpret_cast<const std::uint8_t*>("RIFF")))
    return;
  const std::uint64_t riff_size = std::uint64_t{U32(bytes.data() + 4)} + 8;
  if (riff_size > bytes.size()) Fail(VP8_STATUS_NOT_ENOUGH_DATA);
}

// Decodes a still picture into the bitmap, through a staging buffer of
// RGBA when it has alpha; reducing, the decoded rows go one by one into the
// reduced picture instead, and no bitmap is made.
Bitmap DecodeStill(const std::vector<std::uint8_t>& bytes, const WebPBitstreamFeatures& features,
                   ReducingRows* reducing) {
  const std::int32_t w = features.width, h = features.height;
  Bitmap bitmap = reducing ? Bitmap() : Bitmap::Rgb24(w, h);
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) Fail(VP8_STATUS_INVALID_PARAM);
  std::vector<std::uint8_t> rgba;
  const int channels = features.has_alpha ? 4 : 3;
  // Within the cap, so at most 4 x 2^28 bytes.
  const std::uint64_t stride = std::uint64_t(channels) * static_cast<std::uint64_t>(w);
  const std::uint64_t size = stride * static_cast<std::uint64_t>(h);
  WebPRGBABuffer& out = config.output.u.RGBA;
  config.output.colorspace = features.has_alpha ? MODE_RGBA : MODE_RGB;
  config.output.is_external_memory = 1;
  if (features.has_alpha || reducing) {
    rgba.resize(static_cast<std::size_t>(size));
    out.rgba = rgba.data();
  } else {
    out.rgba = bitmap.ScanLine(0);
  }
  out.stride = static_cast<int>(stride);
  out.size = static_cast<std::size_t>(size);
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) Fail(status);
  if (reducing) {
    for (std::int32_t y = 0; y < h; ++y) {
      const std::uint8_t* row = rgba.data() + static_cast<std::size_t>(y) * stride;
      if (features.has_alpha) {
        ToBitmapRow(Samples::Rgba, row, w, Bitmap::Format::Rgb24, reducing->Row());
      } else {
        std::memcpy(reducing->Row(), row, static_cast<std::size_t>(stride));
      }
      reducing->Done(y);
    }
    return bitmap;
  }
  if (features.has_alpha) {
    for (std::int32_t y = 0; y < h; ++y) {
      ToBitmapRow(Samples::Rgba, rgba.data() + static_cast<std::size_t>(y) * stride, w,
                  Bitmap::Format::Rgb24, bitmap.ScanLine(y));
    }
  }
  return bitmap;
}

// The first frame of an animation on its canvas, which starts transparent,
// so white. The first frame is a key frame and is not blended, so the frame
// is decoded in a buffer of its own size and the canvas is never held
// beside the bitmap (libwebp's animation decoder keeps two canvases of RGBA).
Bitmap DecodeFirstFrame(const std::vector<std::uint8_t>& bytes,
                        const WebPBitstreamFeatures& features, const DecodeLimits& limits,
                        ReducingRows* reducing) {
  const WebPData data{bytes.data(), bytes.size()};
  struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
  };
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
  if (!demux) Fail("Die Animation kann nicht decodiert werden");
  if (WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH) != std::uint32_t(features.width) ||
      WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT) != std::uint32_t(features.height)) {
    Fail("Die Animation kann nicht decodiert werden");
  }
  struct IterDeleter {
    WebPIterator* it;
    ~IterDeleter() { WebPDemuxReleaseIterator(it); }
  };
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) {
    Fail("Das erste Bild der Animation kann nicht decodiert werden");
  }
  const IterDeleter release{&frame};
  const std::int32_t w = features.width, h = features.height;
  // The demuxer keeps every frame within the canvas.
  if (frame.x_offset < 0 || frame.y_offset < 0 || frame.width <= 0 || frame.height <= 0 ||
      frame.x_offset + frame.width > w || frame.y_offset + frame.height > h) {
    Fail("Das erste Bild der Animation kann nicht decodiert werden");
  }
  const std::uint64_t stride = std::uint64_t{4} * static_cast<std::uint64_t>(frame.width);
  const std::uint64_t size = stride * static_cast<std::uint64_t>(frame.height);
  if (size > limits.max_decoded_bytes) {
    Fail(Format(msg::kPictureTooCostly, {std::to_string(w), std::to_string(h)}));
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size));
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) Fail(VP8_STATUS_INVALID_PARAM);
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = rgba.data();
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = static_cast<std::size_t>(size);
  const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) {
    Fail("Das erste Bild der Animation kann nicht decodiert werden");
  }
  Bitmap bitmap = reducing ? Bitmap() : Bitmap::Rgb24(w, h);
  const std::size_t row_bytes = std::size_t{3} * static_cast<std::size_t>(w);
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* out = reducing ? reducing->Row() : bitmap.ScanLine(y);
    std::memset(out, 255, row_bytes);
    if (y >= frame.y_offset && y < frame.y_offset + frame.height) {
      ToBitmapRow(Samples::Rgba,
                  rgba.data() + static_cast<std::size_t>(y - frame.y_offset) * stride, frame.width,
                  Bitmap::Format::Rgb24, out + std::size_t{3} * frame.x_offset);
    }
    if (reducing) reducing->Done(y);
  }
  return bitmap;
}

// Reads the picture, straight to the wished size where the wish scales it
// (*reduced set, and an empty bitmap returned).
Bitmap ReadWebpFor(ByteSource& source, const DecodeLimits& limits, const ScaleWish& wish,
                   std::optional<ReducedPicture>* reduced, PixelSize* size) {
  const std::vector<std::uint8_t> bytes = source.ReadAll();
  if (bytes.empty()) Fail(VP8_STATUS_NOT_ENOUGH_DATA);
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (status != VP8_STATUS_OK) Fail(status);
  if (features.width < 0 || features.height < 0) Fail(VP8_STATUS_BITSTREAM_ERROR);
  const std::string refusal = SizeRefusal(static_cast<std::uint64_t>(features.width),
                                          static_cast<std::uint64_t>(features.height), limits);
  if (!refusal.empty()) Fail(refusal);
  RefuseIfCutShort(bytes);
  *size = {features.width, features.height};
  const PixelSize to = FitSize(*size, wish);
  std::optional<ReducingRows> reducing;
  if (ReducesFor(*size, wish)) {
    // The decoded picture in RGBA, which reducing takes the place of the
    // bitmap beside, is bounded by the pixel cap as the bitmap is.
    reducing.emplace(*size, to, wish.colour);
    reducing->Begin(Bitmap::Format::Rgb24, {});
  }
  ReducingRows* into = reducing ? &*reducing : nullptr;
  Bitmap bitmap = features.has_animation ? DecodeFirstFrame(bytes, features, limits, into)
                                         : DecodeStill(bytes, features, into);
  if (reducing) *reduced = reducing->Take();
  return bitmap;
}

}  // namespace

Bitmap ReadWebp(ByteSource& source, const DecodeLimits& limits) {
  std::optional<ReducedPicture> reduced;
  PixelSize size;
  return ReadWebpFor(source, limits, {}, &reduced, &size);
}

std::unique_ptr<Graphic> ReadWebpGraphic(ByteSource& source, const ScaleWish& wish) {
  std::optional<ReducedPicture> reduced;
  PixelSize size;
  Bitmap bitmap = ReadWebpFor(source, {}, wish, &reduced, &size);
  if (reduced) return std::make_unique<ReducedGraphic>(size, "webp", std::move(*reduced));
  return std::make_unique<BitmapGraphic>(std::move(bitmap), "webp");
}

}  // namespace gq
