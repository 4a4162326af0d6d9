#!/usr/bin/env bash
# The test run's own clean-up: what a run leaves behind is found, everything
# it started is ended and its folder removed whatever fails, and the exit
# status stays the run's own.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
failures=0
passes=0
check() { # check NAME COMMAND...
    if "${@:2}"; then
        passes=$((passes + 1))
        echo "PASS   : $1"
    else
        failures=$((failures + 1))
        echo "FAIL!  : $1"
    fi
}
# Ended: gone, or a zombie waiting for whoever reaps orphans here.
ended() { [[ ! -e /proc/$1/stat ]] || [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) == Z ]]; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# A run that starts a bus and leaves a detached process, then fails with 7.
cat >"$scratch/run.sh" <<EOT
set -euo pipefail
cd "$root"
source scripts/run-context.sh
begin_run
start_private_bus
echo "\$TAVRIN_RUN_DIR" >"$scratch/dir"
cp "\$TAVRIN_RUN_DIR/bus-pid" "$scratch/bus-pid"
snapshot_run "\$TAVRIN_RUN_DIR/before"
setsid sleep 3000 </dev/null >/dev/null 2>&1 &
echo \$! >"$scratch/orphan"
# A service a test session's bus starts is the session's, not a leftover.
TAVRIN_SESSION_PART=bus setsid sleep 3001 </dev/null >/dev/null 2>&1 &
echo \$! >"$scratch/session-service"
at_exit false
leftovers_since "\$TAVRIN_RUN_DIR/before" >"$scratch/left"
exit 7
EOT
bash "$scratch/run.sh" 2>"$scratch/stderr"
status=$?
check "the run's own exit status is kept" test "$status" -eq 7
check "the process left behind is named" grep -q "^process $(cat "$scratch/orphan") sleep 3000" "$scratch/left"
check "a test session's own process is not counted" bash -c "! grep -q '^process $(cat "$scratch/session-service") ' '$scratch/left'"
check "a test session's own process is ended too" ended "$(cat "$scratch/session-service")"
check "a failing clean-up step is reported" grep -q "clean-up: 'false' failed" "$scratch/stderr"
check "the process left behind is ended" ended "$(cat "$scratch/orphan")"
check "the run's folder is removed" test ! -e "$(cat "$scratch/dir")"
check "the run's bus is ended" ended "$(cat "$scratch/bus-pid")"

# A run that leaves nothing finds nothing.
cat >"$scratch/clean.sh" <<EOT
set -euo pipefail
cd "$root"
source scripts/run-context.sh
begin_run
snapshot_run "\$TAVRIN_RUN_DIR/before"
sleep 0.2 &
wait
leftovers_since "\$TAVRIN_RUN_DIR/before" >"$scratch/clean-left"
EOT
bash "$scratch/clean.sh"
check "a clean run succeeds" test $? -eq 0
check "a clean run reports nothing" test ! -s "$scratch/clean-left"

# A mount left inside the run's folder (a document portal's, say) is found,
# unmounted and the folder removed. Needs a private mount namespace.
if unshare -rm true 2>/dev/null; then
    cat >"$scratch/mount.sh" <<EOT
set -euo pipefail
cd "$root"
source scripts/run-context.sh
begin_run
snapshot_run "\$TAVRIN_RUN_DIR/before"
mkdir -p "\$TAVRIN_RUN_DIR/cache/doc"
mount -t tmpfs none "\$TAVRIN_RUN_DIR/cache/doc"
touch "\$TAVRIN_RUN_DIR/cache/doc/by-app"
echo "\$TAVRIN_RUN_DIR" >"$scratch/mount-dir"
leftovers_since "\$TAVRIN_RUN_DIR/before" >"$scratch/mount-left"
EOT
    unshare -rm bash "$scratch/mount.sh" 2>"$scratch/mount-stderr"
    check "a run with a mount left behind ends cleanly" test $? -eq 0
    check "the mount left behind is named" grep -q "^mount .*/cache/doc$" "$scratch/mount-left"
    check "the folder with the mount is removed" test ! -e "$(cat "$scratch/mount-dir")"
else
    echo "SKIP   : no private mount namespace here"
fi

# A run whose own shell, or a process above it, has a name with spaces and
# a ")" in it (tmux's "tmux: server", a browser's "Web Content"): its
# lineage is still read, and a clean run still finds nothing.
ln -s "$(command -v bash)" "$scratch/tmux: server (x) y"
rm -f "$scratch/clean-left"
"$scratch/tmux: server (x) y" "$scratch/clean.sh" 2>"$scratch/spaced-stderr"
check "a run under a process name with spaces succeeds" test $? -eq 0
check "a run under a process name with spaces reports nothing" \
    test -e "$scratch/clean-left" -a ! -s "$scratch/clean-left"
check "a run under a process name with spaces says nothing amiss" test ! -s "$scratch/spaced-stderr"

# Another run beside this one, with a mount of its own in its own folder
# under /tmp: that mount is not this run's leftover. Needs a private mount
# namespace.
if unshare -rm true 2>/dev/null; then
    mkdir "$scratch/other-run"
    cat >"$scratch/beside.sh" <<EOT
set -euo pipefail
cd "$root"
source scripts/run-context.sh
begin_run
snapshot_run "\$TAVRIN_RUN_DIR/before"
mount -t tmpfs none "$scratch/other-run"
leftovers_since "\$TAVRIN_RUN_DIR/before" >"$scratch/beside-left"
umount "$scratch/other-run"
EOT
    unshare -rm bash "$scratch/beside.sh"
    check "a run beside another ends cleanly" test $? -eq 0
    check "another run's mount is not this run's leftover" test ! -s "$scratch/beside-left"
fi

# Virtual X sessions started at the same moment each get a display and a
# server of their own.
if command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
    for i in 1 2 3; do
        bash -c "source '$root/scripts/xsession.sh'
            start_virtual_display
            alive=no
            kill -0 \$XVFB_PID && xdpyinfo >/dev/null && alive=yes
            echo \"\$DISPLAY \$alive\" >'$scratch/x-session-$i'
            while [[ ! -e '$scratch/x-sessions-done' ]]; do sleep 0.1; done" 2>/dev/null &
    done
    for _ in $(seq 300); do
        [[ -e $scratch/x-session-1 && -e $scratch/x-session-2 && -e $scratch/x-session-3 ]] && break
        sleep 0.1
    done
    touch "$scratch/x-sessions-done"
    wait
    displays=()
    for i in 1 2 3; do
        read -r display alive <"$scratch/x-session-$i" || display=""
        displays+=("$display")
        check "X session $i has its own server, which answers" test "$alive" = yes
    done
    check "X sessions started at once have displays of their own" \
        test "$(printf '%s\n' "${displays[@]}" | sort -u | grep -c .)" -eq 3
fi

echo "Totals: $passes passed, $failures failed"
((failures == 0))
