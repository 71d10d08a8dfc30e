#!/bin/bash
# Installs what is missing, as root on Debian: the Debian packages below and
# the Source Code Pro font from the npm registry (into third_party/).
#   setup.sh         everything that the builds and the tests need: the run,
#                    test and Windows packages
#   setup.sh --run   only what building and running the program needs: the run
#                    packages and the font
# A package belongs to the first group that needs it.
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running the program and vorrex-search.
run_packages=(cmake g++ make libsdl2-dev libstb-dev libfontconfig-dev)
# The test programs, the end-to-end tests under Xvfb and the fuzz targets:
# GoogleTest, the fonts and oracles that tests compare with (ripgrep, git,
# Unicode's tables; fallback fonts with CJK and with the control pictures),
# the X tools that drive and read the window and the clipboard, and clang
# with its libFuzzer runtime.
test_packages=(libgtest-dev fonts-dejavu-core fonts-wqy-microhei fonts-freefont-ttf
               python3 ripgrep git unicode-data
               xvfb xdotool x11-apps x11-utils xclip imagemagick
               clang libclang-rt-14-dev)
# The Windows build and its tests: the mingw-w64 cross compiler and wine.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64)

case "${1:-}" in
  "") packages=("${run_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
  --run) packages=("${run_packages[@]}") ;;
  *) echo "usage: setup.sh [--run]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

font=third_party/node_modules/source-code-pro/OTF/SourceCodePro-Regular.otf
if [ ! -f "$font" ]; then
  echo "fetching the Source Code Pro font"
  npm install --prefix third_party --no-save --no-audit --no-fund --silent source-code-pro@2.42.0
fi
