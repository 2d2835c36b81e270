#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/check-layers.sh against trees it must refuse and trees it must let
# pass: a copy of the program's folders with an include that reaches up
# from app/ or cli/, one-file trees for each rule of the table, and the
# real tree.
#   tests/tools/check-layers-test.sh <source root>
set -uo pipefail
root=$1
check=$root/tools/check-layers.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
bad() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs the check on a tree; expects it to pass (want "") or to fail with a
# line that names want.
expect() {
  local tree=$1 want=$2 what=$3 out rc
  out=$(bash "$check" "$tree" 2>&1)
  rc=$?
  if [[ -z $want ]]; then
    ((rc == 0)) || bad "$what: refused: $out"
  elif ((rc == 0)); then
    bad "$what: passed"
  elif [[ $out != *"$want"* ]]; then
    bad "$what: failed without \"$want\": $out"
  fi
}

# The program's folders as they are, then with an include added to a
# copy of one file.
copy=$scratch/copy
mkdir -p "$copy"
for folder in platform pictures engine documents measures sources app ui cli; do
  cp -r "$root/$folder" "$copy/"
done
expect "$copy" "" "the copied folders"
while IFS='|' read -r file include; do
  cp "$root/$file" "$copy/$file.orig"
  printf '%s\n' "$include" >>"$copy/$file"
  line=$(wc -l <"$copy/$file")
  expect "$copy" "$file:$line:" "$include in $file"
  mv "$copy/$file.orig" "$copy/$file"
done <<'CASES'
app/MosaicRequest.cpp|#include "ui/Glyphquilt.h"
app/MosaicRequest.cpp|#include <QWidget>
app/MosaicRequest.h|#include "cli/CliOptions.h"
cli/main.cpp|#include "ui/Glyphquilt.h"
cli/main.cpp|#include <QWidget>
cli/CliOptions.cpp|#include <cairo.h>
engine/GenerateMosaic.cpp|#include "documents/DocumentSink.h"
documents/CairoDocument.cpp|#include "measures/Likeness.h"
measures/Likeness.cpp|#include "app/MosaicRequest.h"
CASES

# One file per tree: its path, the include, and what the check answers
# (ok, or the words of the refusal).
n=0
while IFS='|' read -r file include answer; do
  n=$((n + 1))
  tree=$scratch/one$n
  dir=$(dirname "$tree/$file")
  mkdir -p "$dir"
  printf '// a source\n%s\n' "$include" >"$tree/$file"
  [[ $dir == "$tree" ]] || touch "$dir/Beside.h"
  if [[ $answer == ok ]]; then
    expect "$tree" "" "$include in $file"
  elif [[ $answer == *"not in the table"* ]]; then
    expect "$tree" "$file: $answer" "$file"
  else
    expect "$tree" "$file:2: $answer" "$include in $file"
  fi
done <<'CASES'
platform/A.cpp|#include <unicode/uchar.h>|ok
platform/A.cpp|#include "engine/A.h"|platform may not include "engine/A.h"
platform/A.cpp|#include "../ui/A.h"|"../ui/A.h" names a relative path
platform/A.cpp|#include "platform/../ui/A.h"|"platform/../ui/A.h" names a relative path
pictures/A.cpp|#include <png.h>|ok
pictures/A.cpp|#include "sources/A.h"|pictures may not include "sources/A.h"
engine/A.cpp|#include "platform/A.h"|ok
engine/A.cpp|#include "Beside.h"|ok
engine/A.cpp|#include "Elsewhere.h"|"Elsewhere.h" is not beside engine/A.cpp
engine/A.cpp|#include <vector>|ok
engine/A.cpp|#include <sys/stat.h>|ok
engine/A.cpp|#include <zlib.h>|engine may not include <zlib.h>
engine/A.cpp|#include <png.h>|engine may not include <png.h>
engine/A.cpp|#include "pictures/A.h"|engine may not include "pictures/A.h"
engine/A.cpp|  #  include   "documents/A.h"|engine may not include "documents/A.h"
engine/A.cpp|#include FT_FREETYPE_H|engine may not include <freetype/FT_FREETYPE_H>
engine/A.cpp|#include SOME_HEADER|an include the table cannot read
documents/A.cpp|#include <pango/pangocairo.h>|ok
documents/A.cpp|#include FT_FREETYPE_H|ok
documents/A.cpp|#include <QImage>|documents may not include <QImage>
documents/A.cpp|#include "sources/A.h"|documents may not include "sources/A.h"
sources/A.cpp|#include "documents/A.h"|sources may not include "documents/A.h"
sources/A.cpp|#include <cairo.h>|sources may not include <cairo.h>
measures/A.cpp|#include "documents/A.h"|ok
measures/A.cpp|#include "pictures/A.h"|ok
measures/A.cpp|#include "sources/A.h"|measures may not include "sources/A.h"
measures/A.cpp|#include <cairo.h>|measures may not include <cairo.h>
sources/A.cpp|#include "measures/A.h"|sources may not include "measures/A.h"
app/A.cpp|#include "measures/A.h"|ok
app/A.cpp|#include "documents/A.h"|ok
app/A.cpp|#include <unistd.h>|ok
app/A.cpp|#include "ui/A.h"|app may not include "ui/A.h"
app/A.cpp|#include "cli/A.h"|app may not include "cli/A.h"
app/A.cpp|#include <QWidget>|app may not include <QWidget>
app/A.cpp|#include <cairo.h>|app may not include <cairo.h>
app/A.cpp|#include "tests/support/A.h"|app may not include "tests/support/A.h"
ui/qt/A.cpp|#include <QImage>|ok
ui/qt/A.cpp|#include "ui/A.h"|ui/qt may not include "ui/A.h"
ui/qt/A.cpp|#include "app/A.h"|ui/qt may not include "app/A.h"
ui/A.cpp|#include "app/A.h"|ok
ui/A.cpp|#include <QWidget>|ok
ui/A.cpp|#include <cairo.h>|ui may not include <cairo.h>
ui/A.cpp|#include "cli/A.h"|ui may not include "cli/A.h"
cli/A.cpp|#include "app/A.h"|ok
cli/A.cpp|#include "ui/A.h"|cli may not include "ui/A.h"
cli/A.cpp|#include "ui/qt/A.h"|cli may not include "ui/qt/A.h"
cli/A.cpp|#include <QCoreApplication>|cli may not include <QCoreApplication>
tests/ui/A.cpp|#include "ui/A.h"|ok
tests/ui/A.cpp|#include <gtest/gtest.h>|ok
tests/ui/A.cpp|#include "support/A.h"|ok
bench/A.cpp|#include <QApplication>|ok
fuzz/A.cpp|#include "engine/A.h"|ok
gallery/A.cpp|#include <vector>|gallery is not in the table of layers
A.cpp|#include <vector>|the top folder is not in the table of layers
CASES

# And the real tree passes.
expect "$root" "" "the source tree"

((failures == 0)) || {
  echo "check-layers-test: $failures case(s) wrong" >&2
  exit 1
}
