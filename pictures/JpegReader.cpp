// SPDX-License-Identifier: MIT
#include "pictures/JpegReader.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/Exceptions.h"

namespace gq {

namespace {

enum class Output { Rgb, Gray };

std::atomic<std::uint64_t> decodings{0};

// Everything one decoding touches. libjpeg reports a fatal error by calling
// error_exit, which long-jumps back into Decode; nothing in Decode's frame
// or in the frames it jumps over may need a destructor, so the job holds
// only plain data and the bitmap lives with the caller.
struct DecodeJob {
  jpeg_error_mgr err;
  std::jmp_buf jump;
  jpeg_progress_mgr progress;
  jpeg_decompress_struct cinfo;
  const unsigned char* data = nullptr;
  unsigned long size = 0;
  Output output = Output::Rgb;
  JpegLimits limits;
  // libjpeg's scale 1/denominator; 0 chooses it from the wish (JpegScaleFor
  // the picture's size scaled as wished) once the header is read.
  int denominator = 1;
  ScaleWish wish;
  // The picture's size in the file, once its header is read.
  PixelSize full;
  Bitmap* out = nullptr;
  // Where the rows go when the colours are decoded straight to a run's
  // size: *out is then one row, and each row is added here as it comes.
  RowReducer* reduce_into = nullptr;
  bool out_of_memory = false;
  // Stop before decoding, leaving *out empty, when the colour decoding of
  // the file could fail where this one would not (see SamplingUpsamples),
  // and note it here.
  bool stop_unless_colour_decodes = false;
  bool stopped = false;
  // The reason when decoding failed, empty when it succeeded.
  char reason[JMSG_LENGTH_MAX + 64] = {};
  // libjpeg's first warning, empty when it gave none.
  char warning[JMSG_LENGTH_MAX] = {};
};

DecodeJob& JobOf(j_common_ptr cinfo) { return *static_cast<DecodeJob*>(cinfo->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  DecodeJob& job = JobOf(cinfo);
  (*cinfo->err->format_message)(cinfo, job.reason);
  std::longjmp(job.jump, 1);
}

// Nothing goes to standard error; the decoding keeps libjpeg's first warning.
void OutputMessage(j_common_ptr) {}

// Warnings (a truncated file, corrupt data that libjpeg skips) do not stop
// the decoding: the picture reads as far as libjpeg gets.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  DecodeJob& job = JobOf(cinfo);
  if (job.warning[0] == '\0') (*cinfo->err->format_message)(cinfo, job.warning);
  cinfo->err->num_warnings++;
}

// The scans the bytes hold, counted by walking the markers: each segment is
// skipped by its length, and the entropy-coded data after a scan header up
// to the next marker (0xFF followed by neither 0x00, a restart marker nor
// fill). Counting before decoding bounds the work of a progressive file,
// each of whose scans is a pass over the whole picture; the count stops at
// the end of the bytes or at the end of the picture.
std::uint64_t CountScans(const unsigned char* data, std::size_t size) {
  std::uint64_t scans = 0;
  std::size_t at = 2;  // after SOI
  while (at + 1 < size) {
    if (data[at] != 0xFF) return scans;  // not a marker: libjpeg will tell
    const unsigned char marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0xD9) return scans;                                    // EOI
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (at + 1 >= size) return scans;
    const std::size_t length = std::size_t{data[at]} << 8 | data[at + 1];
    at += length;
    if (marker != 0xDA) continue;
    ++scans;
    while (at + 1 < size) {
      if (data[at] == 0xFF) {
        const unsigned char next = data[at + 1];
        if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF) break;
        at += next == 0xFF ? 1 : 2;
      } else {
        ++at;
      }
    }
  }
  return scans;
}

