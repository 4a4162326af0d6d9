#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tavrin.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    source scripts/xsession.sh
    start_virtual_display
    echo "No display found: Tavrin runs on a virtual X server (Xvfb) at DISPLAY=$DISPLAY."
    echo "Stop it with Ctrl+C."
fi
exec_status=0
build/tavrin || exec_status=$?
exit $exec_status
