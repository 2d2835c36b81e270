#!/bin/sh
# The likeness of the grid's modes on the shared camera photos at 160 cells
# across, as the shared likeness tool measures the PNG: each photo's
# r_blur and ssim_blur, then their means.
#
#   bench/likeness_photos.sh CLI 'NAME: OPTION...'...
#   bench/likeness_photos.sh build/test/cli/glyphquilt-cli \
#       'auto: --tone auto' 'fit: --tone auto --fit-ink'
# PHOTOS, LIKENESS and JOBS (default 3) name another folder, tool and share.
set -eu
cli=$1
shift
photos=${PHOTOS:-/work/shared/testdata/photos}
likeness=${LIKENESS:-/work/shared/tools/likeness}
jobs=${JOBS:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
list=$(cd "$photos" && ls [A-Z]*.jpg)
for mode in "$@"; do
  name=${mode%%:*}
  opts=${mode#*:}
  n=0
  for photo in $list; do
    out="$tmp/${photo%.jpg}"
    (
      # shellcheck disable=SC2086
      "$cli" "$photos/$photo" --width 160 --font 'DejaVu Sans' $opts -o "$out.png" >/dev/null 2>&1
      "$likeness" "$photos/$photo" "$out.png" 6 --width 160 >"$out.txt"
      rm -f "$out.png"
    ) &
    n=$((n + 1))
    if [ $((n % jobs)) -eq 0 ]; then wait; fi
  done
  wait
  echo "$name:$opts"
  for photo in $list; do
    printf '%s ' "${photo%.jpg}"
    cat "$tmp/${photo%.jpg}.txt"
  done | awk '{ for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
               printf "  %-14s r_blur %s ssim_blur %s\n", $1, v["r_blur"], v["ssim_blur"]
               r += v["r_blur"]; s += v["ssim_blur"]; n++ }
         END { printf "  %-14s r_blur %.3f ssim_blur %.3f\n", "mean", r / n, s / n }'
done
