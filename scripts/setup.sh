#!/bin/bash
# Installs what the build and the tests need and is missing (Debian, as root),
# and the font from the npm registry.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libgtest-dev libsdl2-dev libstb-dev fonts-dejavu-core
          python3 xvfb xdotool x11-apps x11-utils imagemagick ripgrep
          g++-mingw-w64-x86-64-posix wine wine64)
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
