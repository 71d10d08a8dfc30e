#!/bin/bash
# Times vorrex-search against `rg -j1 -F` and `grep -rF` on a copy of
# /usr/include and of Python's standard library, for a rare and a common
# query, with a warm cache; prints the median wall time of each and the
# ratio vorrex-search / rg. The goal is a ratio of at most 1.10.
#   bench/search_vs_rg.sh [BUILD_FOLDER] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
tool="$build/vorrex-search"
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 2; }

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp -r /usr/include "$tree/include"
stdlib=$(python3 -c 'import sysconfig;print(sysconfig.get_paths()["stdlib"])')
cp -r "$stdlib" "$tree/python"
# The standard library only, not the packages installed into it.
rm -rf "$tree/python/site-packages" "$tree/python/dist-packages"
echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)"

# Wall time of one run in milliseconds; the output is thrown away.
run_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for query in O_NOFOLLOW return; do
    commands=("$tool $tree $query" "rg -j1 -F $query $tree" "grep -rF $query $tree")
    for command in "${commands[@]}"; do $command >/dev/null 2>&1 || true; done # warm the cache
    declare -A times=()
    for ((i = 0; i < runs; i++)); do
        for command in "${commands[@]}"; do times[$command]+="$(run_ms $command) "; done
    done
    echo "query \"$query\" ($($tool "$tree" "$query" | wc -l) rows), median of $runs runs:"
    medians=()
    for command in "${commands[@]}"; do
        m=$(echo "${times[$command]}" | tr ' ' '\n' | grep . | median)
        medians+=("$m")
        printf '  %6d ms  %s\n' "$m" "${command//$tree/TREE}"
    done
    awk -v v="${medians[0]}" -v r="${medians[1]}" 'BEGIN { printf "  ratio vorrex-search / rg: %.2f\n", v / r }'
    unset times
done
