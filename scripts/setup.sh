#!/usr/bin/env bash
# Installs the Debian packages Tavrin needs (only those missing) and builds it
# into build/: the program alone, or with --tests everything.
# Usage: scripts/setup.sh [--tests]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config
          qt6-base-dev qt6-base-dev-tools libgl-dev
          libxcb1-dev libxcb-xtest0-dev
          chromium xvfb xauth openbox fonts-dejavu-core)
if [[ "${1:-}" == "--tests" ]]; then
    # X test helpers, the screen-saver extension for idle-time checks, and
    # clang's sanitizer runtime for the fuzz targets.
    packages+=(libx11-dev libxss-dev libxi-dev wmctrl xdotool x11-utils clang libclang-rt-14-dev python3)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [[ "${1:-}" == "--tests" ]]; then
    cmake --build build
else
    cmake --build build --target tavrin
fi
