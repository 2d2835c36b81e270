// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gq {

// Sequential text-file output: the file is created, or emptied when it
// exists, and written through a fixed buffer that is flushed when full and on
// Close. Lines end in CR LF. Every failed create, write or close raises
// EInOutError with the input/output code of the failure.
class TextFileWriter {
 public:
  // Large enough that the system's per-write work does not show beside the
  // formatting of the cells; the whole document is never held.
  static constexpr std::size_t kBufferSize = 1024 * 1024;

  TextFileWriter();
  ~TextFileWriter();  // closes quietly, if still open
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void Create(const std::string& path);
  // Opens no file: the bytes written from here on are only counted, as
  // many as a file created instead would hold.
  void CountOnly();
  // The bytes written since Create or CountOnly.
  std::int64_t Written() const { return flushed_ + static_cast<std::int64_t>(used_); }
  void Write(std::string_view bytes);
  void WriteLine(std::string_view bytes);
  // Room for writing up to n bytes straight into the buffer (n <= kBufferSize);
  // Commit(n) then marks them written.
  char* Reserve(std::size_t n) {
    if (used_ + n > kBufferSize) Flush();
    return buffer_.get() + used_;
  }
  void Commit(std::size_t n) { used_ += n; }
  void Close();
  // Closes after a failure elsewhere: writes out what is buffered as far as
  // it can, never raises, and keeps the file on disk.
  void CloseQuietly() noexcept;

 private:
  void Flush();

  int fd_ = -1;
  bool counting_ = false;
  std::int64_t flushed_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace gq