// Called by libjpeg between the pieces of input it consumes.
void ProgressMonitor(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  DecodeJob& job = JobOf(cinfo);
  if (job.cinfo.input_scan_number > job.limits.max_scans) {
    std::snprintf(job.reason, sizeof job.reason, msg::kJpegTooManyScans, job.limits.max_scans);
    std::longjmp(job.jump, 1);
  }
}

bool Allocate(DecodeJob& job, JDIMENSION width, JDIMENSION height) noexcept {
  try {
    auto w = static_cast<std::int32_t>(width);
    auto h = static_cast<std::int32_t>(height);
    if (job.reduce_into) h = 1;
    *job.out = job.output == Output::Gray ? Bitmap::Indexed(w, h, Bitmap::GrayPalette())
                                          : Bitmap::Rgb24(w, h);
    return true;
  } catch (...) {
    return false;
  }
}

void SetReason(DecodeJob& job, const std::string& reason) noexcept {
  std::snprintf(job.reason, sizeof job.reason, "%s", reason.c_str());
}

// The scale for the job's wish: JpegScaleFor the picture's size as the run
// scales it. A picture the run grows, or cannot scale at all (refused when
// the run takes it, as before), is decoded whole.
void ChooseScale(DecodeJob& job) noexcept {
  job.denominator = job.wish.Scales() ? JpegScaleFor(job.full, FitSize(job.full, job.wish)) : 1;
}

// Adobe's CMYK, as Photoshop writes it and viewers read it, stores every
// channel inverted (255 = no ink), so each colour channel times K is the
// visible value.
void CmykRow(const JSAMPLE* cmyk, JDIMENSION width, Output output, std::uint8_t* out) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
    const unsigned k = cmyk[3];
    const auto r = static_cast<std::uint8_t>((cmyk[0] * k + 127) / 255);
    const auto g = static_cast<std::uint8_t>((cmyk[1] * k + 127) / 255);
    const auto b = static_cast<std::uint8_t>((cmyk[2] * k + 127) / 255);
    if (output == Output::Gray) {
      out[x] = GrayOf(r, g, b);
    } else {
      out[3 * x] = r;
      out[3 * x + 1] = g;
      out[3 * x + 2] = b;
    }
  }
}

// Whether libjpeg can bring every component to the full size: it does so
// by whole factors only. A grayscale decoding of a YCbCr file does not
// upsample the chroma, so a file with a fractional chroma factor decodes in
// gray but is refused in colour.
bool SamplingUpsamples(const jpeg_decompress_struct& cinfo) {
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    if (comp.h_samp_factor <= 0 || comp.v_samp_factor <= 0 ||
        cinfo.max_h_samp_factor % comp.h_samp_factor != 0 ||
        cinfo.max_v_samp_factor % comp.v_samp_factor != 0) {
      return false;
    }
  }
  return true;
}

