#!/usr/bin/env bash
# How responsive the program stays with its browser, as on a desktop: under
# a private Xvfb with openbox and a session bus of its own, the program is
# started with a site every second and Start pressed; Chromium, made the
# default browser, runs the rotation. Measured:
#   - the event loop's hold-ups while the rotation runs Chromium a site a
#     second, and as the browser is let go at the end (bench_browser_stall:
#     a 5 ms timer's lateness);
#   - in the program itself, from the window manager's close of the window
#     to the window gone, to the program's exit and to no process of its
#     browser left (bench_close_time).
# Prints figures; never fails on them.
#
# usage: bench/browser/run_responsiveness.sh [--rounds N] [--seconds N] [path/to/tavrin]
#   --rounds  how often it is measured (default 3)
#   --seconds how long the rotation runs in each round (default 15)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
PROGRAM="$ROOT/build/tavrin"
ROUNDS=3
PING_SECONDS=15
DISPLAY_NAME=""

while (($#)); do
    case "$1" in
    --rounds) ROUNDS="$2"; shift 2 ;;
    --seconds) PING_SECONDS="$2"; shift 2 ;;
    -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
    *) PROGRAM="$1"; shift ;;
    esac
done
PROGRAM="$(realpath "$PROGRAM")"
HELPERS="$(dirname "$PROGRAM")/bench/browser"

die() { echo "run_responsiveness.sh: $*" >&2; exit 1; }
[[ -x "$PROGRAM" ]] || die "no program at $PROGRAM (build it first)"
for h in bench_close_time bench_browser_stall; do
    [[ -x "$HELPERS/$h" ]] || die "no helper $HELPERS/$h (configure with -DTAVRIN_BUILD_BENCHMARKS=ON)"
done
for tool in Xvfb openbox xdotool wmctrl dbus-daemon; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done

source "$(dirname "$0")/../private_x_session.sh"
start_private_x_session

# A session bus, as every desktop has.
read -r DBUS_SESSION_BUS_ADDRESS BUS_PID < <(dbus-daemon --config-file="$ROOT/tests/support/private-bus.conf" \
    --fork --print-address=1 --print-pid=1 | paste -s -d ' ')
export DBUS_SESSION_BUS_ADDRESS
PIDS_TO_END=("$BUS_PID" "${PIDS_TO_END[@]}")

window_of() {
    local i
    for i in $(seq 300); do
        wmctrl -l -p 2>/dev/null | awk -v p="$1" '$3 == p { print $1; exit }' | grep . && return 0
        sleep 0.05
    done
    return 1
}
browser_of() {
    local c
    for c in $(pgrep -P "$1"); do
        if tr '\0' ' ' <"/proc/$c/cmdline" 2>/dev/null | grep -q -- --remote-debugging-pipe; then
            echo "$c"
        fi
    done
}

PAGE="$WORK/page.html"
printf '<!doctype html><title>Bench page</title><h1>A local page</h1><p>Text.</p>\n' >"$PAGE"
URL="file://$PAGE"
SITES=""
for _ in $(seq 20); do SITES+="${#URL}/$URL"; done

# once: prints "<stall figures> <close figures>".
once() {
    local home="$WORK/run.$RANDOM" pid wid browser stall
    export XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
    stall="$("$HELPERS/bench_browser_stall" "$PING_SECONDS" 2>/dev/null)"
    mkdir -p -m 700 "$XDG_CONFIG_HOME/Kelboro/Tavrin"
    printf '[Software\\Kelboro\\Tavrin\\Settings]\n"Randomise"="0"\n"Browse time"="1"\n"Sites"="%s"\n' \
        "$SITES" >"$XDG_CONFIG_HOME/Kelboro/Tavrin/user.reg"
    # Chromium as the desktop's default browser.
    printf '[Default Applications]\nx-scheme-handler/https=chromium.desktop\nx-scheme-handler/http=chromium.desktop\n' \
        >"$XDG_CONFIG_HOME/mimeapps.list"
    setsid "$PROGRAM" >"$home.out" 2>&1 &
    pid=$!
    PIDS_TO_END=("-$pid" "${PIDS_TO_END[@]}")
    wid="$(window_of "$pid")" || { echo "no window"; return; }
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return # Start
    for _ in $(seq 300); do browser="$(browser_of "$pid")"; [[ -n $browser ]] && break; sleep 0.05; done
    [[ -n ${browser:-} ]] || { echo "no browser started: $(ps -o args= --ppid "$pid" | head -3 | tr "\n" " ")"; return; }
    window_of "$browser" >/dev/null || { echo "the browser showed no window"; return; }
    sleep 2
    echo "$stall $("$HELPERS/bench_close_time" "$pid" "$wid" 15)"
}

echo "Measuring ($ROUNDS rounds of $PING_SECONDS s)..." >&2
for r in $(seq "$ROUNDS"); do
    once >"$WORK/round.$r"
    cat "$WORK/round.$r" >&2
done

echo
echo "The event loop with Chromium rotating a site a second, and the program's close, in ms"
printf '%-6s %-7s %-8s %-9s %-8s %-8s %-10s %-10s %-9s %s\n' round ticks median longest release \
    after unmapped destroyed exited "browser gone"
for r in $(seq "$ROUNDS"); do
    # ticks N late_median M late_longest L release R after_longest A
    # unmapped U destroyed D exited E tree_gone T left X
    read -r _ n _ m _ l _ rel _ a _ u _ d _ e _ t _ <"$WORK/round.$r" || true
    printf '%-6s %-7s %-8s %-9s %-8s %-8s %-10s %-10s %-9s %s\n' "$r" "${n:-?}" "${m:-?}" "${l:-?}" \
        "${rel:-?}" "${a:-?}" "${u:-?}" "${d:-?}" "${e:-?}" "${t:-?}"
done
echo
echo "median/longest: how late a 5 ms timer fired while sites rotated (the event loop's hold-up);"
echo "release: letting the browser go; after: the longest hold-up in the 3 s after it."
echo "unmapped/destroyed: the main window after the window manager's close; exited: the program;"
echo "browser gone: no process of its browser left. Goal: hold-ups and destroyed under 50 ms."
