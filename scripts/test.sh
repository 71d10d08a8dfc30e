#!/bin/bash
# Installs what is missing (setup.sh: the packages of the run, test and
# Windows groups, and the font), builds, and runs every test: the plain build
# (unit, tool and end-to-end tests), then the whole suite under
# AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer,
# where the end-to-end tests drive the sanitized program, the Windows build
# under wine, and last the fuzz targets, built with clang in a folder of
# their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$jobs"

bash scripts/build.sh build-asan -DVORREX_SANITIZE=address
ctest --test-dir build-asan --output-on-failure -j "$jobs"

bash scripts/build.sh build-tsan -DVORREX_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs"

bash scripts/test_windows.sh

bash scripts/build.sh build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORREX_FUZZ=ON \
  -DBUILD_TESTING=OFF -- fuzz
ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
