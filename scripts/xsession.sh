# Sourced by the start, test and screenshot scripts and by the benchmarks:
# virtual X sessions, each an X server (Xvfb) with a window manager (openbox).

# free_x_display FROM: the first display, from number FROM on, that no X
# server holds, as ":n".
free_x_display() {
    local n=$1
    while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
    echo ":$n"
}

# start_x_session DISPLAY [LOGDIR]: starts a virtual X session on DISPLAY,
# waits until its window manager has started, and exports DISPLAY. XVFB_PID
# and WM_PID name its two processes; their output goes to LOGDIR if given.
start_x_session() {
    local display=$1 xlog=/dev/null wmlog=/dev/null ready
    if [[ -n ${2:-} ]]; then
        xlog="$2/xvfb$display.log"
        wmlog="$2/openbox$display.log"
    fi
    Xvfb "$display" -screen 0 1280x1024x24 -noreset -nolisten tcp >"$xlog" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.05; done
    export DISPLAY="$display"
    # A window shown while the window manager is still starting can be left
    # unmapped, so wait until openbox says it has started.
    ready="$(mktemp -u)"
    openbox --startup "touch $ready" >"$wmlog" 2>&1 &
    WM_PID=$!
    for _ in $(seq 200); do [[ -e $ready ]] && break; sleep 0.05; done
    rm -f "$ready"
}

# start_virtual_display: for a caller without a display, a virtual X session
# on a free display number, stopped when the calling shell exits (through the
# run's clean-up where scripts/run-context.sh is sourced, else an EXIT trap).
start_virtual_display() {
    start_x_session "$(free_x_display "${TAVRIN_XVFB_DISPLAY:-97}")"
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
