#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tavrin. On a desktop it runs
# there as any program would; with no display it gets a virtual X server of
# its own with a session bus of its own, and nothing the script started is
# left running once the window is closed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec build/tavrin
fi
source scripts/run-context.sh
source scripts/xsession.sh
# The user's own settings stay where they are; the runtime folder and the bus
# are the run's.
begin_run --user-folders
start_private_bus
start_virtual_display
echo "No display found: Tavrin runs on a virtual X server (Xvfb) at DISPLAY=$DISPLAY."
echo "Stop it with Ctrl+C."
status=0
build/tavrin || status=$?
exit $status
