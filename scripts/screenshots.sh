#!/usr/bin/env bash
# Takes the README's screenshots from the real program: the main window as a
# first start shows it, and while it runs, and its two dialogs as the keyboard
# opens them. Each run uses a private virtual X server with a window manager
# and a fresh settings home.
# Usage: scripts/screenshots.sh [scale, default 2]
set -euo pipefail
cd "$(dirname "$0")/.."
scale="${1:-2}"
out=docs/screenshots
scripts/setup.sh
if ! command -v import >/dev/null; then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends imagemagick
fi
source scripts/xsession.sh
start_virtual_display
home="$(mktemp -d)"
trap 'rm -rf "$home"; kill $WM_PID $XVFB_PID 2>/dev/null || true' EXIT
mkdir -p "$out"

# Starts the program with the given stored settings; sets TAVRIN_PID and
# WINDOW, its main window.
start_tavrin() {
    rm -rf "$home"/*
    mkdir -p "$home/config/Kelboro/Tavrin"
    [[ -n "$1" ]] && printf '%s\n' "$1" >"$home/config/Kelboro/Tavrin/user.reg"
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        QT_SCALE_FACTOR="$scale" build/tavrin &
    TAVRIN_PID=$!
    WINDOW=""
    for _ in $(seq 100); do
        for id in $(xdotool search --pid "$TAVRIN_PID" 2>/dev/null || true); do
            [[ "$(xdotool getwindowname "$id")" == "Tavrin "* ]] && WINDOW=$id
        done
        [[ -n "$WINDOW" ]] && break
        sleep 0.1
    done
    [[ -n "$WINDOW" ]] || { echo "no Tavrin window appeared" >&2; exit 1; }
    xdotool mousemove 0 0
    sleep 1 # first paint
}

# Sets DIALOG to the window captioned $1 once it is shown.
wait_for_dialog() {
    DIALOG=""
    for _ in $(seq 100); do
        DIALOG="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)"
        [[ -n "$DIALOG" ]] && break
        sleep 0.1
    done
    [[ -n "$DIALOG" ]] || { echo "no window \"$1\" appeared" >&2; exit 1; }
    sleep 1 # first paint
}

# As a first start shows it.
start_tavrin ""
import -window "$WINDOW" -frame "$out/main-window.png"

# The schedule, opened with Alt+T, with a week's pause and a month's work
# typed in (each field checks every key, so the digits go in one by one).
xdotool windowactivate --sync "$WINDOW" key alt+t
wait_for_dialog "Set up Timer"
xdotool key ctrl+a
xdotool type 10080
xdotool key Tab ctrl+a
xdotool type 43200
sleep 0.5
import -window "$DIALOG" -frame "$out/schedule-dialog.png"
xdotool key Escape

# The site list, opened with Alt+S, with the focus tabbed from OK past Cancel
# into the list, which selects its first site.
xdotool windowactivate --sync "$WINDOW" key alt+s
wait_for_dialog "Sites to browse"
xdotool key Tab Tab
sleep 0.5
import -window "$DIALOG" -frame "$out/site-editor.png"
xdotool key Escape
kill "$TAVRIN_PID"; wait "$TAVRIN_PID" 2>/dev/null || true

# Running, with the site rotation off so no browser window covers it: Enter
# presses Start.
start_tavrin '[Software\Kelboro\Tavrin\Settings]
"Browse time"="0"'
xdotool windowactivate --sync "$WINDOW" key Return
sleep 2
import -window "$WINDOW" -frame "$out/main-window-running.png"
kill "$TAVRIN_PID"; wait "$TAVRIN_PID" 2>/dev/null || true
ls -l "$out"
