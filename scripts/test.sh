#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit and gui tests
# need nothing; x11 and browser tests get a private Xvfb with a window manager;
# wayland tests get headless GNOME (mutter) and sway sessions.
#
#   scripts/test.sh [--quick] [ctest arguments...]
#
# --quick runs only the tests that need no display, browser or compositor
# (the unit and gui labels: a minute or so) and starts none of them.
#
# The whole run has a folder, XDG runtime, config and cache folders and a
# session bus of its own, so no test touches the user's settings, browser
# profile or desktop services. Everything it starts is ended when it exits,
# whatever failed, and a test that leaves a process or a mount behind fails
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
if [[ ${1:-} == --quick ]]; then
    quick=1
    shift
fi
scripts/setup.sh --tests
source scripts/run-context.sh
source scripts/xsession.sh
source scripts/wayland-sessions.sh
begin_run
start_private_bus
if ((quick)); then
    ctest_arguments=(-L '^(unit|gui)$')
else
    start_virtual_display
    echo "Tests use a virtual X server at DISPLAY=$DISPLAY."
    at_exit stop_wayland_sessions
    start_gnome_session
    start_sway_session
    start_kwin_session
    start_weston_session
    echo "Wayland tests use headless mutter at $TAVRIN_GNOME_WAYLAND (XWayland on $TAVRIN_GNOME_DISPLAY) and sway at $TAVRIN_SWAY_WAYLAND."
    ctest_arguments=()
    scripts/fuzz.sh
fi

snapshot_run "$TAVRIN_RUN_DIR/before-tests"
status=0
ctest --test-dir build --output-on-failure --no-tests=error -j2 "${ctest_arguments[@]}" "$@" || status=$?

left="$(leftovers_since "$TAVRIN_RUN_DIR/before-tests")"
if [[ -n $left ]]; then
    echo "The tests left these behind (they are ended now):" >&2
    printf '%s' "$left" >&2
    ((status)) || status=1
fi
exit "$status"
