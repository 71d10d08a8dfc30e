#!/bin/bash
# Peak memory (maximum resident set, from /usr/bin/time -v) of vorrex-search
# on two hostile inputs:
#   1. a tree holding a folder link to /proc and one to the root, walked for
#      at most SECONDS seconds (default 120) or to its end, with a query that
#      matches almost nothing: the goal is under 50 MB;
#   2. a sparse file of 5 GiB whose only text line, at its end, holds the
#      match, searched with --max-file-size 0: the goal is under 100 MB.
# Prints the peak, the wall time, whether the walk ended and the rows found.
# THREADS is vorrex-search's -j (default 0: one per usable core).
#   bench/hostile_memory.sh [BUILD_FOLDER] [SECONDS] [THREADS]
set -euo pipefail
build=${1:-build}
seconds=${2:-120}
threads=${3:-0}
tool="$build/vorrex-search"
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: apt-get install time" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the tool under time -v and timeout; prints one line of figures.
measure() {
    local label=$1; shift
    local status=0
    /usr/bin/time -v -o "$work/time" timeout "$seconds" "$tool" -j "$threads" "$@" >"$work/rows" 2>/dev/null || status=$?
    local peak wall
    peak=$(awk -F': ' '/Maximum resident set size/ { print int($2 / 1024) }' "$work/time")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time")
    local ended=yes
    [ "$status" -eq 124 ] && ended="no (stopped after $seconds s)"
    printf '%-34s peak %5s MB   wall %8s   ended: %s   rows: %s\n' \
        "$label" "$peak" "$wall" "$ended" "$(wc -l <"$work/rows")"
}

# The query is put together here, so that this script, which the link to the
# root reaches, does not hold it.
query="zq$((RANDOM + 1000))-absent-$$"

mkdir "$work/links"
echo "a line of text" >"$work/links/a.txt"
ln -s /proc "$work/links/to-proc"
measure "links to /proc only" "$work/links" "$query"
ln -s / "$work/links/to-root"
measure "links to /proc and /" "$work/links" "$query"

mkdir "$work/sparse"
truncate -s 5G "$work/sparse/big"
printf '\nthe needle at the end\n' >>"$work/sparse/big"
measure "sparse 5 GiB file, match at end" --max-file-size 0 -a "$work/sparse" needle
