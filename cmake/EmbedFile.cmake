# SPDX-License-Identifier: MIT
# Writes a C++ source defining a function that returns the bytes of a file.
#   cmake -DINPUT=<file> -DOUTPUT=<cpp> -DFUNCTION=<name> -P EmbedFile.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n#include <cstdint>\n#include <span>\n\nnamespace gq {\nnamespace {\nconst std::uint8_t kBytes[] = {\n${bytes}\n};\n}  // namespace\n\nstd::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }\n\n}  // namespace gq\n")
