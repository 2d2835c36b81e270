// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace gq {

// Writes the file at from, compressed by gzip (zlib's deflate in gzip's
// wrapper, no name and no time in its header, so that the same bytes always
// compress alike), to the file at to, which is created or emptied. Raises
// EInOutError with the system's error code.
void WriteGzipFile(const std::string& from, const std::string& to);

}  // namespace gq
