#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program under Xvfb and clicks "Preview...": the window
# "Glyphquilt Preview" appears and shows the built-in mosaic (a grab of it
# has dark letters on white); a new grid size typed into its box changes
# what the preview shows. Nothing is written meanwhile.
#   xvfb_preview_test.sh PROGRAM WINDOW_GRAB [SCREENSHOT.png]
set -euo pipefail

program=$(realpath "${1:?usage: xvfb_preview_test.sh PROGRAM WINDOW_GRAB [SCREENSHOT.png]}")
grab=$(realpath "${2:?usage: xvfb_preview_test.sh PROGRAM WINDOW_GRAB [SCREENSHOT.png]}")
screenshot=${3:-}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "xvfb preview test: $tool is missing" >&2; exit 1; }
done

# shellcheck source=xvfb_server.sh
source "$(dirname "$0")/xvfb_server.sh"
begin_xvfb_test "xvfb preview test"

start_xvfb 1600x900x24

mkdir "$work/run"
cd "$work/run"
QT_QPA_PLATFORM=xcb "$program" >"$work/log" 2>&1 &
app_pid=$!

visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# Grabs the preview until two grabs a moment apart agree (the drawing is
# done); prints what the grab tool tells of the last.
settled_grab() {
  local file=$1 last= now
  for _ in $(seq 100); do
    now=$("$grab" "$preview" "$file") || fail "no grab of the preview"
    [[ $now == "$last" ]] && { echo "$now"; return 0; }
    last=$now
    sleep 0.3
  done
  fail "the preview did not settle"
}

wait_for visible '^Glyphquilt Generator [0-9.]* \['
window=$(xdotool search --onlyvisible --name '^Glyphquilt Generator [0-9.]* \[' | head -n1)
# "Preview..." is at 451, 464, 100 x 25 in the client area.
xdotool mousemove --window "$window" 501 476 click 1
wait_for visible '^Glyphquilt Preview$'
preview=$(xdotool search --onlyvisible --name '^Glyphquilt Preview$' | head -n1)
sleep 0.5
read -r w h white dark first < <(settled_grab "$work/first.png")
echo "xvfb preview test: the preview is $w x $h, $white of it white, $dark dark"
# The built-in mosaic: dark letters on a white page that fills much of the
# view.
awk -v w="$white" -v d="$dark" 'BEGIN { exit !(w > 0.2 && d > 0.01) }' \
  || fail "the preview shows no mosaic ($white white, $dark dark)"
if [[ -n $screenshot ]]; then
  # Both windows, from the main window's left edge to the screen's right.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  "$grab" "$(xwininfo -root | awk '/Window id:/ { print $4 }')" "$screenshot" \
    $((X - 8)) $((Y - 8)) $((1600 - X + 8)) 640 >/dev/null
fi

# A grid of 12 for 6: the box "Mosaic Grid Size" at 250, 505, 33 x 21.
xdotool mousemove --window "$window" 266 515 click --repeat 3 1
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" --delay 30 "12"
# The new drawing may take a while (a sanitizer's build is slow): wait for
# the preview to change, then for it to settle.
changed=
for _ in $(seq 100); do
  read -r _ _ _ _ now < <("$grab" "$preview" "$work/second.png") || fail "no grab of the preview"
  [[ $now != "$first" ]] && { changed=1; break; }
  sleep 0.3
done
[[ -n $changed ]] || fail "the preview did not change with the grid size"
read -r _ _ _ dark_after second < <(settled_grab "$work/second.png")
echo "xvfb preview test: after grid 12, $dark_after of it dark"
[[ ! -e $work/run/output.htm ]] || fail "the preview wrote output.htm"
echo "xvfb preview test: the preview follows the grid size"
