# Sourced by the start and test scripts: a private context for one run, and
# a clean-up that ends everything the run started.
#
#   begin_run [--user-folders]  a 0700 folder for the run with private XDG
#                    runtime, config, cache and data folders inside it (with
#                    --user-folders the runtime folder only), and a run
#                    token in the environment that every process started from
#                    here on inherits (TAVRIN_RUN_TOKEN). Installs the EXIT
#                    trap that runs the clean-up.
#   at_exit CMD...   adds a clean-up step; steps run last-added first.
#   start_private_bus  a session bus of the run's own that starts no
#                    installed service on demand, so nothing can activate a
#                    desktop service (a portal, say) and nothing autolaunches
#                    a bus of its own. Exports DBUS_SESSION_BUS_ADDRESS.
#   run_processes    the processes (pid and command) that carry the run token.
#   leftovers_since SNAPSHOT  the run's processes and mounts that are new
#                    since SNAPSHOT (a file that `snapshot_run` wrote) and
#                    were not started by a process listed there nor by a
#                    test session; waits up to five seconds for them to go,
#                    then prints what is left.
#
# A clean-up step that fails says so on stderr and the rest still run; the
# script's exit status stays its own.

RUN_CLEANUPS=()

at_exit() {
    RUN_CLEANUPS+=("$(printf '%q ' "$@")")
}

run_cleanups() {
    local status=$? i
    set +e
    trap - EXIT INT TERM HUP
    for ((i = ${#RUN_CLEANUPS[@]} - 1; i >= 0; --i)); do
        eval "${RUN_CLEANUPS[i]}" || echo "clean-up: '${RUN_CLEANUPS[i]% }' failed" >&2
    done
    RUN_CLEANUPS=()
    exit "$status"
}

begin_run() {
    TAVRIN_RUN_DIR="$(mktemp -d /tmp/tavrin-run.XXXXXX)"
    chmod 700 "$TAVRIN_RUN_DIR"
    mkdir -m 700 "$TAVRIN_RUN_DIR"/{runtime,config,cache,data}
    export XDG_RUNTIME_DIR="$TAVRIN_RUN_DIR/runtime"
    if [[ ${1:-} != --user-folders ]]; then
        export XDG_CONFIG_HOME="$TAVRIN_RUN_DIR/config" XDG_CACHE_HOME="$TAVRIN_RUN_DIR/cache"
        export XDG_DATA_HOME="$TAVRIN_RUN_DIR/data"
    fi
    export TAVRIN_RUN_TOKEN="${TAVRIN_RUN_DIR##*/}"
    trap run_cleanups EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    # Registered first, so it runs last: whatever the steps before it left.
    at_exit remove_run_dir
    at_exit end_run_processes
}

start_private_bus() {
    local address="$TAVRIN_RUN_DIR/bus-address" pid_file="$TAVRIN_RUN_DIR/bus-pid"
    dbus-daemon --config-file="$PWD/tests/support/private-bus.conf" --fork \
        --print-address=3 --print-pid=4 3>"$address" 4>"$pid_file"
    export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$address")"
    at_exit kill "$(head -n1 "$pid_file")"
}

# The parent of PID; fails when PID is gone. Read from the fields after the
# process's name in /proc/PID/stat, the last ")" on: a name may hold spaces
# and ")" ("tmux: server", "Web Content").
parent_of() { # parent_of PID
    local stat fields
    stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
    read -r -a fields <<<"${stat##*)}"
    [[ ${fields[1]:-} =~ ^[0-9]+$ ]] || return 1
    echo "${fields[1]}"
}

# The pids of this shell and of every process above it.
own_lineage() {
    local pid=$$
    while ((pid > 1)); do
        echo "$pid"
        pid="$(parent_of "$pid")" || break
    done
}

run_processes() {
    local lineage file pid
    lineage=" $(own_lineage | tr '\n' ' ') "
    { grep -l -s -z -x -F "TAVRIN_RUN_TOKEN=$TAVRIN_RUN_TOKEN" /proc/[0-9]*/environ || true; } |
        while read -r file; do
            pid="${file#/proc/}"
            pid="${pid%/environ}"
            [[ $lineage == *" $pid "* ]] && continue
            printf '%s %s\n' "$pid" "$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | cut -c1-120)"
        done
    return 0
}

# Mount points at or below the run's folder: what a test or a service it
# woke could have mounted. Another run's, beside this one, are its own.
run_mounts() {
    awk -v dir="$TAVRIN_RUN_DIR" '$5 == dir || index($5, dir "/") == 1 {print $5}' /proc/self/mountinfo
}

snapshot_run() { # snapshot_run FILE
    { run_processes | sed 's/^/process /'; run_mounts | sed 's/^/mount /'; } >"$1"
}

# True when PID or one of its ancestors is among the listed pids.
descends_from() { # descends_from PID "PIDS"
    local pid=$1
    while ((pid > 1)); do
        [[ " $2 " == *" $pid "* ]] && return 0
        pid="$(parent_of "$pid")" || return 1
    done
    return 1
}

# True for a process of one of the test sessions (a compositor, its buses
# and what they start, carrying TAVRIN_SESSION_PART): a bus may start a
# service of the session's own while a test runs, and the session's stop
# ends it.
session_part() {
    grep -q -s -z '^TAVRIN_SESSION_PART=' "/proc/$1/environ"
}

leftovers_since() { # leftovers_since SNAPSHOT: prints what a run left behind
    local before old_mounts found deadline=$((SECONDS + 5))
    before="$(awk '$1 == "process" {print $2}' "$1" | tr '\n' ' ')"
    old_mounts="$(awk '$1 == "mount" {print $2}' "$1")"
    while :; do
        found=""
        while read -r pid command; do
            [[ -n $pid ]] || continue
            descends_from "$pid" "$before" && continue
            session_part "$pid" && continue
            found+="process $pid $command"$'\n'
        done < <(run_processes)
        while read -r mount; do
            [[ -n $mount ]] || continue
            grep -qxF "$mount" <<<"$old_mounts" || found+="mount $mount"$'\n'
        done < <(run_mounts)
        [[ -z $found ]] && return 0
        ((SECONDS < deadline)) || break
        sleep 0.2
    done
    printf '%s' "$found"
}

# Ends what is still running with the run's token: asked first, then killed.
end_run_processes() {
    local pids deadline=$((SECONDS + 3))
    pids="$(run_processes | awk '{print $1}')"
    [[ -n $pids ]] || return 0
    kill $pids 2>/dev/null
    while ((SECONDS < deadline)); do
        sleep 0.1
        pids="$(run_processes | awk '{print $1}')"
        [[ -n $pids ]] || return 0
    done
    kill -KILL $pids 2>/dev/null
    return 0
}

# Removes the run's folder, unmounting whatever is still mounted inside it
# first (rm cannot remove a mount point, and must not reach into one).
remove_run_dir() {
    local mount failed=0
    [[ -n ${TAVRIN_RUN_DIR:-} && -d $TAVRIN_RUN_DIR ]] || return 0
    while read -r mount; do
        [[ -n $mount ]] || continue
        umount -l "$mount" 2>/dev/null || fusermount3 -u -z "$mount" 2>/dev/null ||
            fusermount -u -z "$mount" 2>/dev/null || { echo "clean-up: cannot unmount $mount" >&2; failed=1; }
    done < <(run_mounts | sort -r)
    ((failed)) && return 1
    rm -rf --one-file-system "$TAVRIN_RUN_DIR"
}
