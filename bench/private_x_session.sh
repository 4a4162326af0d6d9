# Sourced by the benchmarks. start_private_x_session starts a private Xvfb
# with openbox on $DISPLAY_NAME (the first free number from :64 when empty)
# and exports DISPLAY. The first call makes the scratch folder $WORK and the
# list PIDS_TO_END, and ends those processes and removes $WORK when the
# script exits; a further call (with DISPLAY_NAME emptied) adds one more
# session to them. The caller defines die.
start_private_x_session() {
    if [[ -z "$DISPLAY_NAME" ]]; then
        for n in $(seq 64 99); do
            [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || { DISPLAY_NAME=":$n"; break; }
        done
        [[ -n "$DISPLAY_NAME" ]] || die "no free X display number"
    fi
    if ((${PRIVATE_X_SESSIONS:-0} == 0)); then
        WORK="$(mktemp -d)"
        PIDS_TO_END=()
        trap end_private_x_session EXIT
    fi
    PRIVATE_X_SESSIONS=$((${PRIVATE_X_SESSIONS:-0} + 1))

    Xvfb "$DISPLAY_NAME" -noreset -nolisten tcp -screen 0 1280x1024x24 >"$WORK/xvfb$DISPLAY_NAME.log" 2>&1 &
    PIDS_TO_END+=("$!")
    export DISPLAY="$DISPLAY_NAME"
    for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done
    openbox >"$WORK/openbox$DISPLAY_NAME.log" 2>&1 &
    PIDS_TO_END=("$!" "${PIDS_TO_END[@]}")
    for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
}

end_private_x_session() {
    for p in "${PIDS_TO_END[@]}"; do
        kill -TERM -- "$p" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
