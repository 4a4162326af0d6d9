#!/usr/bin/env bash
# What the running program costs while it moves the pointer of a headless
# Wayland session, next to a bare Qt window that sends the same motion through
# the same device (bench_bare_wayland_mover). For each backend asked for:
#   sway   headless sway, the wlroots virtual pointer
#   gnome  headless mutter, GNOME's remote-desktop session
# Tavrin runs as a native Wayland client with its site rotation off; Start is
# pressed through the accessibility bus, so both programs run with Qt's
# accessibility on. CPU is % of one core over the run, memory the peak RSS
# (VmHWM). Prints a table; never fails on the figures.
#
# usage: bench/motion/run_wayland.sh [--seconds N] [--helpers DIR] [BACKEND...]
#        (default: sway gnome; program build/tavrin)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
PROGRAM="$ROOT/build/tavrin"
DURATION=30
HELPERS=""
BACKENDS=()
while (($#)); do
    case "$1" in
    --seconds) DURATION="$2"; shift 2 ;;
    --helpers) HELPERS="$2"; shift 2 ;;
    -h | --help) sed -n '2,15p' "$0"; exit 0 ;;
    *) BACKENDS+=("$1"); shift ;;
    esac
done
((${#BACKENDS[@]})) || BACKENDS=(sway gnome)
HELPERS="${HELPERS:-$(dirname "$PROGRAM")/bench/motion}"
die() { echo "run_wayland.sh: $*" >&2; exit 1; }
[[ -x "$PROGRAM" ]] || die "no program at $PROGRAM (build it first)"
[[ -x "$HELPERS/bench_bare_wayland_mover" ]] || die "no helper $HELPERS/bench_bare_wayland_mover"
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    die "pressing Start needs python3-gi, gir1.2-atspi-2.0 and at-spi2-core"

source "$ROOT/scripts/wayland-sessions.sh"
WORK="$(mktemp -d)"
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    stop_wayland_sessions
    rm -rf "$WORK"
}
trap cleanup EXIT

source "$ROOT/bench/process_figures.sh"

# measure NAME PID: CPU % of one core over DURATION s and peak RSS, into
# the variables NAME_CPU and NAME_RSS.
measure() {
    local t0 c0 c1 t1
    sleep 1
    t0="$EPOCHREALTIME"
    c0="$(cpu_ns "$2")"
    sleep "$DURATION"
    kill -0 "$2" 2>/dev/null || die "$1 ended during the measurement"
    c1="$(cpu_ns "$2")"
    t1="$EPOCHREALTIME"
    printf -v "$1_CPU" '%s' "$(awk -v n=$((c1 - c0)) -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", n / 1e9 / (b - a) * 100 }')"
    printf -v "$1_RSS" '%s' "$(peak_rss_kib "$2")"
}

mkdir -p -m 700 "$WORK/runtime"
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_CONFIG_HOME/Kelboro/Tavrin"
printf '[Software\\Kelboro\\Tavrin\\Settings]\n"Browse time"="-1"\n' >"$XDG_CONFIG_HOME/Kelboro/Tavrin/user.reg"
export QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset DISPLAY

rows=()
for backend in "${BACKENDS[@]}"; do
    case "$backend" in
    sway)
        start_sway_session
        export WAYLAND_DISPLAY="$TAVRIN_SWAY_WAYLAND"
        # A session bus for the accessibility bus only.
        dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$WORK/bus"
        export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p "$WORK/bus")"
        PIDS+=("$(sed -n 2p "$WORK/bus")")
        ;;
    gnome)
        start_gnome_session
        export WAYLAND_DISPLAY="$TAVRIN_GNOME_WAYLAND" DBUS_SESSION_BUS_ADDRESS="$TAVRIN_GNOME_BUS"
        ;;
    *) die "unknown backend $backend" ;;
    esac
    echo "Measuring on $backend for $DURATION s..." >&2

    "$PROGRAM" >"$WORK/tavrin.log" 2>&1 &
    TAVRIN=$!
    PIDS+=("$TAVRIN")
    /usr/bin/python3 "$ROOT/tests/support/press_start.py" Tavrin 30 2>/dev/null || die "could not press Start on $backend"
    measure PROG "$TAVRIN"
    kill "$TAVRIN"

    "$HELPERS/bench_bare_wayland_mover" >"$WORK/bare.log" 2>&1 &
    BARE=$!
    PIDS+=("$BARE")
    sleep 1
    measure BARE "$BARE"
    kill "$BARE"

    rows+=("$backend|$PROG_CPU|$BARE_CPU|$PROG_RSS|$BARE_RSS")
    stop_wayland_sessions
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
echo
echo "Tavrin on Wayland: $DURATION s at the default parameters, site browsing off"
printf '%-8s %-12s %-12s %-7s %-12s %-12s %-7s\n' backend "CPU Tavrin" "CPU bare" ratio "RSS Tavrin" "RSS bare" ratio
for r in "${rows[@]}"; do
    IFS='|' read -r b pc bc pr br <<<"$r"
    printf '%-8s %-12s %-12s %-7s %-12s %-12s %-7s\n' "$b" "$pc %" "$bc %" "$(ratio "$pc" "$bc")" \
        "$(mib "$pr") MiB" "$(mib "$br") MiB" "$(ratio "$pr" "$br")"
done
echo "Target: within 1.15 x of the bare window on each backend."
