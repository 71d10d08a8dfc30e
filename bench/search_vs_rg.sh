#!/bin/bash
# Times vorrex-search against ripgrep, with all threads and with one, on
# copies of /usr/include, /usr/share and a tree of a few GB built from them,
# for a rare, a common and a one-letter query, with a warm cache. The
# commands of one query run in turn, round after round, so that a change of
# the machine's load falls on all of them alike; prints the median wall time
# of each and the ratios vorrex-search / rg (goals: at most 1.0 with all
# threads, at most 1.05 with one). Both read every file: no ignore files,
# binary files too. bench/match_vs_rg.sh compares the ways of matching.
#   bench/search_vs_rg.sh [BUILD_FOLDER] [RUNS] [TREES]
# TREES: which trees, by name (default "include share big"); the big tree
# takes a few GB of disk in the temporary folder while it runs.
set -euo pipefail
build=${1:-build}
runs=${2:-7}
trees=${3:-include share big}
tool="$build/vorrex-search"
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 2; }
command -v rg >/dev/null || { echo "no rg" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/timing.sh"

make_tree() {
    case $1 in
    include) copy_tree /usr/include "$work/include" ;;
    share) copy_tree /usr/share "$work/share" ;;
    big)
        mkdir -p "$work/big"
        copy_tree /usr/include "$work/big/include"
        copy_tree /usr/share "$work/big/share0"
        for i in 1 2; do cp -a "$work/big/share0" "$work/big/share$i"; done
        ;;
    esac
}

rg_flags=(--no-config -F -a --no-ignore --hidden -L -n --column)
for name in $trees; do
    make_tree "$name"
    tree="$work/$name"
    echo "tree $name: $(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)"
    for query in PyUnicode_FromStringAndSize return e; do
        commands=("$tool --no-ignore -a $tree $query" "rg ${rg_flags[*]} $query $tree"
                  "$tool --no-ignore -a -j1 $tree $query" "rg -j1 ${rg_flags[*]} $query $tree")
        for command in "${commands[@]}"; do $command >/dev/null 2>&1 || true; done # warm the cache
        declare -A times=()
        for ((i = 0; i < runs; i++)); do
            for command in "${commands[@]}"; do times[$command]+="$(run_ms $command) "; done
        done
        echo "  query \"$query\" ($($tool --no-ignore -a "$tree" "$query" | wc -l) rows), median of $runs runs:"
        medians=()
        for command in "${commands[@]}"; do
            m=$(echo "${times[$command]}" | tr ' ' '\n' | grep . | median)
            medians+=("$m")
            printf '    %6d ms  %s\n' "$m" "${command//$tree/TREE}"
        done
        awk -v a="${medians[0]}" -v b="${medians[1]}" -v c="${medians[2]}" -v d="${medians[3]}" 'BEGIN {
            printf "    ratio all threads %.2f, one thread %.2f\n", a / (b ? b : 1), c / (d ? d : 1) }'
        unset times
    done
    rm -rf "$tree"
done
