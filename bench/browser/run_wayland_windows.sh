#!/usr/bin/env bash
# How the browser's window can be hidden and shown again in headless GNOME
# (mutter with XWayland) and sway sessions, on every route each allows
# (bench_browser_window_routes): per round, the time from the call until the
# compositor has the window out of view, and back in view with the focus, or
# "never". Prints figures; never fails on them.
#
# usage: bench/browser/run_wayland_windows.sh [--helpers DIR] [gnome] [sway]
#   --helpers where bench_browser_window_routes is (default
#             build/bench/browser; configure with -DTAVRIN_BUILD_BENCHMARKS=ON)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
HELPERS="$ROOT/build/bench/browser"
SESSIONS=()
while (($#)); do
    case "$1" in
    --helpers) HELPERS="$2"; shift 2 ;;
    -h | --help) sed -n '2,10p' "$0"; exit 0 ;;
    *) SESSIONS+=("$1"); shift ;;
    esac
done
((${#SESSIONS[@]})) || SESSIONS=(gnome sway)

source "$ROOT/scripts/wayland-sessions.sh"
runtime="$(mktemp -d)"
export XDG_CACHE_HOME="$runtime/cache" XDG_CONFIG_HOME="$runtime/config"
trap 'stop_wayland_sessions; rm -rf "$runtime"' EXIT
for session in "${SESSIONS[@]}"; do
    case "$session" in
    gnome)
        start_gnome_session
        env -u SWAYSOCK XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR="$runtime" \
            WAYLAND_DISPLAY="$TAVRIN_GNOME_WAYLAND" DISPLAY="$TAVRIN_GNOME_DISPLAY" \
            XAUTHORITY="$TAVRIN_GNOME_XAUTHORITY" DBUS_SESSION_BUS_ADDRESS="$TAVRIN_GNOME_BUS" \
            "$HELPERS/bench_browser_window_routes" gnome 2>/dev/null
        ;;
    sway)
        start_sway_session
        env -u DISPLAY XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR="$runtime" \
            WAYLAND_DISPLAY="$TAVRIN_SWAY_WAYLAND" SWAYSOCK="$TAVRIN_SWAY_SOCK" \
            "$HELPERS/bench_browser_window_routes" sway 2>/dev/null
        ;;
    *) echo "unknown session $session" >&2; exit 2 ;;
    esac
done
