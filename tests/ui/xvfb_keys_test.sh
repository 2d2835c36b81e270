#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program under Xvfb and presses the keys of its main
# actions with the focus in a box, where an X11 desktop gives the box keys
# of its own (Ctrl+E moves a line edit to its end): Ctrl+E opens the save
# dialog of "Export...", Ctrl+G and F5 each run once.
#   xvfb_keys_test.sh PROGRAM
set -euo pipefail

program=$(realpath "${1:?usage: xvfb_keys_test.sh PROGRAM}")
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "xvfb keys test: $tool is missing" >&2; exit 1; }
done

# shellcheck source=xvfb_server.sh
source "$(dirname "$0")/xvfb_server.sh"
begin_xvfb_test "xvfb keys test"

start_xvfb 1024x768x24

mkdir "$work/bin" "$work/run"
cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
STUB
chmod +x "$work/bin/xdg-open"
cd "$work/run"
PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb "$program" >"$work/log" 2>&1 &
app_pid=$!

caption='^Glyphquilt Generator 1\.10 \['
find_window() {
  window=$(xdotool search --onlyvisible --name "$caption" 2>/dev/null | head -n1)
  [[ -n $window ]]
}
wait_for find_window
sleep 1
# Another visible window of the program than the main window.
find_dialog() {
  dialog=$(xdotool search --onlyvisible --pid "$app_pid" --name . 2>/dev/null |
    grep -vx "$window" | head -n1)
  [[ -n $dialog ]]
}
dialog_gone() { ! xwininfo -id "$dialog" 2>/dev/null | grep -q 'IsViewable'; }
focus_on() {
  xdotool windowfocus "$1" 2>/dev/null || return 1
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]
}
lines() { [[ -f $work/opened ]] && wc -l <"$work/opened" || echo 0; }
has_lines() { (($(lines) >= $1)); }

# Client-area centres of the boxes: "Minimum Font Size" (Edit1, "3"), the
# text box, and the tone's "Brightness" box.
edit1=(266 396) memo=(500 160) brightness=(481 536)
runs=0
for box in edit1 memo brightness; do
  declare -n at=$box
  # The key of "Export..." opens its save dialog; Escape closes it.
  xdotool mousemove --window "$window" "${at[@]}" click 1
  sleep 0.3
  xdotool key ctrl+e
  wait_for find_dialog
  wait_for focus_on "$dialog"
  sleep 0.3
  xdotool key Escape
  wait_for dialog_gone
  # The keys of "Generate Glyphquilt!" each run once.
  wait_for focus_on "$window"
  for key in ctrl+g F5; do
    xdotool key "$key"
    runs=$((runs + 1))
    wait_for has_lines "$runs"
  done
done
sleep 0.5
(($(lines) == runs)) || fail "$(lines) runs opened their document, not $runs"
echo "xvfb keys test: Ctrl+E opened the save dialog and Ctrl+G and F5 ran from a number box," \
  "the text box and a tone box ($runs runs)"
