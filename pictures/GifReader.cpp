// SPDX-License-Identifier: MIT
#include "pictures/GifReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "pictures/Reduced.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

[[noreturn]] void Fail(const std::string& reason) {
  throw EInvalidGraphic(Format(msg::kGifError, {reason}));
}

[[noreturn]] void FailWithCode(int code) {
  const char* text = GifErrorString(code);
  Fail(text ? text : "Fehler " + std::to_string(code));
}

// The source as giflib reads it: bytes in order from the start.
struct Input {
  ByteSource* source = nullptr;
  std::uint64_t position = 0;
  // An exception the source raised inside giflib, raised again afterwards.
  std::exception_ptr failure;
};

int OnRead(GifFileType* gif, GifByteType* buffer, int n) {
  Input& input = *static_cast<Input*>(gif->UserData);
  if (n <= 0) return 0;
  try {
    const std::size_t got =
        input.source->ReadAt(input.position, buffer, static_cast<std::size_t>(n));
    input.position += got;
    return static_cast<int>(got);
  } catch (...) {
    input.failure = std::current_exception();
    return 0;
  }
}

struct Closer {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

class Reader {
 public:
  Reader(ByteSource& source, const DecodeLimits& limits, const ScaleWish& wish = {})
      : limits_(limits), wish_(wish) {
    input_.source = &source;
  }

