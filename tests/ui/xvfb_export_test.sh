#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program under Xvfb, clicks "Export...", types a PDF file
# name into the save dialog and presses Return; checks that the PDF is
# written and handed to xdg-open (a stub first on PATH).
set -euo pipefail

program=$(realpath "${1:?usage: xvfb_export_test.sh PROGRAM}")
if [[ -z ${GQ_IN_XVFB:-} ]]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "xvfb export test: $tool is missing" >&2; exit 1; }
  done
  GQ_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$(mktemp -d)
app_pid=
trap '[[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
cd "$work/run"
PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb "$program" >"$work/log" 2>&1 &
app_pid=$!

until_true() {
  for _ in $(seq 300); do
    "$@" && return 0
    kill -0 "$app_pid" 2>/dev/null || { echo "xvfb export test: the program ended" >&2; exit 1; }
    sleep 0.1
  done
  echo "xvfb export test: timed out waiting for: $*" >&2
  cat "$work/log" >&2
  exit 1
}
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

until_true visible '^Glyphquilt Generator [0-9.]* \['
window=$(xdotool search --onlyvisible --name '^Glyphquilt Generator [0-9.]* \[' | head -n1)
# "Export..." is at 343, 464, 100 x 25 in the client area.
xdotool mousemove --window "$window" 393 476 click 1
# The save dialog opens with the focus in its file name box.
other_focused() {
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null) && [[ -n $focus && $focus != "$window" ]]
}
until_true other_focused
sleep 0.5
xdotool type --delay 20 "$work/run/poster.pdf"
xdotool key Return
until_true test -s "$work/opened"

[[ $(cat "$work/opened") == "$work/run/poster.pdf" ]] \
  || { echo "xvfb export test: xdg-open got '$(cat "$work/opened")'" >&2; exit 1; }
[[ $(head -c 5 "$work/run/poster.pdf") == "%PDF-" ]] \
  || { echo "xvfb export test: poster.pdf is not a PDF" >&2; exit 1; }
echo "xvfb export test: $(stat -c %s "$work/run/poster.pdf") bytes of PDF written and opened"
