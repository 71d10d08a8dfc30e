#!/bin/bash
# The Windows programs end to end under wine, in the environment that
# scripts/wine_env.sh sets up: test_windows_e2e.sh LINUX_BUILD WINDOWS_BUILD
#  - vorrex-search.exe prints the same rows as the Linux vorrex-search for the
#    same tree (a tree with non-ASCII names, CR LF lines, a folder link that
#    loops back and a file above the size limit).
set -euo pipefail
linux_build=$(cd "$1" && pwd)
windows_build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The tree: its folder name has a space and non-ASCII letters, so wine quotes it
# on the command line and the program must take the line as UTF-16.
tree="$work/Grüße tree"
mkdir -p "$tree/sub/deeper" "$tree/日本 dir"
printf 'alpha needle one\nbeta\nneedle again needle\r\nlast\n' >"$tree/a.txt"
printf 'nothing to see\n' >"$tree/b.txt"
printf 'x needle\n' >"$tree/日本 dir/ü.txt"
printf 'needle in deep\n' >"$tree/sub/deeper/d.txt"
printf 'zz needle' >"$tree/sub/c.txt"
: >"$tree/empty.txt"
printf 'needle' >"$tree/big.txt" && truncate -s 11M "$tree/big.txt"
ln -s .. "$tree/sub/deeper/loop"

# Rows with the searched folder cut off, grouped by file with each file's rows
# in their own order: the order of the files follows each system's listing.
rows_below() { sed "s|^$1/||" | sort -s -t: -k1,1; }

"$linux_build/vorrex-search" "$tree" needle | rows_below "$tree" >"$work/linux.txt"
timeout 60 "$VORREX_WINE" "$windows_build/vorrex-search.exe" "Z:$tree" needle | tr -d '\r' |
  rows_below "Z:$tree" >"$work/windows.txt"
if [ ! -s "$work/linux.txt" ]; then
  fail "the Linux search found nothing"
elif ! diff "$work/linux.txt" "$work/windows.txt"; then
  fail "vorrex-search.exe rows differ from the Linux build's"
fi
echo "vorrex-search.exe: $(wc -l <"$work/windows.txt") rows"

[ "$failures" -eq 0 ] && echo "Windows end-to-end: passed" || echo "Windows end-to-end: $failures failed"
[ "$failures" -eq 0 ]
