#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program under Xvfb in a fresh folder and drives it with
# xdotool, with no window manager or under twm (a frame around the window):
#  - the window's outer size, frame included, is 684 x 658, centred;
#  - Return on "Generate Glyphquilt!", reached with Tab from the text box,
#    writes output.htm there and hands it to xdg-open (a stub first on PATH
#    that records its argument);
#  - a large picture loaded with the keys (Return on "Load Pic...", the file
#    dialog, the scale question), a click on "Generate Glyphquilt!", and
#    while that run holds the window another click, Return and Space on the
#    button: only the one run opens its document.
#   xvfb_click_test.sh PROGRAM [twm]
set -euo pipefail

program=$(realpath "${1:?usage: xvfb_click_test.sh PROGRAM [twm]}")
wm=${2:-}
for tool in Xvfb xdotool xwininfo $wm; do
  command -v "$tool" >/dev/null || { echo "xvfb test: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
wm_pid=
cleanup() {
  local pid
  for pid in $app_pid $wm_pid $xvfb_pid; do
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "xvfb test${wm:+ ($wm)}: $*" >&2
  [[ -f $work/log ]] && cat "$work/log" >&2
  exit 1
}

# shellcheck source=xvfb_server.sh
source "$(dirname "$0")/xvfb_server.sh"
start_xvfb 1024x768x24

mkdir "$work/bin" "$work/run" "$work/pictures"
cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
STUB
chmod +x "$work/bin/xdg-open"

# An 8-bit gray bitmap of WIDTH x HEIGHT black pixels, one cell each.
black_bitmap() {
  local file=$1 w=$2 h=$3
  local stride=$(((w + 3) / 4 * 4))
  local data=$((stride * h)) offset=$((14 + 40 + 1024))
  le32() {
    local v=$1
    printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $(((v >> 8) & 255)))"
    printf "\\x$(printf %02x $(((v >> 16) & 255)))\\x$(printf %02x $(((v >> 24) & 255)))"
  }
  {
    printf 'BM'; le32 $((offset + data)); le32 0; le32 $offset
    le32 40; le32 "$w"; le32 "$h"; printf '\x01\x00\x08\x00'; le32 0; le32 "$data"
    le32 2835; le32 2835; le32 256; le32 0
    local i x
    for ((i = 0; i < 256; ++i)); do x=$(printf %02x $i); printf "\\x$x\\x$x\\x$x\\x00"; done
    head -c "$data" /dev/zero
  } >"$file"
}
# A million pixels, taken at 400 x 400: fewer cells than the question of a
# large document is asked for.
black_bitmap "$work/pictures/large.bmp" 1000 1000

if [[ -n $wm ]]; then
  # twm's own fonts may be missing; the server's built-in one always works.
  printf '%s\n' 'TitleFont "fixed"' 'ResizeFont "fixed"' 'MenuFont "fixed"' 'IconFont "fixed"' \
    'IconManagerFont "fixed"' 'RandomPlacement' >"$work/twmrc"
  root_children() { xwininfo -root -children | grep -c '^ *0x' || true; }
  before=$(root_children)
  "$wm" -f "$work/twmrc" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  # The manager is ready once it has made its own windows; a window mapped
  # before that would get no frame.
  for _ in $(seq 300); do
    (($(root_children) > before)) && break
    kill -0 "$wm_pid" 2>/dev/null || { cat "$work/wm.log" >&2; fail "$wm did not start"; }
    sleep 0.1
  done
  (($(root_children) > before)) || fail "$wm made no windows"
  sleep 0.5
fi

# The pointer away from where the window appears: no window manager's focus
# follows it into the window before the window has its size.
xdotool mousemove 0 0
cd "$work/run"
PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb "$program" >"$work/log" 2>&1 &
app_pid=$!


caption='^Glyphquilt Generator 1\.10 \['
find_window() {
  window=$(xdotool search --onlyvisible --name "$caption" 2>/dev/null | head -n1)
  [[ -n $window ]]
}
wait_for find_window
# Another visible window of the program than the main window, by caption.
find_dialog() {
  dialog=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "$window" | head -n1)
  [[ -n $dialog ]]
}
dialog_gone() { ! xwininfo -id "$dialog" 2>/dev/null | grep -q 'IsViewable'; }
# Keys go to the window with the input focus. A window manager gives it a
# moment after the dialog is shown, or leaves it to the pointer (twm), so
# the dialog is given the focus itself.
focus_on() {
  xdotool windowfocus "$1" 2>/dev/null || return 1
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]
}

