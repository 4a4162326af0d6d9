#!/usr/bin/env bash
# Installs the Debian packages Tavrin needs (only those missing) and builds it
# into build/: the program alone, or with --tests everything. --no-build only
# installs; --list-packages only prints the names it would install.
# Usage: scripts/setup.sh [--tests] [--no-build | --list-packages]
# Debian 12 (bookworm) and Debian 13 (trixie) are supported.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=0 build=1 list=0
for argument in "$@"; do
    case $argument in
    --tests) tests=1 ;;
    --no-build) build=0 ;;
    --list-packages) list=1 ;;
    *) echo "usage: scripts/setup.sh [--tests] [--no-build | --list-packages]" >&2; exit 2 ;;
    esac
done

packages=(build-essential cmake ninja-build pkg-config ccache
          qt6-base-dev qt6-base-dev-tools libgl-dev
          libxcb1-dev libxcb-xtest0-dev libwayland-dev plasma-wayland-protocols qt6-wayland
          chromium xvfb xauth openbox fonts-dejavu-core
          dpkg-dev file) # cpack computes the Debian package's dependencies with these
if ((tests)); then
    # X test helpers, the screen-saver extension for idle-time checks, and
    # clang's sanitizer runtime for the fuzz targets.
    packages+=(libx11-dev libxss-dev libxi-dev wmctrl xdotool x11-utils clang libclang-rt-dev python3)
    # The site rotation's other browser family, driven in the browser tests.
    packages+=(firefox-esr)
    # Headless Wayland sessions: GNOME's compositor on a bus of its own with
    # XWayland (the browser's window lives there under GNOME), and sway with
    # swayidle to watch the seat's idle time. dbus also gives the portal
    # tests their private bus (dbus-run-session).
    packages+=(mutter xwayland dbus libglib2.0-bin sway swayidle procps)
    # KDE Plasma's compositor headless with its plugins (screencast and input
    # emulation; KWin 6 no longer pulls kwin-common in by itself), its
    # desktop portal, and the idle-notify protocol's description to read its
    # idle verdict.
    packages+=(kwin-wayland kwin-common xdg-desktop-portal-kde xdg-desktop-portal wayland-protocols)
    # Debian 12's portal is a Qt 5 program, which needs Qt 5's Wayland plug-in
    # to reach KWin; Debian 13's is a Qt 6 one.
    (. /etc/os-release; [[ ${VERSION_ID:-} == 12 ]]) && packages+=(qtwayland5)
    # Pressing the program's buttons through the accessibility bus.
    packages+=(at-spi2-core python3-gi gir1.2-atspi-2.0)
    # A Wayland desktop without XWayland.
    packages+=(weston)
    # The checkers of the Debian package and of its desktop files.
    packages+=(lintian desktop-file-utils appstream)
    # unshare and flock for the store tests: a private mount namespace, a
    # lock held by another process.
    packages+=(util-linux)
fi

if ((list)); then
    printf '%s\n' "${packages[@]}"
    exit 0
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

# sway refuses to run as root: the Wayland tests run it as this user.
if ((tests)) && [[ $(id -u) -eq 0 ]] && ! id tavrin-wl >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin tavrin-wl
fi

((build)) || exit 0
# A compiler cache spares a rebuild of what did not change, across checkouts
# of the same tree too (paths are taken relative to the checkout).
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
if ((tests)); then
    cmake --build build
else
    cmake --build build --target tavrin
fi
