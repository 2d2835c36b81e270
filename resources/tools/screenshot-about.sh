#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's pictures of the about dialog under Xvfb: starts the
# program, presses "About...", and captures the dialog on each page.
#   resources/tools/screenshot-about.sh build/release/ui/glyphquilt docs
set -euo pipefail
program=$(realpath "${1:?usage: screenshot-about.sh PROGRAM OUTDIR}")
out=$(realpath "${2:?usage: screenshot-about.sh PROGRAM OUTDIR}")
if [[ -z ${GQ_IN_XVFB:-} ]]; then
  GQ_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$(mktemp -d)
QT_QPA_PLATFORM=xcb "$program" >"$work/log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$work"' EXIT

window() {
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [[ -n $id ]] \
      && { echo "$id"; return; }
    sleep 0.1
  done
  echo "screenshot-about: no window \"$1\"" >&2
  cat "$work/log" >&2
  exit 1
}

main=$(window 'Glyphquilt Generator 1\.10 \[.*\]')
xdotool mousemove --window "$main" 548 604 click 1  # "About..."
dialog=$(window 'Glyphquilt-Generator 1\.10')
sleep 0.5
import -window "$dialog" "$out/screenshot-about-tips.png"
xdotool mousemove --window "$dialog" 85 17 click 1  # the "About" tab
sleep 0.5
import -window "$dialog" "$out/screenshot-about-about.png"
