# SPDX-License-Identifier: MIT
# The fuzz targets: <name>_fuzzer.cpp with its seeds in corpus/<name>/.
set(glyphquilt_fuzz_targets bitmap jpeg png webp tiff gif text int_convert)
