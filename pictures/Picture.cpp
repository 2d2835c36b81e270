// SPDX-License-Identifier: MIT
#include "pictures/Picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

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

// Only 'A' to 'Z' are lowered, by adding 32, so no locale is involved and UTF-8 bytes pass
// unchanged: "JPG" gives "jpg".
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return s;
}

}  // namespace

GraphicKinds& GraphicKinds::Instance() {
  // Built on the first call; initialisation of a function-local static is thread-safe, and
  // afterwards only const lookups read the list.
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
  // Each extension gets its own entry, and its lambda captures ext, so the reader is told "jpeg"
  // for a .jpeg file.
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
  // Registered with reads false: Find still finds "wmf" and "emf", so such a file reaches
  // ReadMetafile and its refusal, while ReadExtensions leaves them out.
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

const GraphicKind* GraphicKinds::ForContent(std::span<const std::uint8_t> head) const {
  // Compares the signature byte for byte at offset at; a head shorter than at plus the signature
  // never matches.
  const auto starts = [&](std::string_view signature, std::size_t at = 0) {
    if (head.size() < at + signature.size()) return false;
    return std::equal(signature.begin(), signature.end(), head.begin() + at,
                      [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; });
  };
  using namespace std::string_view_literals;
  const char* kind = nullptr;
  if (starts("BM")) {
    kind = "bmp";
  } else if (starts("\0\0\1\0"sv)) {
    kind = "ico";
  } else if (starts("\xFF\xD8\xFF")) {
    kind = "jpg";
  } else if (starts("\x89PNG\r\n\x1A\n")) {
    kind = "png";
  } else if (starts("RIFF") && starts("WEBP", 8)) {
    kind = "webp";
  } else if (starts("II*\0"sv) || starts("MM\0*"sv)) {
    kind = "tif";
  } else if (starts("GIF87a") || starts("GIF89a")) {
    kind = "gif";
  }
  // JPEG content maps to "jpg" and TIFF to "tif"; LoadFromFile keeps a .jpeg or .tiff name by
  // comparing KindName.
  return kind ? Find(kind) : nullptr;
}

// Folds paired extensions to one name so jpg and jpeg compare equal; others are upper-cased in
// ASCII, "png" giving "PNG".
std::string KindName(const std::string& extension) {
  const std::string ext = Lower(extension);
  if (ext == "jpg" || ext == "jpeg") return "JPEG";
  if (ext == "tif" || ext == "tiff") return "TIFF";
  if (ext == "webp") return "WebP";
  std::string name = ext;
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return name;
}

// A linear search; only the argument is lowered, as every registered extension is written lower
// case.
const GraphicKind* GraphicKinds::Find(const std::string& extension) const {
  std::string ext = Lower(extension);
  for (const auto& k : kinds_) {
    if (k.extension == ext) return &k;
  }
  return nullptr;
}

// A dot before the last slash belongs to a directory: "a.d/file" gives "", "b.tar.gz" gives "gz",
// "file." gives "".
std::string FileExtension(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

std::shared_ptr<const Bitmap> RefusedGraphic::Display() const { throw EInvalidGraphic(refusal_); }

std::shared_ptr<const Bitmap> RefusedGraphic::AsBitmap() const { throw EInvalidGraphic(refusal_); }

// Reads the whole picture on first use and keeps it in the mutable whole_; if read_ throws, whole_
// stays empty and the next call tries again.
const Graphic& ReducedGraphic::Whole() const {
  if (!whole_) {
    if (!read_) throw EInvalidGraphic(msg::kReadError);
    whole_ = read_();
  }
  return *whole_;
}

// Starts with an empty bitmap so GetGraphic always has a graphic to dereference.
Picture::Picture() : graphic_(std::make_unique<BitmapGraphic>(Bitmap())) {}

namespace {

// True for a path that is no plain file but gives its bytes as they come: a
// pipe, a FIFO, a terminal; "-" is standard input.
bool IsStream(const std::string& path) {
  // Checked before stat, so a file named "-" is taken as standard input.
  if (path == "-") return true;
  // stat follows symbolic links, so a link to a FIFO counts as a stream; a path stat cannot see is
  // not one and goes on to FileSource and its error.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 &&
         (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Every byte of a stream path, read to its end.
std::shared_ptr<const std::vector<std::uint8_t>> ReadStream(const std::string& path) {
  // Standard input is read but never closed, on success or failure.
  int fd = STDIN_FILENO;
  if (path != "-") {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      const std::string reason = SystemReason(errno);
      throw EFOpenError(Format(msg::kCannotOpen, {AbsolutePath(path), reason}), reason);
    }
  }
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  try {
    DescriptorStream in(fd);
    std::uint8_t buffer[65536];
    // A read of zero bytes ends the loop; each chunk of up to 64 KiB is appended.
    while (const std::size_t n = in.Read(buffer, sizeof buffer)) {
      bytes->insert(bytes->end(), buffer, buffer + n);
    }
  } catch (...) {
    if (fd != STDIN_FILENO) ::close(fd);
    throw;
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return bytes;
}

}  // namespace

void Picture::LoadFromFile(const std::string& path, const ScaleWish& wish, bool pipes) {
  // A stream is held in memory, where its reader and a later reading of it
  // whole find it.
  std::shared_ptr<const std::vector<std::uint8_t>> held;
  // A held stream has no extension, so its kind comes from its content alone.
  if (pipes && IsStream(path)) held = ReadStream(path);
  const std::string ext = held ? std::string() : FileExtension(path);
  const GraphicKind* named = GraphicKinds::Instance().Find(ext);
  std::unique_ptr<ByteSource> source;
  if (held) {
    source = std::make_unique<MemorySource>(*held);
  } else if (named) {
    source = std::make_unique<FileSource>(path);
  } else {
    // A name of no kind that cannot be opened is refused by its name.
    try {
      source = std::make_unique<FileSource>(path);
    } catch (const EFOpenError&) {
      throw EInvalidGraphic(Format(msg::kUnknownExtension, {ext}));
    }
  }
  std::uint8_t head[16];
  // A file shorter than 16 bytes gives fewer; ForContent sees only the bytes read.
  const std::size_t got = source->ReadAt(0, head, sizeof head);
  const GraphicKind* kind = GraphicKinds::Instance().ForContent({head, got});
  std::string warning;
  // No signature matched: the extension decides, which is how metafiles are reached.
  if (!kind) {
    kind = named;
  } else if (named && KindName(named->extension) == KindName(kind->extension)) {
    kind = named;  // jpeg stays jpeg, tiff tiff
  } else if (!ext.empty()) {
    warning =
        "holds a " + KindName(kind->extension) + " picture; read as " + KindName(kind->extension);
  }
  // No signature and no known extension, for example a ".xyz" file of unknown bytes.
  if (!kind) throw EInvalidGraphic(Format(msg::kUnknownExtension, {ext}));
  std::unique_ptr<Graphic> graphic = kind->reader(*source, wish);
  if (auto* reduced = dynamic_cast<ReducedGraphic*>(graphic.get())) {
    // Captures held by value, keeping a stream's bytes alive after loading; reads again with an
    // empty wish to get the full-size picture, reopening the file by path.
    reduced->SetWholeReader([path, held, reader = kind->reader]() {
      if (held) {
        MemorySource whole(*held);
        return reader(whole, {});
      }
      FileSource whole(path);
      return reader(whole, {});
    });
  }
  if (!warning.empty()) graphic->AddWarning(warning);
  // Replaced only here, so any throw above leaves the previous graphic in place.
  graphic_ = std::move(graphic);
}

void Picture::Assign(std::unique_ptr<Graphic> graphic) { graphic_ = std::move(graphic); }

}  // namespace gq
