#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Holds every #include of the program's folders to the table of layers: a
# folder may include its own headers and those of the layers beneath it,
# and only the outside libraries its layer is built on. tests/, bench/ and
# fuzz/ stand above every layer and may include any of them. Every folder
# that holds C or C++ sources is read; a source in a folder the table does
# not name is an error, so that a new folder is never left unchecked.
# Prints each include that breaks the table and fails when there is one.
#   tools/check-layers.sh [source root]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

everything="platform pictures engine documents measures sources app ui/qt ui cli"
# folder -> the project folders its files may include
declare -A uses=(
  [platform]="platform"
  [pictures]="pictures platform"
  [engine]="engine platform"
  [documents]="documents engine platform"
  [measures]="measures documents pictures engine platform"
  [sources]="sources pictures engine platform"
  [app]="app measures sources documents pictures engine platform"
  [ui/qt]="ui/qt pictures platform"
  [ui]="ui ui/qt app measures sources documents pictures engine platform"
  [cli]="cli app measures sources documents pictures engine platform"
  # The test helpers are included as support/..., from tests/ and bench/.
  [tests]="$everything support"
  [bench]="$everything support"
  [fuzz]="$everything"
)
# folder -> the outside libraries it may include, as patterns of <...> names
qt="Q* Qt*/*"
drawing="cairo*.h cairo/* pango/* fontconfig/* ft2build.h freetype/*"
declare -A libraries=(
  [platform]="unicode/*"
  [pictures]="jpeglib.h jerror.h png.h pngconf.h webp/* tiff*.h gif_lib.h"
  [engine]=""
  [documents]="$drawing zlib.h"
  # The measures draw with cairo through the handles of documents/.
  [measures]=""
  [sources]=""
  [app]=""
  [ui/qt]="$qt"
  [ui]="$qt"
  [cli]=""
  [tests]="*"
  [bench]="*"
  [fuzz]="*"
)
# The C++ standard library, C's and POSIX's headers: every layer may use
# them. Any other <...> name is an outside library, allowed only where the
# table above names it.
system_header() {
  case $1 in
    *.h | */*) ;;
    [a-z]*) [[ $1 =~ ^[a-z_]+$ ]] && return 0 ;;
  esac
  case $1 in
    assert.h | complex.h | ctype.h | errno.h | fenv.h | float.h | inttypes.h | iso646.h | limits.h | \
      locale.h | math.h | setjmp.h | signal.h | stdalign.h | stdarg.h | stdatomic.h | stdbool.h | \
      stddef.h | stdint.h | stdio.h | stdlib.h | stdnoreturn.h | string.h | tgmath.h | threads.h | \
      time.h | uchar.h | wchar.h | wctype.h) return 0 ;;
    aio.h | arpa/inet.h | cpio.h | dirent.h | dlfcn.h | fcntl.h | fnmatch.h | glob.h | grp.h | \
      iconv.h | langinfo.h | libgen.h | malloc.h | monetary.h | netdb.h | net/*.h | netinet/*.h | \
      nl_types.h | poll.h | pthread.h | pwd.h | regex.h | sched.h | search.h | semaphore.h | spawn.h | \
      strings.h | sys/*.h | syslog.h | tar.h | termios.h | ulimit.h | unistd.h | utime.h | utmpx.h | \
      wordexp.h) return 0 ;;
  esac
  return 1
}

# The folder a source or an include belongs to, in $folder: ui/qt, else the
# first part of its path (empty for a file at the top).
folder_of() {
  case $1 in
    ui/qt/*) folder=ui/qt ;;
    */*) folder=${1%%/*} ;;
    *) folder="" ;;
  esac
}

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}
files=()
while IFS= read -r file; do
  file=${file#./}
  folder_of "$file"
  if [[ -n ${uses[$folder]+x} ]]; then
    files+=("$file")
  else
    fail "$file: ${folder:-the top folder} is not in the table of layers"
  fi
done < <(find . \( -path './build*' -o -path './.*' -o -path ./tests/data -o -path ./fuzz/corpus \) -prune \
           -o -type f \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' \
           -o -name '*.cpp' -o -name '*.cxx' -o -name '*.inc' \) -print | sort)

# The patterns of the table are matched, never expanded to file names.
set -f
# One line per include: file:line:text.
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  n=${rest%%:*}
  inc=${rest#*:}
  folder_of "$file"
  layer=$folder
  if [[ $inc =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    target=${BASH_REMATCH[1]}
    if [[ /$target/ == */../* || /$target/ == */./* ]]; then
      fail "$file:$n: \"$target\" names a relative path"
    elif [[ $target == */* ]]; then
      folder_of "$target"
      ok=0
      for allowed in ${uses[$layer]}; do [[ $folder == "$allowed" ]] && ok=1; done
      # glyphquilt/Version.h is generated into the build tree for every layer.
      [[ $target == glyphquilt/Version.h ]] && ok=1
      ((ok)) || fail "$file:$n: $layer may not include \"$target\""
    elif [[ ! -e ${file%/*}/$target ]]; then
      # A name without a folder is a header beside the source.
      fail "$file:$n: \"$target\" is not beside $file"
    fi
    continue
  fi
  if [[ $inc =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
    target=${BASH_REMATCH[1]}
  elif [[ $inc =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]+(FT_[A-Z0-9_]+_H)([[:space:]]|$) ]]; then
    # FreeType names its headers by macros that ft2build.h defines.
    target=freetype/${BASH_REMATCH[1]}
  else
    fail "$file:$n: an include the table cannot read"
    continue
  fi
  system_header "$target" && continue
  ok=0
  for pattern in ${libraries[$layer]}; do
    # shellcheck disable=SC2053
    [[ $target == $pattern ]] && ok=1
  done
  ((ok)) || fail "$file:$n: $layer may not include <$target>"
done < <(((${#files[@]})) && grep -Hn '^[[:space:]]*#[[:space:]]*include' "${files[@]}")

if ((failures)); then
  echo "check-layers: $failures include(s) outside the table of layers" >&2
  exit 1
fi
