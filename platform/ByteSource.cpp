// SPDX-License-Identifier: MIT
#include "platform/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/Exceptions.h"

namespace gq {

// A short count from ReadAt can only mean that the data ends before offset + n.
void ByteSource::ReadExact(std::uint64_t offset, void* buffer, std::size_t n) {
  if (ReadAt(offset, buffer, n) != n) throw EReadError();
}

std::vector<std::uint8_t> ByteSource::ReadAll() {
  // The buffer is sized from Size() and trimmed to what ReadAt delivers, so fewer bytes come back
  // if the data ends sooner.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Size()));
  bytes.resize(ReadAt(0, bytes.data(), bytes.size()));
  return bytes;
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
  // memcpy may not be handed the null pointer of an empty buffer, even for 0 bytes.
  if (n == 0 || offset >= bytes_.size()) return 0;
  // Here offset is below the span's size, so the cast cannot truncate it.
  std::size_t avail = bytes_.size() - static_cast<std::size_t>(offset);
  if (n > avail) n = avail;
  std::memcpy(buffer, bytes_.data() + offset, n);
  return n;
}

std::size_t SourceStream::Read(void* buffer, std::size_t n) {
  // The offset advances by what was read, so each call continues where the last stopped; a return
  // of 0 means the end.
  const std::size_t got = source_.ReadAt(offset_, buffer, n);
  offset_ += got;
  return got;
}

std::size_t DescriptorStream::Read(void* buffer, std::size_t n) {
  for (;;) {
    // A read interrupted by a signal (EINTR) is retried; any other error raises Exception with the
    // system's reason, and 0 means the end of input.
    const ssize_t got = ::read(fd_, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw Exception(SystemReason(errno));
  }
}

void DescriptorStream::StopReading() {
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) return;  // the pipe closes with the process
  // dup2 puts /dev/null in place of fd_, so later reads return 0 and the pipe's read end is
  // closed, while fd_ stays a valid descriptor; if open returned fd_ itself, it already refers to
  // /dev/null.
  if (null != fd_) {
    ::dup2(null, fd_);
    ::close(null);
  }
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  // On failure the path comes back as given; otherwise "." and ".." are removed lexically, without
  // touching the file system.
  return ec ? path : abs.lexically_normal().string();
}

FileSource::FileSource(const std::string& path) {
  // Opened without blocking, so that a named pipe (which would wait for a
  // writer for ever) is refused like every other file that is not a plain one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  std::string reason;
  struct stat st {};
  if (fd < 0) {
    reason = SystemReason(errno);
  } else if (::fstat(fd, &st) != 0) {
    reason = SystemReason(errno);
  } else if (S_ISDIR(st.st_mode)) {
    reason = SystemReason(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    reason = "Die Datei ist keine gewöhnliche Datei";
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // fd_ is set only here, once the file is known to be regular, so the destructor closes only a
    // descriptor that opened successfully.
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return;
  }
  // Every failing branch closes the descriptor it opened before throwing.
  if (fd >= 0) ::close(fd);
  throw EFOpenError(Format(msg::kCannotOpen, {AbsolutePath(path), reason}), reason);
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t FileSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
  std::size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < n) {
    // pread reads at an absolute offset and moves no file position; it may return fewer bytes than
    // asked, so the loop continues until a return of 0 marks the end of the file.
    ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw EReadError();
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

}  // namespace gq
