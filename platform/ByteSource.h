// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gq {

// Random-access bytes that a picture reader reads from: a file, or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to n bytes at offset; returns fewer only at the end of the data.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) = 0;
  // Reads exactly n bytes at offset or raises EReadError ("Stream-Lesefehler").
  void ReadExact(std::uint64_t offset, void* buffer, std::size_t n);
  // Every byte from offset to the end.
  std::vector<std::uint8_t> ReadAll();
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// A file opened for reading. Opening raises EFOpenError "Datei <name> kann
// nicht geöffnet werden. <reason>" with the full file name; a read error
// raises EReadError.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Bytes read one after another, as far as their reader wants them.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Up to n of the next bytes; 0 only at the end of the data.
  virtual std::size_t Read(void* buffer, std::size_t n) = 0;
};

// A source read from its start.
class SourceStream final : public ByteStream {
 public:
  explicit SourceStream(ByteSource& source) : source_(source) {}
  std::size_t Read(void* buffer, std::size_t n) override;

 private:
  ByteSource& source_;
  std::uint64_t offset_ = 0;
};

// An open descriptor read as its bytes come: standard input, a pipe. It is
// neither opened nor closed here; a failed read raises Exception with the
// system's reason.
class DescriptorStream final : public ByteStream {
 public:
  explicit DescriptorStream(int fd) : fd_(fd) {}
  std::size_t Read(void* buffer, std::size_t n) override;
  // Reads no more: the descriptor is put on /dev/null, so that a writer at
  // the other end of a pipe ends now, on the closed pipe, rather than when
  // this process does.
  void StopReading();

 private:
  int fd_;
};

// The absolute form of a path, for messages that name the full file name.
std::string AbsolutePath(const std::string& path);

}  // namespace gq
