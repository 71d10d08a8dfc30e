#!/bin/bash
# Installs what building and running the program needs and is missing
# (setup.sh --run: cmake, g++, make, SDL2's and stb's headers, and the font
# from the npm registry), builds only the program and vorrex-search, and
# starts the program on this project's own sources. Without a display it says
# so and runs the command-line search. (Not the whole checkout: the test
# command's wine prefix in build-win links to the root of the file system.)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --run
bash scripts/build.sh build -DBUILD_TESTING=OFF -- vorrex vorrex-search
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY is not set): running the command-line search of this project's sources for \"arena_alloc\" instead."
  exec build/vorrex-search "$PWD/code" arena_alloc
fi
exec build/vorrex "$PWD/code" -arena_alloc
