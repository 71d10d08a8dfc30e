#!/bin/bash
# What skipping costs and saves: vorrex-search with its defaults (ignore
# files and binary files skipped) against --no-ignore -a, alternating runs
# with a warm cache, median wall times.
#   1. a copy of /usr/include, a tree without ignore files: the defaults
#      should cost under 3%;
#   2. a checkout with its build folders (this one by default): the
#      defaults should be faster. A Windows build folder holds a wine prefix
#      linked to the file system's root, which --no-ignore walks whole: give
#      a copy without it then.
#   bench/ignore_cost.sh [BUILD_FOLDER] [RUNS] [CHECKOUT]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-9}
checkout=${3:-.}
tool="$build/vorrex-search"
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 2; }

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp -r /usr/include "$tree/include"

source bench/timing.sh

compare() {
    local folder=$1 query=$2 defaults="" everything=""
    "$tool" "$folder" "$query" >/dev/null 2>&1 || true
    "$tool" --no-ignore -a "$folder" "$query" >/dev/null 2>&1 || true
    for ((i = 0; i < runs; i++)); do
        defaults+="$(run_ms "$tool" "$folder" "$query") "
        everything+="$(run_ms "$tool" --no-ignore -a "$folder" "$query") "
    done
    local d e
    d=$(echo "$defaults" | tr ' ' '\n' | grep . | median)
    e=$(echo "$everything" | tr ' ' '\n' | grep . | median)
    echo "$folder, \"$query\": defaults $d ms, --no-ignore -a $e ms, ratio $(awk "BEGIN { printf \"%.3f\", $d / $e }")"
}

echo "tree without ignore files: $(find "$tree" -type f | wc -l) files"
compare "$tree" O_NOFOLLOW
compare "$tree" return
echo "checkout: $(find "$checkout" -type f | wc -l) files"
compare "$checkout" O_NOFOLLOW
compare "$checkout" return
