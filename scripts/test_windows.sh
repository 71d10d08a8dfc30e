#!/bin/bash
# Builds the Windows programs with the mingw-w64 cross compiler into
# build-win and runs their tests under wine, headless on a private X server,
# then the programs end to end against the Linux build in build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
WINE_BUILD=build-win
source scripts/wine_env.sh
ctest --test-dir build-win --output-on-failure -j "$(nproc)"
bash scripts/test_windows_e2e.sh build build-win
