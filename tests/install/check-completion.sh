#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the bash completion of glyphquilt-cli inside bash-completion's own
# framework, as bash would on <Tab>: each case sets COMP_WORDS, COMP_CWORD,
# COMP_LINE and COMP_POINT, calls the function the file registers and
# compares COMPREPLY with what it should offer, in a folder of files of
# every kind. Then the options it offers against those the manual page
# documents.
#   check-completion.sh <completion file> <glyphquilt-cli.1>
set -uo pipefail
completion=$(realpath "$1") page=$(realpath "$2")
fail() { echo "check-completion: $*" >&2; exit 1; }
command -v man >/dev/null || fail "man is missing (tools/install-deps.sh test installs man-db)"

framework=
if command -v pkg-config >/dev/null && pkg-config --exists bash-completion; then
  framework=$(pkg-config --variable=datadir bash-completion)/bash-completion/bash_completion
fi
[[ -f $framework ]] || framework=/usr/share/bash-completion/bash_completion
[[ -f $framework ]] || fail "bash-completion is missing (tools/install-deps.sh test installs it)"
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$completion"
registration=$(complete -p glyphquilt-cli 2>/dev/null) || fail "$completion registers no completion for glyphquilt-cli"
[[ $registration =~ -F\ ([^ ]+) ]] || fail "unexpected registration: $registration"
function=${BASH_REMATCH[1]}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch -- photo.jpg portrait.jpeg SCAN.TIFF still.tif pic.webp icon.ico anim.gif old.bmp pic.png -dash.png \
  notes.txt out.htm page.html vec.svg doc.pdf readme.md data.csv
mkdir sub && touch sub/inner.gif sub/inner.txt

# Completes LINE, the cursor at its end, and prints COMPREPLY sorted on one
# line. Bash splits the words at "=" as well as at blanks (COMP_WORDBREAKS),
# and so does this.
complete_line() {
  local line=$1 word
  COMP_WORDS=()
  for word in $line; do
    while [[ $word == *=* ]]; do
      [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  "$function" glyphquilt-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

pictures='-dash.png SCAN.TIFF anim.gif icon.ico old.bmp photo.jpg pic.png pic.webp portrait.jpeg still.tif sub'
# The line typed | what <Tab> offers
cases=(
  "glyphquilt-cli |$pictures"
  "glyphquilt-cli -p |$pictures"
  "glyphquilt-cli --picture=p|photo.jpg pic.png pic.webp portrait.jpeg"
  "glyphquilt-cli -q --skip-spaces |$pictures"
  "glyphquilt-cli -p photo.jpg sub/|sub/inner.gif"
  "glyphquilt-cli -- -|-dash.png"
  "glyphquilt-cli -t |notes.txt sub"
  "glyphquilt-cli --text sub/|sub/inner.txt"
  "glyphquilt-cli -o |-dash.png doc.pdf out.htm page.html pic.png sub vec.svg"
  "glyphquilt-cli --output=p|page.html pic.png"
  "glyphquilt-cli -t notes.txt --format svg -o v|vec.svg"
  "glyphquilt-cli --case |lower none upper"
  "glyphquilt-cli --case=|lower none upper"
  "glyphquilt-cli --case=u|upper"
  "glyphquilt-cli --format |html pdf png svg"
  "glyphquilt-cli --format=p|pdf png"
  "glyphquilt-cli --orientation |auto landscape portrait"
  "glyphquilt-cli --page A|A0 A1 A2 A3 A4 A5"
  "glyphquilt-cli --page=l|legal letter"
  "glyphquilt-cli --page |A0 A1 A2 A3 A4 A5 legal letter tabloid"
  "glyphquilt-cli --poster |A0 A1 A2 A3 A4 A5 legal letter tabloid"
  "glyphquilt-cli --poster=t|tabloid"
  "glyphquilt-cli --overlap |"
  "glyphquilt-cli --pos|--poster"
  "glyphquilt-cli --levels |"
  "glyphquilt-cli --grid-size=|"
  "glyphquilt-cli --font |"
  "glyphquilt-cli --width |"
  "glyphquilt-cli --margin |"
  "glyphquilt-cli --dpi |"
  "glyphquilt-cli --s|--skip-spaces --strict"
  "glyphquilt-cli -p photo.jpg --or|--orientation"
  "glyphquilt-cli --max|--max-size"
  "glyphquilt-cli --col|--color --colour"
  "glyphquilt-cli --background b|black blue"
  "glyphquilt-cli --foreground=w|white"
  "glyphquilt-cli --in|--invert"
  "glyphquilt-cli --tone |auto equalize none"
  "glyphquilt-cli --tone=e|equalize"
  "glyphquilt-cli --preset |classic photo text"
  "glyphquilt-cli --preset=p|photo"
  "glyphquilt-cli --gamma |"
  "glyphquilt-cli --threshold=|"
  "glyphquilt-cli --brightness |"
)
failed=0
for c in "${cases[@]}"; do
  line=${c%%|*} want=${c#*|}
  got=$(complete_line "$line")
  if [[ $got != "$want" ]]; then
    echo "check-completion: '$line<Tab>' offers '$got', not '$want'" >&2
    failed=1
  fi
done

# Every option of the manual page is offered after "-", and nothing else.
offered=$(complete_line "glyphquilt-cli -" | tr ' ' '\n' | LC_ALL=C sort)
documented=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | sed -n '/^OPTIONS/,/^[A-Z]/p' \
  | grep -E '^ +-' | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | LC_ALL=C sort -u)
[[ -n $documented ]] || fail "no options found in $page"
if [[ $offered != "$documented" ]]; then
  echo "check-completion: the options offered and those of $(basename "$page") differ:" >&2
  diff <(echo "$documented") <(echo "$offered") | grep '^[<>]' >&2
  failed=1
fi
((failed == 0)) || exit 1
echo "check-completion: ${#cases[@]} lines complete as they should; all $(wc -l <<<"$offered") options offered"
