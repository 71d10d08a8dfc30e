#!/bin/bash
# Times vorrex-search against rg with one thread on a copy of /usr/include
# and of Python's standard library, for rare and common literals, exactly,
# ignoring case and as whole words, and for two patterns, with a warm cache;
# prints the median wall time of each and the ratio vorrex-search / rg.
#   bench/match_vs_rg.sh [BUILD_FOLDER] [RUNS]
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

source "$(dirname "$0")/timing.sh"

# Each case: a name, vorrex-search's options and query (FOLDER goes before
# the query, after -e PATTERN), rg's options with the same query and, for
# the exact literals, grep's. The
# goals: at most 1.10 for exact literals, 1.0 with -i and -w, 1.5 for a
# pattern with a required literal; the pattern without one is reported.
cases=(
  'rare literal|O_NOFOLLOW|-F O_NOFOLLOW|-rF O_NOFOLLOW'
  'common literal|return|-F return|-rF return'
  'ignore case, rare|-i O_NOFOLLOW|-i -F O_NOFOLLOW'
  'ignore case, common|-i return|-i -F return'
  'whole words, rare|-w O_NOFOLLOW|-w -F O_NOFOLLOW'
  'whole words, common|-w return|-w -F return'
  'pattern with a literal|-e Py[A-Z][a-z]+_Set\w+|Py[A-Z][a-z]+_Set\w+'
  'pattern without one|-e \d{4}-\d{2}-\d{2}|\d{4}-\d{2}-\d{2}'
)
for case in "${cases[@]}"; do
    IFS='|' read -r name ours theirs grep_options <<<"$case"
    read -ra ours <<<"$ours"
    read -ra theirs <<<"$theirs"
    # The folder stands before the query, or after the pattern.
    if [ "${ours[0]}" = -e ]; then
        vorrex=("$tool" "${ours[@]}" "$tree")
    else
        vorrex=("$tool" "${ours[@]:0:${#ours[@]}-1}" "$tree" "${ours[-1]}")
    fi
    rg=(rg -j1 "${theirs[@]}" "$tree")
    "${vorrex[@]}" >/dev/null 2>&1 || true # warm the cache
    "${rg[@]}" >/dev/null 2>&1 || true
    vorrex_times=() rg_times=()
    for ((i = 0; i < runs; i++)); do
        vorrex_times+=("$(run_ms "${vorrex[@]}")")
        rg_times+=("$(run_ms "${rg[@]}")")
    done
    grep_ms=
    if [ -n "$grep_options" ]; then
        read -ra grep_options <<<"$grep_options"
        grep "${grep_options[@]}" "$tree" >/dev/null 2>&1 || true
        grep_times=()
        for ((i = 0; i < runs; i++)); do grep_times+=("$(run_ms grep "${grep_options[@]}" "$tree")"); done
        grep_ms="  grep $(printf '%s\n' "${grep_times[@]}" | median) ms"
    fi
    v=$(printf '%s\n' "${vorrex_times[@]}" | median)
    r=$(printf '%s\n' "${rg_times[@]}" | median)
    printf '%-24s %6d rows  vorrex-search %5d ms  rg %5d ms  ratio %s%s\n' "$name" \
        "$("${vorrex[@]}" 2>/dev/null | wc -l)" "$v" "$r" "$(awk -v v="$v" -v r="$r" 'BEGIN { printf "%.2f", v / r }')" \
        "$grep_ms"
done
