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
run_packages=(cmake g++ make pkg-config libsdl2-dev libx11-dev libstb-dev libfontconfig-dev libpcre2-dev)
# The test programs, the end-to-end tests under Xvfb and the fuzz targets:
# GoogleTest, the fonts and oracles that tests compare with (ripgrep, git,
# Unicode's tables; fallback fonts with CJK and with the control pictures),
# the X tools that drive and read the window and the clipboard, and clang
# with its libFuzzer runtime.
test_packages=(libgtest-dev fonts-dejavu-core fonts-wqy-microhei fonts-freefont-ttf
               python3 ripgrep git unicode-data
               xvfb xdotool x11-apps x11-utils xclip imagemagick
               clang libclang-rt-14-dev)
# The Windows build and its tests: the mingw-w64 cross compiler, wine, and
# dpkg-dev to unpack PCRE2's source package (see below).
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev)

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

# The Windows build compiles PCRE2 itself (cmake/pcre2.cmake) from Debian's
# source package, pinned to the release's version: the security update's
# source is not served. Source packages are enabled by copying the machine's
# own Debian entries with the type deb-src.
enable_source_packages() {
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      > /etc/apt/sources.list.d/vorrex-deb-src.sources
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/vorrex-deb-src.list
  fi
  apt-get update -qq
}

pcre2_version=10.42-1
if [ "${1:-}" != --run ] && [ ! -f third_party/pcre2/CMakeLists.txt ]; then
  echo "fetching PCRE2 $pcre2_version from Debian's source packages"
  apt-cache showsrc "pcre2=$pcre2_version" 2>/dev/null | grep -q '^Package:' || enable_source_packages
  unpacked=$(mktemp -d)
  (cd "$unpacked" && apt-get source -qq "pcre2=$pcre2_version" >/dev/null 2>&1)
  mkdir -p third_party
  rm -rf third_party/pcre2
  mv "$unpacked"/pcre2-*/ third_party/pcre2
  rm -rf "$unpacked"
fi
