// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/Reduced.h"
#include "pictures/Resample.h"
#include "platform/ByteSource.h"

namespace gq {

// A picture as a run that scales it takes it: a bitmap, and how many of the
// picture's pixels each of its pixels stands for along each side (1, or the
// scale it was decoded at). At a reduced scale the bitmap's last pixels may
// reach beyond the picture's edge: its sides are those of the picture
// divided by the reduction, rounded up.
struct RunBitmap {
  std::shared_ptr<const Bitmap> bitmap;
  int reduction = 1;
};

// One picture of some kind, as read from a file.
class Graphic {
 public:
  virtual ~Graphic() = default;
  // The registered extension of the kind, lower case ("bmp", "jpg", ...).
  virtual std::string Kind() const = 0;
  // What the picture box shows; may be decoded at the first call, and is
  // kept (a JPEG picture is decoded in colour only when asked for it).
  virtual std::shared_ptr<const Bitmap> Display() const = 0;
  // The picture as a generation run takes it, decoded once and kept, of the
  // size of Display() (a JPEG picture gives its grayscale decoding here).
  virtual std::shared_ptr<const Bitmap> AsBitmap() const = 0;
  // The size of the picture, that of AsBitmap().
  virtual PixelSize Size() const {
    const std::shared_ptr<const Bitmap> bitmap = AsBitmap();
    return {bitmap->Width(), bitmap->Height()};
  }
  // The picture for a run that scales it to the size given: AsBitmap(), or
  // a decoding of it at a reduced scale, never smaller than the run's, from
  // which the run resamples (a JPEG picture is decoded at libjpeg's scales).
  virtual RunBitmap AsBitmapFor(PixelSize) const { return {AsBitmap(), 1}; }
  // The picture decoded straight to the run's size, when the reader made it
  // so for the wish it was given (see ReducedPicture); nullptr for any
  // other size, and for a reader that decodes the picture whole.
  virtual std::shared_ptr<const ReducedPicture> Reduced(PixelSize) const { return nullptr; }
  // The colours alone decoded straight to the run's size, as Resample makes
  // them of Display(), where the reader decodes the gray picture otherwise
  // (JPEG); nullptr where it does not.
  virtual std::shared_ptr<const std::vector<std::uint8_t>> ReducedColours(PixelSize) const {
    return nullptr;
  }
  // What the reader made up for in a damaged file (rows missing, data it
  // skipped), in words for the user; empty for a sound file.
  const std::vector<std::string>& Warnings() const { return warnings_; }
  void AddWarning(std::string warning) { warnings_.push_back(std::move(warning)); }

 private:
  std::vector<std::string> warnings_;
};

// A picture that is a bitmap through and through.
class BitmapGraphic : public Graphic {
 public:
  explicit BitmapGraphic(Bitmap bitmap, std::string kind = "bmp")
      : bitmap_(std::make_shared<const Bitmap>(std::move(bitmap))), kind_(std::move(kind)) {}
  std::string Kind() const override { return kind_; }
  std::shared_ptr<const Bitmap> Display() const override { return bitmap_; }
  std::shared_ptr<const Bitmap> AsBitmap() const override { return bitmap_; }

 private:
  std::shared_ptr<const Bitmap> bitmap_;
  std::string kind_;
};

// A picture known from its header only, whose pixels were refused before
// they were decoded (a size the run cannot scale it to): its size is
// known, and asking for its pixels raises the refusal, where asking for
// them raised it when the picture was decoded first.
class RefusedGraphic : public Graphic {
 public:
  RefusedGraphic(PixelSize size, std::string kind, std::string refusal)
      : size_(size), kind_(std::move(kind)), refusal_(std::move(refusal)) {}
  std::string Kind() const override { return kind_; }
  std::shared_ptr<const Bitmap> Display() const override;
  std::shared_ptr<const Bitmap> AsBitmap() const override;
  PixelSize Size() const override { return size_; }

