#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program under Xvfb, clicks "Export...", types a PDF file
# name into the save dialog and presses Return; checks that the PDF is
# written and handed to xdg-open (a stub first on PATH).
set -euo pipefail

program=$(realpath "${1:?usage: xvfb_export_test.sh PROGRAM}")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "xvfb export test: $tool is missing" >&2; exit 1; }
done

# shellcheck source=xvfb_server.sh
source "$(dirname "$0")/xvfb_server.sh"
begin_xvfb_test "xvfb export test"

# The server names a display it has taken itself: servers started side by
# side never share one (and one's authorization).
start_xvfb 1024x768x24

mkdir "$work/bin" "$work/run"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
cd "$work/run"
PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb "$program" >"$work/log" 2>&1 &
app_pid=$!

visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

wait_for visible '^Glyphquilt Generator [0-9.]* \['
window=$(xdotool search --onlyvisible --name '^Glyphquilt Generator [0-9.]* \[' | head -n1)
# "Export..." is at 343, 464, 100 x 25 in the client area.
xdotool mousemove --window "$window" 393 476 click 1
# The save dialog opens with the focus in its file name box.
other_focused() {
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null) && [[ -n $focus && $focus != "$window" ]]
}
wait_for other_focused
sleep 0.5
xdotool type --delay 20 "$work/run/poster.pdf"
xdotool key Return
wait_for test -s "$work/opened"

[[ $(cat "$work/opened") == "$work/run/poster.pdf" ]] || fail "xdg-open got '$(cat "$work/opened")'"
[[ $(head -c 5 "$work/run/poster.pdf") == "%PDF-" ]] || fail "poster.pdf is not a PDF"
echo "xvfb export test: $(stat -c %s "$work/run/poster.pdf") bytes of PDF written and opened"
