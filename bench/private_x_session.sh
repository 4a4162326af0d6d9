# Sourced by the benchmarks. start_private_x_session starts a private X
# session (scripts/xsession.sh) on $DISPLAY_NAME (when empty, on a free number
# the X server finds, then set there) and exports DISPLAY. The first call
# makes the scratch folder $WORK and the list PIDS_TO_END, and ends those
# processes and removes $WORK when the script exits; a further call (with
# DISPLAY_NAME emptied) adds one more session to them.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xsession.sh"

start_private_x_session() {
    if ((${PRIVATE_X_SESSIONS:-0} == 0)); then
        WORK="$(mktemp -d)"
        PIDS_TO_END=()
        trap end_private_x_session EXIT
    fi
    PRIVATE_X_SESSIONS=$((${PRIVATE_X_SESSIONS:-0} + 1))
    start_x_session "$DISPLAY_NAME" "$WORK"
    DISPLAY_NAME="$DISPLAY"
    # The window manager goes first, its X server last.
    PIDS_TO_END=("$WM_PID" "${PIDS_TO_END[@]}" "$XVFB_PID")
}

end_private_x_session() {
    for p in "${PIDS_TO_END[@]}"; do
        kill -TERM -- "$p" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
