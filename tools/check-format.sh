#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a C++ source differs from what .clang-format makes of it. The
# major version is pinned: another clang-format may format the same file
# otherwise.
#   tools/check-format.sh [source root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
formatter=clang-format-14
command -v "$formatter" >/dev/null || { echo "check-format: $formatter not found" >&2; exit 1; }
mapfile -t files < <(find . \( -path './build*' -o -path ./.git \) -prune -o -type f \
                       \( -name '*.cpp' -o -name '*.h' \) -print | sort)
"$formatter" --dry-run -Werror "${files[@]}"