// Decodes job.data into *job.out; on failure job.reason says why. Every
// path, also the long jumps, ends in jpeg_destroy_decompress.
void Decode(DecodeJob& job) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  cinfo.err = jpeg_std_error(&job.err);
  cinfo.client_data = &job;
  job.err.error_exit = ErrorExit;
  job.err.output_message = OutputMessage;
  job.err.emit_message = EmitMessage;
  if (setjmp(job.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  jpeg_create_decompress(&cinfo);
  job.progress.progress_monitor = ProgressMonitor;
  cinfo.progress = &job.progress;
  jpeg_mem_src(&cinfo, job.data, job.size);
  jpeg_read_header(&cinfo, TRUE);

  const std::uint64_t pixels = std::uint64_t{cinfo.image_width} * cinfo.image_height;
  if (pixels > job.limits.max_pixels) {
    SetReason(job, Format(msg::kJpegTooLarge,
                          {std::to_string(cinfo.image_width), std::to_string(cinfo.image_height)}));
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  job.full = {static_cast<std::int32_t>(cinfo.image_width),
              static_cast<std::int32_t>(cinfo.image_height)};
  if (job.denominator == 0) ChooseScale(job);

  if (jpeg_has_multiple_scans(&cinfo)) {
    // The work of all scans, before the first pass: a file may hold at
    // most max_scan_pixels / pixels of them.
    const std::uint64_t scans = CountScans(job.data, job.size);
    if (pixels > 0 && scans > job.limits.max_scan_pixels / pixels) {
      const std::uint64_t allowed = std::min<std::uint64_t>(
          job.limits.max_scan_pixels / pixels, static_cast<std::uint64_t>(job.limits.max_scans));
      std::snprintf(job.reason, sizeof job.reason, msg::kJpegTooManyScans,
                    static_cast<int>(allowed));
      jpeg_destroy_decompress(&cinfo);
      return;
    }
    std::uint64_t coefficients = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
      const jpeg_component_info& comp = cinfo.comp_info[c];
      coefficients += std::uint64_t{comp.width_in_blocks} * comp.height_in_blocks * sizeof(JBLOCK);
    }
    if (coefficients > job.limits.max_coefficient_bytes) {
      SetReason(job, Format(msg::kJpegTooMuchMemory, {std::to_string(cinfo.image_width),
                                                      std::to_string(cinfo.image_height)}));
      jpeg_destroy_decompress(&cinfo);
      return;
    }
  }

  if (job.stop_unless_colour_decodes && !SamplingUpsamples(cinfo)) {
    job.stopped = true;
    jpeg_destroy_decompress(&cinfo);
    return;
  }

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  if (cmyk) {
    cinfo.out_color_space = JCS_CMYK;
  } else {
    cinfo.out_color_space = job.output == Output::Gray ? JCS_GRAYSCALE : JCS_RGB;
  }
  // The reduced sizes come from libjpeg's scaled inverse DCT, which reads
  // the same coefficients and does less work on each block.
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned int>(job.denominator);
  jpeg_start_decompress(&cinfo);

  if (!Allocate(job, cinfo.output_width, cinfo.output_height)) {
    job.out_of_memory = true;
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  // CMYK rows pass through a buffer of libjpeg's, freed by the destroy.
  JSAMPARRAY buffer = nullptr;
  if (cmyk) {
    buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                        cinfo.output_width * 4, 1);
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    const auto y = static_cast<std::int32_t>(cinfo.output_scanline);
    std::uint8_t* line = job.out->ScanLine(job.reduce_into ? 0 : y);
    if (cmyk) {
      jpeg_read_scanlines(&cinfo, buffer, 1);
      CmykRow(buffer[0], cinfo.output_width, job.output, line);
    } else {
      JSAMPROW row = line;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (job.reduce_into) job.reduce_into->Add(y, line);
  }
  // Whatever follows the last row (trailing garbage, a missing end marker)
  // does not matter to the picture, so the decoding is not finished, only
  // ended.
  jpeg_destroy_decompress(&cinfo);
}

// A file that does not start like a JPEG is refused before it is read
// whole, with libjpeg's own words for it.
void RefuseIfNotJpeg(ByteSource& source) {
  std::uint8_t start[2];
  if (source.ReadAt(0, start, 2) == 2 && (start[0] != 0xFF || start[1] != 0xD8)) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "Not a JPEG file: starts with 0x%02x 0x%02x", start[0],
                  start[1]);
    throw EInvalidGraphic(Format(msg::kJpegError, {reason}));
  }
}

// How one decoding of the bytes is made, and what it found beside the
// bitmap.
struct DecodeRequest {
  Output output = Output::Gray;
  JpegLimits limits;
  int denominator = 1;  // 0 chooses it from the wish
  ScaleWish wish;
  // A decoding that might succeed where the colour decoding fails stops
  // before decoding, setting stopped and returning an empty bitmap.
  bool stop_unless_colour_decodes = false;
  // Rows added here as they are decoded, instead of a bitmap (see DecodeJob).
  RowReducer* reduce_into = nullptr;
};
struct DecodeFindings {
  std::string warning;
  bool stopped = false;
  PixelSize full;
  int denominator = 1;
};

