#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that are missing for building (and, with
# "test", for testing; "fuzz", for fuzzing; "fixtures", for remaking test
# files; "bench", for the baselines of the picture benchmark) Glyphquilt.
# Runs apt-get as root or through sudo.
set -euo pipefail

# "file" and dpkg-dev (with build-essential): "cpack -G DEB" finds the
# package's dependencies with dpkg-shlibdeps.
# fonts-liberation: the window's captions are laid out for Arial's metrics.
# The picture libraries: libjpeg, libpng, libwebp (with libwebpdemux), libtiff, giflib.
# cairo, Pango, fontconfig and FreeType: the SVG, PDF and PNG documents
# (documents/); fonts-dejavu-core gives them a font on a bare system.
# ICU: the rules of Unicode for --unicode (platform/Unicode.cpp).
packages=(build-essential cmake pkg-config libjpeg-dev libpng-dev libwebp-dev libtiff-dev libgif-dev
          qt6-base-dev libgl-dev file fonts-liberation
          libcairo2-dev libpango1.0-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core
          libicu-dev)
if [[ ${1:-} == test ]]; then
  # tests/install: mandoc, groff-base and man-db lint and show the manual
  # pages, bash-completion runs the completion, lintian checks the package.
  # twm and x11-utils (xwininfo): the window in a window manager's frame.
  # fonts-wqy-microhei and fonts-noto-color-emoji: Chinese and emoji for the
  # Unicode documents, so that no character of their texts lacks a font.
  # python3-numpy and python3-pil: the reference of --likeness's figures.
  # tesseract-ocr and tesseract-ocr-eng: bench_flow reads the flowing
  # mosaics back.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool twm x11-utils chromium
             appstream desktop-file-utils e2fsprogs fonts-dejavu-core fonts-dejavu-extra clang-format-14
             poppler-utils libxml2-utils fonts-wqy-microhei fonts-noto-color-emoji
             mandoc groff-base man-db bash-completion lintian
             python3-numpy python3-pil tesseract-ocr tesseract-ocr-eng)
elif [[ ${1:-} == fuzz ]]; then
  # The libFuzzer targets (fuzz/CMakeLists.txt).
  packages+=(clang libclang-rt-14-dev)
elif [[ ${1:-} == fixtures ]]; then
  # Remaking the JPEG, WebP, TIFF and GIF test files and the fuzz seeds
  # (tools/make-jpeg-fixtures.sh, tools/make-picture-fixtures.sh,
  # fuzz/make-corpus.sh) and the pictures of resources/tools; the tests and
  # the build only read the committed files.
  packages+=(libjpeg-turbo-progs python3 imagemagick fonts-dejavu-core webp libtiff-tools gifsicle)
elif [[ ${1:-} == bench ]]; then
  # bench_picture_load times our readers against pngtopnm and dwebp.
  packages+=(netpbm webp)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "install-deps: missing packages ${missing[*]}; run as root or install sudo" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
