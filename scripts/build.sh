#!/bin/bash
# Configures and builds one build folder, with its tests unless the options
# say -DBUILD_TESTING=OFF; names after "--" build only those targets:
#   build.sh FOLDER [cmake options...] [-- targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1; shift
options=() targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = -- ]; then
    shift
    targets=(--target "$@")
    break
  fi
  options+=("$1")
  shift
done
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "${options[@]}" >/dev/null
cmake --build "$folder" -j "$(nproc)" "${targets[@]}"
