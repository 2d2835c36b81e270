// SPDX-License-Identifier: MIT
#include "documents/GzipFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <vector>

#include "platform/Exceptions.h"

namespace gq {

// Streams the file through deflate in 64 KiB buffers; any failure ends in an EInOutError carrying
// the errno value.
void WriteGzipFile(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw EInOutError(errno);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    throw EInOutError(err);
  }
  // 15 bits of window, + 16 for gzip's wrapper.
  z_stream z{};
  // Compression level 9 and memory level 8. If initialisation fails it is reported as ENOMEM, and
  // the loop never runs.
  int failure =
      deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK ? 0 : ENOMEM;
  std::vector<unsigned char> plain(1 << 16), packed(1 << 16);
  for (bool end = failure != 0; !end && failure == 0;) {
    const ssize_t n = ::read(in, plain.data(), plain.size());
    if (n < 0) {
      // An interrupted read is simply retried.
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    // A read of zero bytes marks the end of input; Z_FINISH then flushes what deflate still holds,
    // along with the gzip trailer.
    end = n == 0;
    z.next_in = plain.data();
    z.avail_in = static_cast<uInt>(n);
    // deflate is called again whenever it fills the whole output buffer, since more output may
    // still be waiting.
    do {
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      deflate(&z, end ? Z_FINISH : Z_NO_FLUSH);
      const std::size_t made = packed.size() - z.avail_out;
      for (std::size_t done = 0; done < made && failure == 0;) {
        const ssize_t w = ::write(out, packed.data() + done, made - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          // A write that returns zero is treated as running out of space.
          failure = w < 0 ? errno : ENOSPC;
          break;
        }
        done += static_cast<std::size_t>(w);
      }
    } while (z.avail_out == 0 && failure == 0);
  }
  deflateEnd(&z);
  ::close(in);
  // A failure to close the output is reported only when nothing failed before it, so the first
  // error found is the one thrown.
  if (::close(out) != 0 && failure == 0) failure = errno;
  if (failure != 0) throw EInOutError(failure);
}

}  // namespace gq