// Decodes the bytes of a JPEG file.
Bitmap DecodeBytes(const std::vector<std::uint8_t>& bytes, const DecodeRequest& request,
                   DecodeFindings* findings = nullptr) {
  Bitmap bitmap;
  auto job = std::make_unique<DecodeJob>();
  job->data = bytes.data();
  job->size = static_cast<unsigned long>(bytes.size());
  job->output = request.output;
  job->limits = request.limits;
  job->denominator = request.denominator;
  job->wish = request.wish;
  job->out = &bitmap;
  job->stop_unless_colour_decodes = request.stop_unless_colour_decodes;
  job->reduce_into = request.reduce_into;
  decodings.fetch_add(1, std::memory_order_relaxed);
  Decode(*job);
  if (job->out_of_memory) throw std::bad_alloc();
  if (job->reason[0] != '\0') throw EInvalidGraphic(Format(msg::kJpegError, {job->reason}));
  if (findings) {
    findings->warning = job->warning;
    findings->stopped = job->stopped;
    findings->full = job->full;
    findings->denominator = job->denominator;
  }
  return bitmap;
}

Bitmap DecodeBytes(const std::vector<std::uint8_t>& bytes, Output output,
                   const JpegLimits& limits = {}, int denominator = 1) {
  DecodeRequest request;
  request.output = output;
  request.limits = limits;
  request.denominator = denominator;
  return DecodeBytes(bytes, request);
}

// The index of a denominator 1, 2, 4 or 8 among them.
int ScaleIndex(int denominator) {
  return denominator >= 8 ? 3 : denominator >= 4 ? 2 : denominator >= 2 ? 1 : 0;
}

Bitmap ReadJpeg(ByteSource& source, Output output, const JpegLimits& limits) {
  RefuseIfNotJpeg(source);
  return DecodeBytes(source.ReadAll(), output, limits);
}

