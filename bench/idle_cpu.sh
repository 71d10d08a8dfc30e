#!/bin/bash
# The cost of an idle window: starts the program under its own Xvfb on an
# empty folder, lets it settle, then prints the CPU time (user + system, all
# threads) it used during 10 seconds in which nothing happens.
#   bench/idle_cpu.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
idle_seconds=10

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(cat "$work/display")"

# A copy of the program, so that its settings and saved lists live here.
mkdir "$work/program" "$work/tree"
cp "$build/vorrex" "$build/source_code_pro.otf" "$work/program/"
echo "nothing to find here" >"$work/tree/a.txt"
DISPLAY=$display "$work/program/vorrex" "$work/tree" -needle >"$work/output" 2>&1 &
app_pid=$!

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
sleep 2
start=$(cpu_ticks)
sleep "$idle_seconds"
end=$(cpu_ticks)
ticks_per_second=$(getconf CLK_TCK)
echo "idle window: $(( (end - start) * 1000 / ticks_per_second )) ms of CPU time in ${idle_seconds} s" \
     "(start-up included: $(( end * 1000 / ticks_per_second )) ms)"
