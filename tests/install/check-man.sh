#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lints the manual pages as Debian's tools read them: mandoc -Tlint and
# groff -ww must have nothing to say about a source page, man must show the
# compressed page that is installed without a warning, the pages carry the
# project's version, and the page of glyphquilt-cli documents every option
# that its --help lists.
#   check-man.sh <glyphquilt-cli> <version> <folder of the compressed pages> <page>...
set -euo pipefail
cli=$1 version=$2 built=$3
shift 3
fail() { echo "check-man: $*" >&2; exit 1; }
for tool in mandoc groff man; do
  command -v $tool >/dev/null || fail "$tool is missing (tools/install-deps.sh test installs it)"
done

# The options in the option lines of a text: lines that start with a dash
# after their indentation, as in --help and in the OPTIONS of a page.
options_of() {
  grep -E '^ +-' | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u
}

for page in "$@"; do
  name=$(basename "$page")
  lint=$(mandoc -Tlint "$page" 2>&1) || true
  [[ -z $lint ]] || fail "mandoc -Tlint on $name:"$'\n'"$lint"
  lint=$(groff -ww -z -man "$page" 2>&1) || true
  [[ -z $lint ]] || fail "groff -ww on $name:"$'\n'"$lint"

  gz=$built/$name.gz
  [[ -f $gz ]] || fail "$gz has not been built"
  gzip -t "$gz" || fail "$gz is no gzip file"
  shown=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$gz" 2>"$built/$name.err") \
    || fail "man -l $gz failed"
  [[ ! -s $built/$name.err ]] || fail "man -l $gz warns:"$'\n'"$(cat "$built/$name.err")"
  rm -f "$built/$name.err"
  grep -q '^NAME' <<<"$shown" || fail "man -l $gz shows no NAME section"

  th=$(grep -m1 '^\.TH' "$page")
  [[ $th == *"\"Glyphquilt $version\""* ]] || fail "$name: '$th' does not name Glyphquilt $version"
done

# Each option of --help in the OPTIONS section of the page of glyphquilt-cli.
cli_page=
for page in "$@"; do [[ $(basename "$page") == glyphquilt-cli.1 ]] && cli_page=$page; done
[[ -n $cli_page ]] || fail "no page glyphquilt-cli.1 among $*"
documented=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$cli_page" 2>/dev/null \
  | sed -n '/^OPTIONS/,/^[A-Z]/p' | options_of)
[[ -n $documented ]] || fail "no options found in the page of glyphquilt-cli"
listed=$("$cli" --help | options_of)
[[ -n $listed ]] || fail "no options found in glyphquilt-cli --help"
missing=$(comm -23 <(echo "$listed") <(echo "$documented"))
[[ -z $missing ]] || fail "glyphquilt-cli.1 does not document" $missing
echo "check-man: $# pages lint clean; glyphquilt-cli.1 documents all $(wc -l <<<"$listed") options of --help"
