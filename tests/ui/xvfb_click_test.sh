#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program under Xvfb in a fresh folder, clicks "Generate
# Glyphquilt!" with xdotool, and checks that output.htm is written there and
# handed to xdg-open (a stub first on PATH that records its argument).
set -euo pipefail

program=$(realpath "${1:?usage: xvfb_click_test.sh PROGRAM}")
if [[ -z ${GQ_IN_XVFB:-} ]]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "xvfb test: $tool is missing" >&2; exit 1; }
  done
  GQ_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$(mktemp -d)
app_pid=
cleanup() {
  if [[ -n $app_pid ]]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/bin" "$work/run"
cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
STUB
chmod +x "$work/bin/xdg-open"

cd "$work/run"
PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb "$program" >"$work/log" 2>&1 &
app_pid=$!

# Waits until a command succeeds, for up to 30 s.
wait_for() {
  for _ in $(seq 300); do
    "$@" && return 0
    kill -0 "$app_pid" 2>/dev/null || { echo "xvfb test: the program ended" >&2; cat "$work/log" >&2; exit 1; }
    sleep 0.1
  done
  echo "xvfb test: timed out waiting for: $*" >&2
  cat "$work/log" >&2
  exit 1
}

find_window() {
  window=$(xdotool search --onlyvisible --name '^Glyphquilt Generator 1\.10 \[' 2>/dev/null | head -n1)
  [[ -n $window ]]
}
wait_for find_window

# "Generate Glyphquilt!" is at 343, 592, 161 x 25 in the client area.
xdotool mousemove --window "$window" 423 604 click 1
wait_for test -s "$work/opened"

expected="$work/run/output.htm"
opened=$(cat "$work/opened")
if [[ $opened != "$expected" ]]; then
  echo "xvfb test: xdg-open got '$opened', expected '$expected'" >&2
  exit 1
fi
if ! tail -c 16 "$expected" | grep -q '</body></html>'; then
  echo "xvfb test: $expected is not a whole document" >&2
  exit 1
fi
cells=$(grep -c '^<div' "$expected")
if (( cells < 9000 )); then
  echo "xvfb test: only $cells cells in $expected" >&2
  exit 1
fi
echo "xvfb test: $cells cells written and opened"
