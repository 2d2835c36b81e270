#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Converts the BMP Suite's reference PNG pictures into files the tests read
# without a PNG decoder: NAME.ppm, binary PPM with 8 bits per channel, and for
# a picture with transparency also NAME.alpha.pgm, its alpha channel (the
# colour of a fully transparent pixel means nothing). Needs ImageMagick's
# convert and identify. Run it again after adding a reference picture.
set -euo pipefail
cd "$(dirname "$0")/../tests/data/bmpsuite"
rm -rf reference-ppm
mkdir reference-ppm
for png in reference/*.png; do
  name=$(basename "$png" .png)
  convert "$png" -alpha off -depth 8 "ppm:reference-ppm/$name.ppm"
  if [[ $(identify -format '%A' "$png") != False ]]; then
    convert "$png" -alpha extract -depth 8 "pgm:reference-ppm/$name.alpha.pgm"
  fi
done
