#!/bin/bash
# Without any display the program says it cannot open its window and ends
# with status 1, rather than running with a window nobody sees.
#   no_display.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$build/vorrex" "$build" -x 2>/dev/null)
status=$?
if [ "$status" -ne 1 ]; then
  echo "expected exit status 1, got $status"
  exit 1
fi
if [ "$output" != "[main_init:1092] WTF failed to open window!" ]; then
  echo "unexpected output: $output"
  exit 1
fi
