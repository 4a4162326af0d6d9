# Sourced by the test and benchmark scripts: headless Wayland sessions to run
# Tavrin in, as a desktop would.
#
#   start_gnome_session  mutter on a session bus of its own, with XWayland
#       as GNOME runs it. Exports TAVRIN_GNOME_WAYLAND (the compositor's
#       socket, a full path), TAVRIN_GNOME_BUS (the session bus address),
#       and TAVRIN_GNOME_DISPLAY and TAVRIN_GNOME_XAUTHORITY (XWayland's X
#       display and its key).
#   start_sway_session   sway with the headless backend. sway refuses to run
#       as root, so under root it runs as the unprivileged user that
#       `scripts/setup.sh --tests` creates (tavrin-wl). Exports
#       TAVRIN_SWAY_WAYLAND (socket path) and TAVRIN_SWAY_SOCK (sway's IPC).
#   stop_wayland_sessions  ends what the two started; call it from the
#       caller's EXIT trap.
#
# Both give a 1280x800 output. Clients running as root may connect to the
# sway user's socket: root passes the folder's permissions.

WAYLAND_SESSION_PIDS=()
WAYLAND_SESSIONS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WAYLAND_SESSION_DIRS=()
TAVRIN_WAYLAND_USER=tavrin-wl

wait_for() { # wait_for TRIES COMMAND...: polls every 50 ms
    local tries=$1
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.05; done
    return 1
}

start_gnome_session() {
    local dir
    dir="$(mktemp -d /tmp/tavrin-gnome.XXXXXX)"
    WAYLAND_SESSION_DIRS+=("$dir")
    mkdir -m 700 "$dir/run"
    # A bus that starts no installed service on demand: nothing a test calls
    # there can wake a desktop service of the machine's.
    dbus-daemon --config-file="$WAYLAND_SESSIONS_ROOT/tests/support/private-bus.conf" --nofork \
        --nopidfile --print-address=1 >"$dir/bus" 2>"$dir/dbus.log" &
    WAYLAND_SESSION_PIDS+=("$!")
    wait_for 100 test -s "$dir/bus" || { echo "no session bus for mutter" >&2; return 1; }
    TAVRIN_GNOME_BUS="$(head -n1 "$dir/bus")"
    # GSettings must not try dconf's writable store in a fresh folder.
    env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS="$TAVRIN_GNOME_BUS" \
        XDG_RUNTIME_DIR="$dir/run" GSETTINGS_BACKEND=memory \
        mutter --headless --wayland --virtual-monitor 1280x800 \
        --wayland-display tavrin-gnome >"$dir/mutter.log" 2>&1 &
    local mutter_pid=$!
    WAYLAND_SESSION_PIDS+=("$mutter_pid")
    TAVRIN_GNOME_WAYLAND="$dir/run/tavrin-gnome"
    # mutter starts XWayland itself and hands its display and key to the
    # programs it starts; they are read from XWayland's command line.
    gnome_xwayland() {
        local xwayland arguments i
        xwayland="$(pgrep -P "$mutter_pid" -x Xwayland | head -n1)"
        [[ -n $xwayland ]] || return 1
        mapfile -d '' arguments <"/proc/$xwayland/cmdline"
        TAVRIN_GNOME_DISPLAY="${arguments[1]}"
        TAVRIN_GNOME_XAUTHORITY=""
        for ((i = 1; i < ${#arguments[@]} - 1; ++i)); do
            [[ ${arguments[i]} == -auth ]] && TAVRIN_GNOME_XAUTHORITY="${arguments[i + 1]}"
        done
        [[ $TAVRIN_GNOME_DISPLAY == :* ]]
    }
    gnome_ready() {
        [[ -S $TAVRIN_GNOME_WAYLAND ]] &&
            DBUS_SESSION_BUS_ADDRESS="$TAVRIN_GNOME_BUS" gdbus call --session \
                --dest org.gnome.Mutter.IdleMonitor --object-path /org/gnome/Mutter/IdleMonitor/Core \
                --method org.gnome.Mutter.IdleMonitor.GetIdletime >/dev/null 2>&1 &&
            gnome_xwayland &&
            # mutter manages XWayland's windows once it marks the root window.
            DISPLAY="$TAVRIN_GNOME_DISPLAY" XAUTHORITY="$TAVRIN_GNOME_XAUTHORITY" \
                xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
    }
    wait_for 300 gnome_ready || { echo "mutter did not start:" >&2; cat "$dir/mutter.log" >&2; return 1; }
    export TAVRIN_GNOME_WAYLAND TAVRIN_GNOME_BUS TAVRIN_GNOME_DISPLAY TAVRIN_GNOME_XAUTHORITY
}

start_sway_session() {
    local dir run_as=()
    dir="$(mktemp -d /tmp/tavrin-sway.XXXXXX)"
    WAYLAND_SESSION_DIRS+=("$dir")
    chmod 755 "$dir"
    mkdir -m 700 "$dir/run"
    if [[ $(id -u) -eq 0 ]]; then
        id "$TAVRIN_WAYLAND_USER" >/dev/null 2>&1 ||
            { echo "no user $TAVRIN_WAYLAND_USER: run scripts/setup.sh --tests" >&2; return 1; }
        chown "$TAVRIN_WAYLAND_USER" "$dir/run"
        # setpriv execs sway in place, so the process started here is sway.
        run_as=(setpriv --reuid="$TAVRIN_WAYLAND_USER" --regid="$TAVRIN_WAYLAND_USER" --init-groups)
    fi
    cat >"$dir/config" <<'EOF'
output HEADLESS-1 resolution 1280x800 position 0 0
xwayland disable
focus_follows_mouse no
EOF
    chmod 644 "$dir/config"
    "${run_as[@]}" env -i PATH=/usr/bin:/bin HOME=/tmp XDG_RUNTIME_DIR="$dir/run" \
        TAVRIN_RUN_TOKEN="${TAVRIN_RUN_TOKEN:-}" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$dir/config" >"$dir/sway.log" 2>&1 &
    WAYLAND_SESSION_PIDS+=("$!")
    sway_ready() { compgen -G "$dir/run/wayland-*[0-9]" >/dev/null && compgen -G "$dir/run/sway-ipc.*" >/dev/null; }
    wait_for 300 sway_ready || { echo "sway did not start:" >&2; cat "$dir/sway.log" >&2; return 1; }
    TAVRIN_SWAY_WAYLAND="$(compgen -G "$dir/run/wayland-*[0-9]" | head -n1)"
    TAVRIN_SWAY_SOCK="$(compgen -G "$dir/run/sway-ipc.*" | head -n1)"
    export TAVRIN_SWAY_WAYLAND TAVRIN_SWAY_SOCK
}

stop_wayland_sessions() {
    local p
    for p in "${WAYLAND_SESSION_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${WAYLAND_SESSION_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
    for p in "${WAYLAND_SESSION_DIRS[@]}"; do rm -rf --one-file-system "$p"; done
    WAYLAND_SESSION_PIDS=()
    WAYLAND_SESSION_DIRS=()
}