# The outer window: the main window, or the frame the window manager put it
# in, whichever is a child of the root; its size with its X border.
field() { sed -n "s/^ *$1: *//p" <<<"$2" | head -n1; }
outer_geometry() {
  local id=$1 info
  while :; do
    info=$(xwininfo -children -id "$id")
    grep -q 'Parent window id: .*(the root window)' <<<"$info" && break
    id=$(sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$info")
  done
  info=$(xwininfo -id "$id")
  local border
  border=$(field 'Border width' "$info")
  # xwininfo's upper-left corner is the border's.
  echo "$(field 'Absolute upper-left X' "$info")" "$(field 'Absolute upper-left Y' "$info")" \
    "$(($(field Width "$info") + 2 * border))" "$(($(field Height "$info") + 2 * border))" "$id"
}
# The size holds once the window is shown, whatever the window manager
# sends after that; a second lets the manager carry out Qt's requests.
sleep 1
read -r outer_x outer_y outer_w outer_h outer_id < <(outer_geometry "$window")
[[ $outer_w == 684 && $outer_h == 658 ]] || fail "outer size $outer_w x $outer_h"
client=$(xwininfo -id "$window")
client_w=$(field Width "$client") client_h=$(field Height "$client")
if [[ -n $wm ]]; then
  [[ $outer_id != "$window" ]] || fail "the window has no frame"
  ((client_w < 684 && client_h < 658)) || fail "client area $client_w x $client_h fills the frame"
else
  [[ $client_w == 684 && $client_h == 658 ]] || fail "client area $client_w x $client_h"
fi
# Centred on the 1024 x 768 screen.
((outer_x >= 169 && outer_x <= 171 && outer_y >= 54 && outer_y <= 56)) ||
  fail "outer window at $outer_x, $outer_y"
echo "xvfb test${wm:+ ($wm)}: outer 684 x 658 at $outer_x, $outer_y, client $client_w x $client_h"

# Client-area coordinates of the controls (left + width / 2, top + height / 2).
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
memo=(500 160) generate=(423 604) donate=(628 604)
lines() { [[ -f $work/opened ]] && wc -l <"$work/opened" || echo 0; }
has_lines() { (($(lines) >= $1)); }

# The text box takes the focus; Tab walks from it through the window's
# controls, from the top left to the bottom right, to "Generate
# Glyphquilt!" (the twenty-third stop after it), and Return presses it.
click_at "${memo[@]}"
# shellcheck disable=SC2046
xdotool key $(printf 'Tab %.0s' $(seq 23)) Return
wait_for has_lines 1

# Tab three times more, past "About..." and "Donate..." around to "Load
# Pic...", and Return; the file dialog takes the name, the question that
# follows takes its default, 400 across (Return).
xdotool key Tab Tab Tab Return
wait_for find_dialog .
xdotool mousemove --window "$dialog" 40 40
wait_for focus_on "$dialog"
sleep 0.3
xdotool type --delay 20 "$work/pictures/large.bmp"
xdotool key Return
wait_for dialog_gone
wait_for find_dialog "$caption"
xdotool mousemove --window "$dialog" 40 40
wait_for focus_on "$dialog"
sleep 0.3
xdotool key Return
wait_for dialog_gone

# A run takes less time than xdotool needs for a click, so the program is
# held (stopped) while the click on "Generate Glyphquilt!" and the input
# after it are made: they wait in the server's queue behind that click, as
# input made while a run holds the window does, and the run starts when the
# program goes on.
document="$work/pictures/output.htm"
xdotool mousemove --window "$window" "${generate[@]}"
sleep 0.2
kill -STOP "$app_pid"
xdotool click 1
sleep 0.1
xdotool click 1 key Return space
sleep 0.2
kill -CONT "$app_pid"
wait_for has_lines 2
sleep 1
# A click on "Donate..." after the run: once its page is asked for, every
# input before it has been handled.
click_at "${donate[@]}"
wait_for grep -q donate "$work/opened"

expected=$(printf '%s\n' "$work/run/output.htm" "$document" "https://glyphquilt.example/donate")
[[ $(cat "$work/opened") == "$expected" ]] ||
  fail "xdg-open got:"$'\n'"$(cat "$work/opened")"$'\n'"expected:"$'\n'"$expected"
for doc in "$work/run/output.htm" "$document"; do
  tail -c 16 "$doc" | grep -q '</body></html>' || fail "$doc is not a whole document"
done
cells=$(grep -c '^<div' "$work/run/output.htm")
((cells >= 9000)) || fail "only $cells cells in output.htm"
large=$(grep -c '^<div' "$document")
((large == 160000)) || fail "$large cells in the large picture's document"
echo "xvfb test${wm:+ ($wm)}: Return and a click ran once each ($cells and $large cells)," \
  "the input during the run was dropped"