 private:
  PixelSize size_;
  std::string kind_;
  std::string refusal_;
};

// A picture a reader decoded straight to the size the run takes it at:
// its size is known, and its pixels as a whole, for another scale or for
// the picture box, are read again from its file when first asked for.
class ReducedGraphic : public Graphic {
 public:
  ReducedGraphic(PixelSize size, std::string kind, ReducedPicture reduced)
      : size_(size),
        kind_(std::move(kind)),
        reduced_(std::make_shared<const ReducedPicture>(std::move(reduced))) {}
  std::string Kind() const override { return kind_; }
  std::shared_ptr<const Bitmap> Display() const override { return Whole().Display(); }
  std::shared_ptr<const Bitmap> AsBitmap() const override { return Whole().AsBitmap(); }
  RunBitmap AsBitmapFor(PixelSize run) const override { return Whole().AsBitmapFor(run); }
  PixelSize Size() const override { return size_; }
  std::shared_ptr<const ReducedPicture> Reduced(PixelSize run) const override {
    return run == reduced_->size ? reduced_ : nullptr;
  }
  // How to read the picture whole; Picture::LoadFromFile sets it.
  void SetWholeReader(std::function<std::unique_ptr<Graphic>()> read) { read_ = std::move(read); }

 private:
  const Graphic& Whole() const;
  PixelSize size_;
  std::string kind_;
  std::shared_ptr<const ReducedPicture> reduced_;
  std::function<std::unique_ptr<Graphic>()> read_;
  mutable std::unique_ptr<Graphic> whole_;
};

// Reads one kind of picture from its bytes; raises the kind's messages. The
// wish is the scale the run is going to ask (ScaleWish{} for none): a
// reader may give a RefusedGraphic for a picture too large once scaled,
// with the message ScaledRefusal gives, and may prepare a reduced decoding.
using GraphicReader = std::function<std::unique_ptr<Graphic>(ByteSource&, const ScaleWish&)>;

struct GraphicKind {
  std::string extension;  // lower case, without the dot
  std::string description;
  GraphicReader reader;
  // False for a kind that is known but whose every file is refused (the
  // metafiles): the picture dialog does not offer it.
  bool reads = true;
};

// The kinds known by file extension, each with its reader, in the order the
// picture dialog lists them.
class GraphicKinds {
 public:
  static GraphicKinds& Instance();
  // The kind for an extension compared without regard to case, or nullptr.
  const GraphicKind* Find(const std::string& extension) const;
  const std::vector<GraphicKind>& All() const { return kinds_; }
  // The extensions of the kinds whose files are read, in registry order.
  std::vector<std::string> ReadExtensions() const;
  // The kind read whose signature the first bytes of a file hold, or
  // nullptr: a metafile, or bytes of no kind.
  const GraphicKind* ForContent(std::span<const std::uint8_t> head) const;

 private:
  GraphicKinds();
  std::vector<GraphicKind> kinds_;
};

// The picture container: holds one graphic (initially an empty bitmap) and
// replaces it by loading a file, keeping the old one when loading fails.
class Picture {
 public:
  Picture();
  // Chooses the kind by the file's first bytes where they are of a kind
  // read, warning when the extension names another ("holds a PNG picture;
  // read as PNG"), and else by the file's extension; raises
  // "Unbekannte Bilddateierweiterung (.ext)" for an unknown one and the
  // reader's message when reading fails. The wish goes to the reader. With
  // pipes, a path that is no plain file (a pipe, a FIFO, "-" for standard
  // input) is read as its bytes come, and held whole; without, it is
  // refused as FileSource refuses it.
  void LoadFromFile(const std::string& path, const ScaleWish& wish = {}, bool pipes = false);
  void Assign(std::unique_ptr<Graphic> graphic);
  const Graphic& GetGraphic() const { return *graphic_; }

 private:
  std::unique_ptr<Graphic> graphic_;
};

// The name of a kind in messages ("JPEG" for jpg and jpeg).
std::string KindName(const std::string& extension);

// The extension of a file name without the dot, as written ("" for none).
std::string FileExtension(const std::string& path);

}  // namespace gq
