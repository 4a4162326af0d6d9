#!/usr/bin/env bash
# Firefox as the site rotation runs it, against a plain start of the same
# Firefox on the same page from 127.0.0.1, in turn, in one run, under a
# private Xvfb with openbox and a session bus of its own: the time from the
# start to the page's request and the PSS of the whole process tree once
# settled (bench_firefox_footprint). Prints figures; never fails on them.
#
# usage: bench/browser/run_firefox.sh [--rounds N] [--settle N] [build folder]
#   build folder  default build/ (configure with -DTAVRIN_BUILD_BENCHMARKS=ON)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$ROOT/build"
ARGS=()
DISPLAY_NAME=""
while (($#)); do
    case "$1" in
    --rounds | --settle) ARGS+=("$1" "$2"); shift 2 ;;
    -h | --help) sed -n '2,10p' "$0"; exit 0 ;;
    *) BUILD="$1"; shift ;;
    esac
done
HELPER="$(realpath "$BUILD")/bench/browser/bench_firefox_footprint"
die() { echo "run_firefox.sh: $*" >&2; exit 1; }
[[ -x "$HELPER" ]] || die "no $HELPER (configure with -DTAVRIN_BUILD_BENCHMARKS=ON and build)"
for tool in Xvfb openbox xdotool wmctrl dbus-run-session; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done

source "$(dirname "$0")/../private_x_session.sh"
start_private_x_session
dbus-run-session --config-file="$ROOT/tests/support/private-bus.conf" -- \
    "$HELPER" "${ARGS[@]}" 2>"$WORK/firefox.err"
