// SPDX-License-Identifier: MIT
#include "platform/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"

namespace gq {

namespace {
[[noreturn]] void Fail(int err) { throw EInOutError(InOutCodeFromErrno(err)); }
}  // namespace

// The one buffer is kept for every later Create and CountOnly.
TextFileWriter::TextFileWriter() : buffer_(new char[kBufferSize]) {}

TextFileWriter::~TextFileWriter() { CloseQuietly(); }

void TextFileWriter::Create(const std::string& path) {
  // Closing quietly drops any failure of the previous file.
  CloseQuietly();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail(errno);
  fd_ = fd;
  counting_ = false;
  flushed_ = 0;
  used_ = 0;
}

void TextFileWriter::CountOnly() {
  CloseQuietly();
  counting_ = true;
  flushed_ = 0;
  used_ = 0;
}

void TextFileWriter::Flush() {
  // The bytes are counted before they are written, so Written includes bytes whose write then
  // fails.
  flushed_ += static_cast<std::int64_t>(used_);
  if (counting_) {
    used_ = 0;
    return;
  }
  std::size_t done = 0;
  while (done < used_) {
    ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      // The buffer is emptied before raising, so a later Flush from CloseQuietly does not write
      // the same bytes again.
      used_ = 0;
      Fail(err);
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

void TextFileWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // Flushing only when the buffer is full means a Write that fills it exactly leaves it full
    // until the next Write or Close.
    if (used_ == kBufferSize) Flush();
    std::size_t n = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void TextFileWriter::WriteLine(std::string_view bytes) {
  Write(bytes);
  Write("\r\n");
}

void TextFileWriter::Close() {
  if (counting_) {
    // When counting, Flush only moves the bytes into flushed_, so Written stays correct after
    // Close.
    Flush();
    counting_ = false;
    return;
  }
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  int fd = fd_;
  fd_ = -1;
  // An EINTR from close is not reported; the descriptor counts as closed either way.
  if (::close(fd) != 0 && errno != EINTR) Fail(errno);
}

void TextFileWriter::CloseQuietly() noexcept {
  if (counting_) {
    counting_ = false;
    flushed_ += static_cast<std::int64_t>(used_);
    used_ = 0;
    return;
  }
  if (fd_ < 0) return;
  // What was written before the failure stays in the file.
  try {
    Flush();
  } catch (...) {
  }
  ::close(fd_);
  fd_ = -1;
  used_ = 0;
}

}  // namespace gq
