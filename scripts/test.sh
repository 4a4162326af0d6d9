#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and gui tests
# need nothing; x11 and browser tests get a private Xvfb with a window manager;
# wayland tests get headless GNOME (mutter) and sway sessions.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
source scripts/xsession.sh
start_virtual_display
echo "Tests use a virtual X server at DISPLAY=$DISPLAY."
source scripts/wayland-sessions.sh
# Private config and cache homes so no test touches the user's own settings
# or browser profile.
export XDG_CONFIG_HOME="$(mktemp -d)" XDG_CACHE_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"; stop_wayland_sessions; kill $WM_PID $XVFB_PID 2>/dev/null || true' EXIT
start_gnome_session
start_sway_session
start_kwin_session
start_weston_session
echo "Wayland tests use headless mutter at $TAVRIN_GNOME_WAYLAND (XWayland on $TAVRIN_GNOME_DISPLAY) and sway at $TAVRIN_SWAY_WAYLAND."
if [[ -x scripts/fuzz.sh ]]; then
    scripts/fuzz.sh
fi
ctest --test-dir build --output-on-failure --no-tests=error -j2 "$@"
