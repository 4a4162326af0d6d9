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

echo "Totals: $passes passed, $failures failed"
((failures == 0))
