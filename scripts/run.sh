#!/bin/bash
# Installs what is missing, builds, and starts the program on this project's
# own tree. Without a display it says so and runs the command-line search.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY is not set): running the command-line search of this tree for \"arena_alloc\" instead."
  exec build/vorrex-search "$PWD" arena_alloc
fi
exec build/vorrex "$PWD" -arena_alloc