// Decoded in gray when loaded: that is the picture a run takes, the cheaper
// of the two decodings, and it raises what the colour decoding would raise
// and gives the same warning, both coming from reading the file. The
// colours are decoded when first shown or asked for by a run. A file that
// only the gray decoding could read (see SamplingUpsamples) is decoded in
// colour first, so that it is refused when loaded, as it is shown. Loaded
// for a run that shrinks it, the gray decoding is made at the run's scale;
// each other scale is decoded when first asked for, and kept.
class JpegGraphic : public Graphic {
 public:
  JpegGraphic(std::vector<std::uint8_t> bytes, std::string kind, const ScaleWish& wish)
      : bytes_(std::move(bytes)), kind_(std::move(kind)), wish_(wish) {
    DecodeRequest request;
    request.denominator = 0;
    request.wish = wish;
    request.stop_unless_colour_decodes = true;
    DecodeFindings findings;
    Bitmap gray = DecodeBytes(bytes_, request, &findings);
    if (findings.stopped) {
      DecodeFindings colour;
      display_ = std::make_shared<const Bitmap>(
          DecodeBytes(bytes_, {Output::Rgb, {}, 1, {}, false}, &colour));
      request.stop_unless_colour_decodes = false;
      gray = DecodeBytes(bytes_, request, &findings);
      findings.warning = colour.warning;
    }
    size_ = findings.full;
    gray_[ScaleIndex(findings.denominator)] = std::make_shared<const Bitmap>(std::move(gray));
    if (!findings.warning.empty()) AddWarning("JPEG: " + findings.warning);
  }
  std::string Kind() const override { return kind_; }
  std::shared_ptr<const Bitmap> Display() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!display_) display_ = std::make_shared<const Bitmap>(DecodeBytes(bytes_, Output::Rgb));
    return display_;
  }
  std::shared_ptr<const Bitmap> AsBitmap() const override { return Gray(1).bitmap; }
  PixelSize Size() const override { return size_; }
  // A decoding already made at a scale the run can take is used again,
  // the smallest of them: the picture is decoded once.
  RunBitmap AsBitmapFor(PixelSize run) const override {
    return Gray(JpegScaleFor(size_, run), true);
  }
  // For the run it was loaded for, taking its colours: the colours decoded
  // row by row into the run's size, as Resample makes them of Display(),
  // kept; the colour bitmap is never held.
  std::shared_ptr<const std::vector<std::uint8_t>> ReducedColours(PixelSize run) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wish_.colour || !wish_.Scales() || run != FitSize(size_, wish_) || run == size_ ||
        display_) {
      return nullptr;
    }
    if (!reduced_colours_) {
      RowReducer reducer(size_, run, 3);
      DecodeRequest request{Output::Rgb, {}, 1, {}, false};
      request.reduce_into = &reducer;
      DecodeBytes(bytes_, request);
      reduced_colours_ = std::make_shared<const std::vector<std::uint8_t>>(reducer.Take());
    }
    return reduced_colours_;
  }

 private:
  // The gray decoding at 1/denominator, or with larger allowed, at the
  // largest scale below it already made.
  RunBitmap Gray(int denominator, bool larger = false) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int index = ScaleIndex(denominator);
    if (larger) {
      for (int i = index; i >= 0; --i) {
        if (gray_[i]) {
          index = i;
          break;
        }
      }
    }
    std::shared_ptr<const Bitmap>& gray = gray_[index];
    if (!gray) {
      gray = std::make_shared<const Bitmap>(DecodeBytes(bytes_, Output::Gray, {}, 1 << index));
    }
    return {gray, 1 << index};
  }

  std::vector<std::uint8_t> bytes_;
  std::string kind_;
  ScaleWish wish_;
  mutable std::shared_ptr<const std::vector<std::uint8_t>> reduced_colours_;
  PixelSize size_;
  mutable std::mutex mutex_;
  // The gray decodings at the scales 1, 1/2, 1/4 and 1/8, as made.
  mutable std::shared_ptr<const Bitmap> gray_[4];
  mutable std::shared_ptr<const Bitmap> display_;
};

}  // namespace

Bitmap ReadJpegRgb(ByteSource& source, const JpegLimits& limits) {
  return ReadJpeg(source, Output::Rgb, limits);
}

Bitmap ReadJpegGray(ByteSource& source, const JpegLimits& limits) {
  return ReadJpeg(source, Output::Gray, limits);
}

Bitmap ReadJpegGrayScaled(ByteSource& source, int denominator, const JpegLimits& limits) {
  RefuseIfNotJpeg(source);
  return DecodeBytes(source.ReadAll(), Output::Gray, limits, 1 << ScaleIndex(denominator));
}

int JpegScaleFor(PixelSize picture, PixelSize run) {
  // Three times the run's size: a new pixel is then the mean of nine or
  // more reduced ones, which keeps it within a gray value or so of the
  // mean of the full picture's pixels it covers (a reduced pixel is about
  // the mean of its block, and the blocks rarely line up with the run's
  // pixels). At twice the size, or at the size itself, several times more
  // of a photograph's cells change their size.
  constexpr std::int64_t kMargin = 3;
  for (int denominator = 8; denominator > 1; denominator /= 2) {
    if (picture.width >= kMargin * run.width * denominator &&
        picture.height >= kMargin * run.height * denominator) {
      return denominator;
    }
  }
  return 1;
}

std::uint64_t JpegDecodings() { return decodings.load(std::memory_order_relaxed); }

std::unique_ptr<Graphic> ReadJpegGraphic(ByteSource& source, std::string kind,
                                         const ScaleWish& wish) {
  RefuseIfNotJpeg(source);
  return std::make_unique<JpegGraphic>(source.ReadAll(), std::move(kind), wish);
}

}  // namespace gq
