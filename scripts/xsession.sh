# Sourced by the start and test scripts: when there is no display, start a
# virtual X server with a window manager on a free display number and export
# DISPLAY. Both are stopped when the calling shell exits (through the run's
# clean-up where scripts/run-context.sh is sourced, else an EXIT trap).
start_virtual_display() {
    local n=${TAVRIN_XVFB_DISPLAY:-97}
    while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.05; done
    export DISPLAY=":$n"
    # A window shown while the window manager is still starting can be left
    # unmapped, so wait until openbox says it has started.
    local ready
    ready="$(mktemp -u)"
    openbox --startup "touch $ready" >/dev/null 2>&1 &
    WM_PID=$!
    for _ in $(seq 200); do [[ -e $ready ]] && break; sleep 0.05; done
    rm -f "$ready"
    if declare -F at_exit >/dev/null; then
        at_exit stop_virtual_display
    else
        trap 'kill $WM_PID $XVFB_PID 2>/dev/null || true' EXIT
    fi
}

stop_virtual_display() {
    kill "$WM_PID" "$XVFB_PID" 2>/dev/null
    wait "$WM_PID" "$XVFB_PID" 2>/dev/null
    return 0
}
