# Sourced by the start, test and screenshot scripts and by the benchmarks:
# virtual X sessions, each an X server (Xvfb) with a window manager (openbox).

# start_x_session [DISPLAY] [LOGDIR]: starts a virtual X session on DISPLAY
# (with none given, on a display number the X server itself finds free, so
# two sessions started at once never pick the same one), waits until its
# window manager has started, and exports DISPLAY. XVFB_PID and WM_PID name
# its two processes; their output goes to LOGDIR if given.
start_x_session() {
    local display=${1:-} logdir=${2:-} xlog=/dev/null wmlog=/dev/null ready number
    [[ -n $logdir ]] && xlog="$logdir/xvfb${display:-.$BASHPID.$RANDOM}.log"
    if [[ -n $display ]]; then
        Xvfb "$display" -screen 0 1280x1024x24 -noreset -nolisten tcp >"$xlog" 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.05; done
    else
        # The server writes the number it took once it takes connections.
        number="$(mktemp)"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$number" >"$xlog" 2>&1 &
        XVFB_PID=$!
        # `read` succeeds once the whole line is there.
        for _ in $(seq 200); do read -r display <"$number" && break; sleep 0.05; done
        display=":$display"
        rm -f "$number"
        [[ -n $logdir ]] && mv "$xlog" "$logdir/xvfb$display.log"
    fi
    if [[ -n $logdir ]]; then
        wmlog="$logdir/openbox$display.log"
    fi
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
    start_x_session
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
