#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a fresh folder and checks what a desktop reads
# there: the menu entry and the metainfo pass their validators, and every
# program, icon and desktop id they name is installed where it belongs; and
# what a shell user reads: man finds both manual pages in the tree, and
# bash-completion loads the completion of glyphquilt-cli from it.
#   check-install.sh <cmake> <build dir> <completion folder, relative to the prefix>
set -euo pipefail
cmake=$1 build=$2 completion_dir=$3
id=org.glyphquilt.Glyphquilt
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml
[[ -f $desktop ]] || fail "no $desktop"
[[ -f $metainfo ]] || fail "no $metainfo"

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $id.metainfo.xml"

# The programs the menu entry starts and the metainfo provides.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[[ -n $exec_name ]] || fail "no Exec line"
binaries=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo")
for b in $exec_name $binaries glyphquilt glyphquilt-cli; do
  [[ -x $prefix/bin/$b ]] || fail "bin/$b is not installed"
done
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || fail "the metainfo does not launch $id.desktop"
grep -qx "Icon=$id" "$desktop" || fail "the menu entry does not name the icon $id"

# The icon in each size, a PNG of that size, and the scalable one.
for n in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${n}x${n}/apps/$id.png
  [[ -f $png ]] || fail "no icon ${n}x${n}"
  b=($(od -An -tu1 -N24 "$png"))
  [[ ${b[1]} == 80 && ${b[2]} == 78 && ${b[3]} == 71 ]] || fail "icon ${n}x${n} is not a PNG"
  w=$(( (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19] ))
  h=$(( (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23] ))
  [[ $w == "$n" && $h == "$n" ]] || fail "icon ${n}x${n} is ${w}x${h}"
done
grep -q "<svg" "$share/icons/hicolor/scalable/apps/$id.svg" || fail "no scalable icon"

# man looks the pages up by name in the tree's manual folder.
for page in glyphquilt glyphquilt-cli; do
  found=$(MANPATH=$share/man man -w "$page" 2>/dev/null) || fail "man does not find $page in $share/man"
  [[ $found == "$share/man/man1/$page.1.gz" ]] || fail "man finds $page as $found"
  MANPATH=$share/man MANWIDTH=80 man "$page" 2>/dev/null | grep -q "^NAME" || fail "man does not show $page"
done

# bash-completion loads a command's completion on its first <Tab> from the
# completions folder of each of XDG_DATA_DIRS: the function it registers
# must come from the installed file (not from one installed on the system).
completion=$prefix/$completion_dir/glyphquilt-cli
[[ -f $completion ]] || fail "no completion in $completion_dir"
framework=/usr/share/bash-completion/bash_completion
if [[ -f $framework && $completion_dir == share/bash-completion/completions ]]; then
  loaded_from=$(XDG_DATA_DIRS=$share BASH_COMPLETION_USER_DIR=$prefix/none bash -c '
    source "$1" >/dev/null 2>&1
    __load_completion glyphquilt-cli || exit 1
    [[ $(complete -p glyphquilt-cli) =~ -F\ ([^ ]+) ]] || exit 1
    shopt -s extdebug
    declare -F "${BASH_REMATCH[1]}" | cut -d" " -f3-' _ "$framework") \
    || fail "bash-completion loads no completion of glyphquilt-cli from $share"
  [[ $loaded_from == "$completion" ]] || fail "bash-completion loads glyphquilt-cli's completion from $loaded_from"
fi

echo "check-install: installed tree is complete and valid"
