#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package with cpack into a fresh folder and runs lintian
# on it: no error and no warning may remain. Also checks what lintian does
# not know to look for: the manual pages and the completion are in the
# package, and its changelog's latest entry is the package's version.
# Exits 77 (skipped) when lintian is not installed.
#   check-deb.sh <cpack> <build dir>
set -euo pipefail
cpack=$1 build=$2
fail() { echo "check-deb: $*" >&2; exit 1; }
if ! command -v lintian >/dev/null; then
  echo "check-deb: lintian is not installed (tools/install-deps.sh test installs it); skipped" >&2
  exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$out"/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack wrote no single .deb: ${debs[*]}"
deb=${debs[0]}

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for f in ./usr/bin/glyphquilt ./usr/bin/glyphquilt-cli \
         ./usr/share/man/man1/glyphquilt.1.gz ./usr/share/man/man1/glyphquilt-cli.1.gz \
         ./usr/share/bash-completion/completions/glyphquilt-cli \
         ./usr/share/doc/glyphquilt/copyright ./usr/share/doc/glyphquilt/changelog.gz; do
  grep -qxF "$f" <<<"$contents" || fail "$(basename "$deb") lacks $f"
done
version=$(dpkg-deb --field "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/glyphquilt/changelog.gz | gzip -dc >"$out/changelog"
entry=$(head -n1 "$out/changelog")
[[ $entry == "glyphquilt ($version) "* ]] \
  || fail "the changelog's latest entry '$entry' is not of version $version"

# Shown with the informational tags, which do not fail the check; lintian's
# note that it runs as root is no finding about the package.
status=0
lintian --fail-on error,warning --display-info --show-overrides "$deb" >"$out/lintian.txt" 2>&1 \
  || status=$?
grep -vx 'running with root privileges is not recommended!' "$out/lintian.txt" || true
((status == 0)) || fail "lintian finds errors or warnings in $(basename "$deb")"
echo "check-deb: $(basename "$deb") passes lintian $(lintian --print-version)"
