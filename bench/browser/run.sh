#!/usr/bin/env bash
# What the external browser costs, and how the program closes with it,
# measured under a private Xvfb with openbox:
#   - the proportional set size (PSS) of the browser's whole process tree and
#     its steady CPU, as the site rotation runs it, against a plain start of
#     the same browser program on the same page from 127.0.0.1, in turn, in
#     one run (bench_browser_footprint);
#   - stand-in browsers that flood the pipe, with NUL bytes or with events
#     (bench_browser_flood): how soon one is dropped, how long the event loop
#     is held up;
#   - the program started with browsing every second and Start pressed: its
#     own CPU while its browser runs, then, from the window manager's close of
#     its window (what the close button does), the time until the window is
#     unmapped and destroyed, until the program has exited, and until no
#     process of its browser is left;
#   - the same close with browsing off, for comparison.
# Prints figures; never fails on them.
#
# usage: bench/browser/run.sh [--rounds N] [--seconds N] [--display :N] [path/to/tavrin]
#   path      the program (default build/tavrin); the helpers are taken from
#             <its folder>/bench/browser (configure with -DTAVRIN_BUILD_BENCHMARKS=ON)
#   --rounds  how often each figure is measured (default 3)
#   --seconds how long CPU is taken over (default 10)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
PROGRAM="$ROOT/build/tavrin"
ROUNDS=3
SECONDS_CPU=10
DISPLAY_NAME=""

while (($#)); do
    case "$1" in
    --rounds) ROUNDS="$2"; shift 2 ;;
    --seconds) SECONDS_CPU="$2"; shift 2 ;;
    --display) DISPLAY_NAME="$2"; shift 2 ;;
    -h | --help) sed -n '2,24p' "$0"; exit 0 ;;
    *) PROGRAM="$1"; shift ;;
    esac
done
PROGRAM="$(realpath "$PROGRAM")"
HELPERS="$(dirname "$PROGRAM")/bench/browser"

die() { echo "run.sh: $*" >&2; exit 1; }
[[ -x "$PROGRAM" ]] || die "no program at $PROGRAM (build it first)"
for h in bench_browser_footprint bench_close_time bench_browser_flood; do
    [[ -x "$HELPERS/$h" ]] || die "no helper $HELPERS/$h (configure with -DTAVRIN_BUILD_BENCHMARKS=ON)"
done
for tool in Xvfb openbox xdotool wmctrl; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done

# --- a private X session -------------------------------------------------------
source "$(dirname "$0")/../private_x_session.sh"
start_private_x_session

# --- 1. the browser against a plain one ------------------------------------------
echo "Measuring the browser's footprint ($ROUNDS rounds)..." >&2
export XDG_CONFIG_HOME="$WORK/footprint/config" XDG_CACHE_HOME="$WORK/footprint/cache"
"$HELPERS/bench_browser_footprint" --rounds "$ROUNDS" --seconds "$SECONDS_CPU" \
    2>"$WORK/footprint.err" | tee "$WORK/footprint.out"

# --- 2. a flooding browser -------------------------------------------------------
echo
echo "Stand-in browsers flooding the pipe (5 s each, $ROUNDS rounds):"
for _ in $(seq "$ROUNDS"); do
    "$HELPERS/bench_browser_flood" --seconds 5 2>/dev/null
done

# --- 3. closing the program ----------------------------------------------------------
source "$(dirname "$0")/../process_figures.sh"
# The top-level window of process $1, once the window manager lists it.
window_of() {
    local i
    for i in $(seq 300); do
        wmctrl -l -p 2>/dev/null | awk -v p="$1" '$3 == p { print $1; exit }' | grep . && return 0
        sleep 0.05
    done
    return 1
}
# The browser the program started: its child on the DevTools pipe.
browser_of() {
    local c
    for c in $(pgrep -P "$1"); do
        tr '\0' ' ' <"/proc/$c/cmdline" 2>/dev/null | grep -q -- --remote-debugging-pipe && echo "$c"
    done
}

PAGE="$WORK/page.html"
printf '<!doctype html><title>Bench page</title><h1>A local page</h1><p>Text.</p>\n' >"$PAGE"
URL="file://$PAGE"
SITES=""
for _ in $(seq 20); do SITES+="${#URL}/$URL"; done

# close_once BROWSING(on|off): prints "<cpu %|-> <close_time figures>".
close_once() {
    local home="$WORK/close.$RANDOM" pid wid browser c0 c1 t0 t1 cpu="-"
    export XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
    mkdir -p -m 700 "$XDG_CONFIG_HOME/Kelboro/Tavrin"
    {
        printf '[Software\\Kelboro\\Tavrin\\Settings]\n"Randomise"="0"\n'
        if [[ $1 == on ]]; then
            printf '"Browse time"="1"\n"Sites"="%s"\n' "$SITES"
        else
            printf '"Browse time"="-1"\n'
        fi
    } >"$XDG_CONFIG_HOME/Kelboro/Tavrin/user.reg"
    setsid "$PROGRAM" >"$home.out" 2>&1 &
    pid=$!
    PIDS_TO_END=("-$pid" "${PIDS_TO_END[@]}")
    wid="$(window_of "$pid")" || { echo "no window"; return; }
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return # Start
    if [[ $1 == on ]]; then
        for _ in $(seq 300); do browser="$(browser_of "$pid")"; [[ -n $browser ]] && break; sleep 0.05; done
        [[ -n ${browser:-} ]] || { echo "no browser started"; return; }
        window_of "$browser" >/dev/null || { echo "the browser showed no window"; return; }
        sleep 2
        t0="$EPOCHREALTIME" c0="$(cpu_ns "$pid")"
        sleep "$SECONDS_CPU"
        c1="$(cpu_ns "$pid")" t1="$EPOCHREALTIME"
        cpu="$(awk -v n=$((c1 - c0)) -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", n / 1e9 / (b - a) * 100 }')"
    else
        sleep 2
    fi
    echo "$cpu $("$HELPERS/bench_close_time" "$pid" "$wid" 15)"
}

echo "Measuring the close ($ROUNDS rounds each)..." >&2
for r in $(seq "$ROUNDS"); do
    close_once on >"$WORK/close-on.$r"
    close_once off >"$WORK/close-off.$r"
done

# --- the table -------------------------------------------------------------------------
echo
echo "Closing the program: from the window manager's close, in ms"
printf '%-6s %-16s %-9s %-10s %-10s %-10s %-13s %s\n' round browsing "CPU %" unmapped destroyed \
    exited "browser gone" left
for r in $(seq "$ROUNDS"); do
    for mode in on off; do
        # cpu unmapped U destroyed D exited E tree_gone T left L
        read -r cpu _ u _ d _ e _ t _ l <"$WORK/close-$mode.$r" || true
        [[ $mode == on ]] || t="-"
        printf '%-6s %-16s %-9s %-10s %-10s %-10s %-13s %s\n' "$r" \
            "$([[ $mode == on ]] && echo "on, browser up" || echo off)" "${cpu:-?}" "${u:-?}" \
            "${d:-?}" "${e:-?}" "${t:-?}" "${l:-?}"
    done
done
echo
echo "CPU %: Tavrin's own, of one core, over $SECONDS_CPU s while its browser runs (motion and"
echo "rotation on, a site every second). unmapped/destroyed: the main window; exited: the"
echo "program; browser gone: no process of its browser left (left: still running after 15 s)."
echo "Target: close to window gone under 50 ms with a browser running."
