// SPDX-License-Identifier: MIT
#include "pictures/Picture.h"

#include <algorithm>

#include "pictures/BitmapReader.h"
#include "pictures/GifReader.h"
#include "pictures/IconReader.h"
#include "pictures/JpegReader.h"
#include "pictures/MetafileReader.h"
#include "pictures/PngReader.h"
#include "pictures/TiffReader.h"
#include "pictures/WebpReader.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return s;
}

}  // namespace

GraphicKinds& GraphicKinds::Instance() {
  static GraphicKinds kinds;
  return kinds;
}

GraphicKinds::GraphicKinds() {
  // Kinds whose readers have no use for the run's scale.
  auto plain = [](std::unique_ptr<Graphic> (*read)(ByteSource&)) {
    return [read](ByteSource& src, const ScaleWish&) { return read(src); };
  };
  kinds_.push_back({"bmp", "Bitmaps", [](ByteSource& src, const ScaleWish& wish) {
                      return ReadBitmapGraphic(src, wish);
                    }});
  kinds_.push_back({"ico", "Symbole", [](ByteSource& src, const ScaleWish& wish) {
                      return ReadIconGraphic(src, wish);
                    }});
  for (const char* ext : {"jpg", "jpeg"}) {
    kinds_.push_back({ext, "JPEG-Grafikdatei", [ext](ByteSource& src, const ScaleWish& wish) {
                        return ReadJpegGraphic(src, ext, wish);
                      }});
  }
  kinds_.push_back({"png", "PNG-Grafikdatei", [](ByteSource& src, const ScaleWish& wish) {
                      return ReadPngGraphic(src, wish);
                    }});
  kinds_.push_back({"webp", "WebP-Grafikdatei", [](ByteSource& src, const ScaleWish& wish) {
                      return ReadWebpGraphic(src, wish);
                    }});
  for (const char* ext : {"tif", "tiff"}) {
    kinds_.push_back({ext, "TIFF-Grafikdatei", [ext](ByteSource& src, const ScaleWish& wish) {
                        return ReadTiffGraphic(src, ext, wish);
                      }});
  }
  kinds_.push_back({"gif", "GIF-Grafikdatei", [](ByteSource& src, const ScaleWish& wish) {
                      return ReadGifGraphic(src, wish);
                    }});
  kinds_.push_back({"wmf", "Metadateien", plain(ReadMetafile), false});
  kinds_.push_back({"emf", "Erweiterte Metadateien", plain(ReadMetafile), false});
}

std::vector<std::string> GraphicKinds::ReadExtensions() const {
  std::vector<std::string> extensions;
  for (const auto& k : kinds_) {
    if (k.reads) extensions.push_back(k.extension);
  }
  return extensions;
}

const GraphicKind* GraphicKinds::Find(const std::string& extension) const {
  std::string ext = Lower(extension);
  for (const auto& k : kinds_) {
    if (k.extension == ext) return &k;
  }
  return nullptr;
}

std::string FileExtension(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

std::shared_ptr<const Bitmap> RefusedGraphic::Display() const { throw EInvalidGraphic(refusal_); }

std::shared_ptr<const Bitmap> RefusedGraphic::AsBitmap() const { throw EInvalidGraphic(refusal_); }

const Graphic& ReducedGraphic::Whole() const {
  if (!whole_) {
    if (!read_) throw EInvalidGraphic(msg::kReadError);
    whole_ = read_();
  }
  return *whole_;
}

Picture::Picture() : graphic_(std::make_unique<BitmapGraphic>(Bitmap())) {}

void Picture::LoadFromFile(const std::string& path, const ScaleWish& wish) {
  std::string ext = FileExtension(path);
  const GraphicKind* kind = GraphicKinds::Instance().Find(ext);
  if (!kind) throw EInvalidGraphic(Format(msg::kUnknownExtension, {ext}));
  FileSource source(path);
  std::unique_ptr<Graphic> graphic = kind->reader(source, wish);
  if (auto* reduced = dynamic_cast<ReducedGraphic*>(graphic.get())) {
    reduced->SetWholeReader([path, reader = kind->reader] {
      FileSource whole(path);
      return reader(whole, {});
    });
  }
  graphic_ = std::move(graphic);
}

void Picture::Assign(std::unique_ptr<Graphic> graphic) { graphic_ = std::move(graphic); }

}  // namespace gq