  Bitmap Read() {
    int error = D_GIF_SUCCEEDED;
    gif_.reset(DGifOpen(&input_, OnRead, &error));
    if (!gif_) Fail(error);
    CheckSize(static_cast<std::uint64_t>(std::max(gif_->SWidth, 0)),
              static_cast<std::uint64_t>(std::max(gif_->SHeight, 0)), true);

    // Extensions up to the first image; its graphic control block says
    // which entry is transparent.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_.get(), &type) == GIF_ERROR) Fail();
      if (type == IMAGE_DESC_RECORD_TYPE) break;
      if (type == TERMINATE_RECORD_TYPE) FailWithCode(D_GIF_ERR_NO_IMAG_DSCR);
      if (type != EXTENSION_RECORD_TYPE) FailWithCode(D_GIF_ERR_WRONG_RECORD);
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif_.get(), &code, &block) == GIF_ERROR) Fail();
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
          transparent = control.TransparentColor;
        }
      }
      while (block) {
        if (DGifGetExtensionNext(gif_.get(), &block) == GIF_ERROR) Fail();
      }
    }
    if (DGifGetImageDesc(gif_.get()) == GIF_ERROR) Fail();

    const GifImageDesc& frame = gif_->Image;
    if (frame.Left < 0 || frame.Top < 0 || frame.Width < 0 || frame.Height < 0) {
      FailWithCode(D_GIF_ERR_IMAGE_DEFECT);
    }
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif_->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) FailWithCode(D_GIF_ERR_NO_COLOR_MAP);
    const std::uint64_t left = static_cast<std::uint64_t>(frame.Left);
    const std::uint64_t top = static_cast<std::uint64_t>(frame.Top);
    const std::uint64_t fw = static_cast<std::uint64_t>(frame.Width);
    const std::uint64_t fh = static_cast<std::uint64_t>(frame.Height);
    const std::uint64_t cw = std::max<std::uint64_t>(gif_->SWidth, left + fw);
    const std::uint64_t ch = std::max<std::uint64_t>(gif_->SHeight, top + fh);
    CheckSize(cw, ch, false);
    const auto w = static_cast<std::int32_t>(cw), h = static_cast<std::int32_t>(ch);

    const int count = std::min(map->ColorCount, 256);
    Bitmap::Palette palette{};
    for (int i = 0; i < count; ++i) {
      palette[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
    }
    if (transparent >= 0 && transparent < 256) palette[transparent] = {255, 255, 255};

    // The screen outside the frame is transparent, so white: the
    // transparent entry, else a free one.
    const bool covered = left == 0 && top == 0 && fw == cw && fh == ch;
    int fill = 0;
    bool rgb = false;
    if (!covered) {
      if (transparent >= 0 && transparent < 256) {
        fill = transparent;
      } else if (count < 256) {
        fill = count;
        palette[fill] = {255, 255, 255};
      } else {
        rgb = true;
      }
    }
    // The frame's rows, in the order of the four passes when interlaced,
    // each put in its place on the screen as it is read.
    std::vector<GifPixelType> line(static_cast<std::size_t>(fw));
    auto read_rows = [&](const std::function<void(std::uint64_t)>& put) {
      auto read_row = [&](std::uint64_t row) {
        if (fw > 0 && DGifGetLine(gif_.get(), line.data(), frame.Width) == GIF_ERROR) Fail();
        put(row);
      };
      if (frame.Interlace) {
        static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
          for (std::uint64_t row = kStart[pass]; row < fh; row += kStep[pass]) read_row(row);
        }
      } else {
        for (std::uint64_t row = 0; row < fh; ++row) read_row(row);
      }
    };

    const PixelSize size{w, h}, to = FitSize(size, wish_);
    if (ReducesFor(size, wish_)) {
      // Straight to the run's size: the screen's rows one by one, the
      // frame's put in as they are read, or, interlaced, from the frame
      // held as it was read; no screen is made.
      ReducingRows reducing(size, to, wish_.colour);
      reducing.Begin(rgb ? Bitmap::Format::Rgb24 : Bitmap::Format::Indexed8, palette);
      std::vector<GifPixelType> frame_rows;
      if (frame.Interlace) {
        frame_rows.resize(static_cast<std::size_t>(fw * fh));
        read_rows([&](std::uint64_t row) {
          std::copy(line.begin(), line.end(), frame_rows.begin() + row * fw);
        });
      }
      for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* out = reducing.Row();
        const bool in_frame = std::uint64_t(y) >= top && std::uint64_t(y) < top + fh;
        const GifPixelType* in = nullptr;
        if (in_frame && frame.Interlace) {
          in = frame_rows.data() + (y - top) * fw;
        } else if (in_frame) {
          if (fw > 0 && DGifGetLine(gif_.get(), line.data(), frame.Width) == GIF_ERROR) Fail();
          in = line.data();
        }
        if (rgb) {
          std::fill_n(out, std::size_t{3} * static_cast<std::size_t>(w), std::uint8_t{255});
          for (std::uint64_t x = 0; in && x < fw; ++x) {
            const Rgb& c = palette[in[x]];
            out[3 * (left + x)] = c.r;
            out[3 * (left + x) + 1] = c.g;
            out[3 * (left + x) + 2] = c.b;
          }
        } else {
          std::fill_n(out, static_cast<std::size_t>(w), std::uint8_t(fill));
          if (in) std::copy(in, in + fw, out + left);
        }
        reducing.Done(y);
      }
      reduced_ = reducing.Take();
      size_ = size;
      return Bitmap();
    }

    if (rgb) {
      // Every entry in use: the screen is white outside the frame, and the
      // frame's entries are looked up as its rows come, so that nothing
      // but the picture and one row is held.
      Bitmap out = Bitmap::Rgb24(w, h);
      for (std::int32_t y = 0; y < h; ++y) {
        std::fill_n(out.ScanLine(y), std::size_t{3} * static_cast<std::size_t>(w),
                    std::uint8_t{255});
      }
      read_rows([&](std::uint64_t row) {
        std::uint8_t* px = out.ScanLine(static_cast<std::int32_t>(top + row)) + 3 * left;
        for (const GifPixelType index : line) {
          const Rgb& c = palette[index];
          *px++ = c.r;
          *px++ = c.g;
          *px++ = c.b;
        }
      });
      return out;
    }

    Bitmap indexed = Bitmap::Indexed(w, h, palette);
    if (fill != 0) {
      for (std::int32_t y = 0; y < h; ++y) {
        std::fill_n(indexed.ScanLine(y), static_cast<std::size_t>(w), std::uint8_t(fill));
      }
    }
    read_rows([&](std::uint64_t row) {
      std::copy(line.begin(), line.end(),
                indexed.ScanLine(static_cast<std::int32_t>(top + row)) + left);
    });
    return indexed;
  }

 private:
  // giflib's error of the file, or the source's own exception.
  [[noreturn]] void Fail() {
    if (input_.failure) std::rethrow_exception(input_.failure);
    FailWithCode(gif_ ? gif_->Error : D_GIF_ERR_READ_FAILED);
  }
  [[noreturn]] void Fail(int open_error) {
    if (input_.failure) std::rethrow_exception(input_.failure);
    FailWithCode(open_error);
  }

  void CheckSize(std::uint64_t width, std::uint64_t height, bool screen) {
    // A screen of no pixels is allowed: the frame may give the size.
    if (screen && (width == 0 || height == 0)) return;
    const std::string refusal = SizeRefusal(width, height, limits_);
    if (!refusal.empty()) ::gq::Fail(refusal);
  }

  DecodeLimits limits_;
  ScaleWish wish_;
  Input input_;
  std::unique_ptr<GifFileType, Closer> gif_;

 public:
  // The picture decoded straight to the wished size, where it was.
  std::optional<ReducedPicture> reduced_;
  PixelSize size_;
};

}  // namespace

Bitmap ReadGif(ByteSource& source, const DecodeLimits& limits) {
  Reader reader(source, limits);
  return reader.Read();
}

std::unique_ptr<Graphic> ReadGifGraphic(ByteSource& source, const ScaleWish& wish) {
  Reader reader(source, {}, wish);
  Bitmap bitmap = reader.Read();
  if (reader.reduced_) {
    return std::make_unique<ReducedGraphic>(reader.size_, "gif", std::move(*reader.reduced_));
  }
  return std::make_unique<BitmapGraphic>(std::move(bitmap), "gif");
}

}  // namespace gq
