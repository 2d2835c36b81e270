#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Holds every #include of the program's folders to the table of layers: a
# folder may include its own headers and those of the layers beneath it,
# and only the outside libraries its layer is built on. Prints each include
# that breaks the table and fails when there is one.
#   tools/check-layers.sh [source root]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# folder -> the project folders its files may include
declare -A uses=(
  [platform]="platform"
  [pictures]="pictures platform"
  [engine]="engine platform"
  [documents]="documents engine platform"
  [sources]="sources pictures engine platform"
  [app]="app sources documents pictures engine platform"
  [ui/qt]="ui/qt pictures platform"
  [ui]="ui ui/qt app sources documents pictures engine platform"
  [cli]="cli app sources documents pictures engine platform"
)
# folder -> the outside libraries it may include, as patterns of <...> names
declare -A libraries=(
  [platform]="unicode/*"
  [pictures]="jpeglib.h jerror.h png.h pngconf.h webp/* tiff*.h gif_lib.h"
  [engine]=""
  [documents]="cairo*.h cairo/* pango/* fontconfig/* ft2build.h freetype/*"
  [sources]=""
  [app]=""
  [ui/qt]="Q* Qt*/*"
  [ui]="Q* Qt*/*"
  [cli]=""
)
# Names that are outside libraries wherever they appear.
outside='^(Q[A-Za-z]*|Qt[A-Za-z]*/.*|jpeglib\.h|jerror\.h|png\.h|pngconf\.h|webp/.*|tiff.*\.h|gif_lib\.h|cairo.*|pango/.*|fontconfig/.*|ft2build\.h|freetype/.*|utf8proc\.h|unicode/.*|glib.*|gtest/.*|gmock/.*|benchmark/.*)$'

folder_of() {
  case $1 in
    ui/qt/*) echo ui/qt ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

failures=0
while IFS= read -r file; do
  layer=$(folder_of "$file")
  [[ -n ${uses[$layer]+x} ]] || continue
  while IFS= read -r line; do
    n=${line%%:*}
    inc=${line#*:}
    if [[ $inc =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      if [[ $target == */* ]]; then
        dep=$(folder_of "$target")
        ok=0
        for allowed in ${uses[$layer]}; do [[ $dep == "$allowed" ]] && ok=1; done
        # glyphquilt/Version.h is generated into the build tree for every layer.
        [[ $target == glyphquilt/Version.h ]] && ok=1
        if ((!ok)); then
          echo "$file:$n: $layer may not include \"$target\""
          failures=$((failures + 1))
        fi
      fi
    elif [[ $inc =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      target=${BASH_REMATCH[1]}
      if [[ $target =~ $outside ]]; then
        ok=0
        for pattern in ${libraries[$layer]}; do
          # shellcheck disable=SC2053
          [[ $target == $pattern ]] && ok=1
        done
        if ((!ok)); then
          echo "$file:$n: $layer may not include <$target>"
          failures=$((failures + 1))
        fi
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find platform pictures engine documents sources ui cli -type f \
           \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

if ((failures)); then
  echo "check-layers: $failures include(s) outside the table of layers" >&2
  exit 1
fi
