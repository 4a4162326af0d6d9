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
#   start_kwin_session   KDE Plasma's compositor (kwin_wayland, virtual
#       backend, with XWayland) on a session bus of its own, with the
#       desktop's portal on that bus. Exports TAVRIN_KDE_WAYLAND (socket
#       path), TAVRIN_KDE_BUS (the session bus address), TAVRIN_KDE_DISPLAY
#       (XWayland's X display) and TAVRIN_KDE_DATA_DIR: a data folder first
#       on KWin's XDG_DATA_DIRS, where a test puts desktop entries
#       (applications/) that KWin reads to grant its restricted interfaces.
#   start_weston_session weston with the headless backend and no XWayland:
#       a desktop where a minimized native window cannot come back. Exports
#       TAVRIN_WESTON_WAYLAND (socket path).
#   stop_wayland_sessions  ends what these started; call it from the
#       caller's EXIT trap.
#
# All give a 1280x800 output. Clients running as root may connect to the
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
    TAVRIN_SESSION_PART=bus dbus-daemon --config-file="$WAYLAND_SESSIONS_ROOT/tests/support/private-bus.conf" --nofork \
        --nopidfile --print-address=1 >"$dir/bus" 2>"$dir/dbus.log" &
    WAYLAND_SESSION_PIDS+=("$!")
    wait_for 100 test -s "$dir/bus" || { echo "no session bus for mutter" >&2; return 1; }
    TAVRIN_GNOME_BUS="$(head -n1 "$dir/bus")"
    # GSettings must not try dconf's writable store in a fresh folder.
    env -u DISPLAY -u WAYLAND_DISPLAY TAVRIN_SESSION_PART=gnome DBUS_SESSION_BUS_ADDRESS="$TAVRIN_GNOME_BUS" \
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
        TAVRIN_RUN_TOKEN="${TAVRIN_RUN_TOKEN:-}" TAVRIN_SESSION_PART=sway \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$dir/config" >"$dir/sway.log" 2>&1 &
    WAYLAND_SESSION_PIDS+=("$!")
    sway_ready() { compgen -G "$dir/run/wayland-*[0-9]" >/dev/null && compgen -G "$dir/run/sway-ipc.*" >/dev/null; }
    wait_for 300 sway_ready || { echo "sway did not start:" >&2; cat "$dir/sway.log" >&2; return 1; }
    TAVRIN_SWAY_WAYLAND="$(compgen -G "$dir/run/wayland-*[0-9]" | head -n1)"
    TAVRIN_SWAY_SOCK="$(compgen -G "$dir/run/sway-ipc.*" | head -n1)"
    export TAVRIN_SWAY_WAYLAND TAVRIN_SWAY_SOCK
}

start_kwin_session() {
    local dir kwin_pid
    dir="$(mktemp -d /tmp/tavrin-kde.XXXXXX)"
    WAYLAND_SESSION_DIRS+=("$dir")
    mkdir -m 700 "$dir/run"
    mkdir -p "$dir/share/applications" "$dir/home" "$dir/xdg/menus"
    # KDE's frameworks index desktop entries (and so read which Wayland
    # interfaces an entry's program may use) only along an applications
    # menu; Plasma's own comes with the whole workspace. A minimal one, in
    # the session's own configuration folder.
    cat >"$dir/xdg/menus/applications.menu" <<'MENU'
<!DOCTYPE Menu PUBLIC "-//freedesktop//DTD Menu 1.0//EN"
 "http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd">
<Menu>
  <Name>Applications</Name>
  <DefaultAppDirs/>
  <DefaultDirectoryDirs/>
  <Include><All/></Include>
</Menu>
MENU
    # The installed kwin_wayland carries a file capability that a container's
    # bounding set may lack, and then cannot be started at all; a copy has
    # none (cp drops it) and runs the same.
    cp /usr/bin/kwin_wayland "$dir/kwin_wayland"
    # A bus that starts nothing on demand (as for mutter): what the session
    # needs is started here, by name.
    TAVRIN_SESSION_PART=bus dbus-daemon --config-file="$WAYLAND_SESSIONS_ROOT/tests/support/private-bus.conf" --nofork \
        --nopidfile --print-address=1 >"$dir/bus" 2>"$dir/dbus.log" &
    WAYLAND_SESSION_PIDS+=("$!")
    wait_for 100 test -s "$dir/bus" || { echo "no session bus for KWin" >&2; return 1; }
    TAVRIN_KDE_BUS="$(head -n1 "$dir/bus")"
    TAVRIN_KDE_WAYLAND="$dir/run/tavrin-kde"
    TAVRIN_KDE_DATA_DIR="$dir/share"
    local session=(env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM
                   TAVRIN_SESSION_PART=kde
                   DBUS_SESSION_BUS_ADDRESS="$TAVRIN_KDE_BUS" XDG_RUNTIME_DIR="$dir/run"
                   XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland HOME="$dir/home"
                   XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache"
                   XDG_DATA_HOME="$dir/home/.local/share" XDG_CONFIG_DIRS="$dir/xdg:/etc/xdg"
                   XDG_DATA_DIRS="$TAVRIN_KDE_DATA_DIR:/usr/local/share:/usr/share")
    # The tests need no OpenGL (here llvmpipe, on the CPU): KWin draws with
    # QPainter. TAVRIN_KWIN_OPENGL=1 keeps OpenGL, which its screenshots need.
    local compose=(KWIN_COMPOSE=Q)
    [[ -n ${TAVRIN_KWIN_OPENGL:-} ]] && compose=()
    "${session[@]}" "${compose[@]}" "$dir/kwin_wayland" --virtual --width 1280 --height 800 --socket tavrin-kde \
        --xwayland --no-global-shortcuts --no-kactivities --no-lockscreen >"$dir/kwin.log" 2>&1 &
    kwin_pid=$!
    WAYLAND_SESSION_PIDS+=("$kwin_pid")
    # KWin starts XWayland itself and tells only its own children the display.
    # KWin 5 starts it at once; KWin 6 holds the display's lock and socket and
    # starts it when the first X client connects, which the question below is.
    kwin_display() {
        local xwayland arguments lock
        xwayland="$(pgrep -P "$kwin_pid" -x Xwayland | head -n1)"
        if [[ -n $xwayland ]]; then
            mapfile -d '' arguments <"/proc/$xwayland/cmdline"
            echo "${arguments[1]}"
            return
        fi
        for lock in /tmp/.X*-lock; do
            [[ -f $lock && $(tr -d ' \n' <"$lock" 2>/dev/null) == "$kwin_pid" ]] || continue
            lock="${lock#/tmp/.X}"
            echo ":${lock%-lock}"
            return
        done
        return 1
    }
    kwin_xwayland() {
        TAVRIN_KDE_DISPLAY="$(kwin_display)" || return 1
        [[ $TAVRIN_KDE_DISPLAY == :* ]] &&
            DISPLAY="$TAVRIN_KDE_DISPLAY" timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
            grep -q 'window id'
    }
    kwin_ready() { [[ -S $TAVRIN_KDE_WAYLAND ]] && kwin_xwayland; }
    wait_for 400 kwin_ready || { echo "KWin did not start:" >&2; cat "$dir/kwin.log" >&2; return 1; }
    kde_has() {
        DBUS_SESSION_BUS_ADDRESS="$TAVRIN_KDE_BUS" gdbus call --session --dest org.freedesktop.DBus \
            --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null |
            grep -q true
    }
    # The permission store the portals keep their grants in; KDE's backend
    # reads in it whether a program may control the pointer without asking.
    "${session[@]}" /usr/libexec/xdg-permission-store --replace >"$dir/permission-store.log" 2>&1 &
    WAYLAND_SESSION_PIDS+=("$!")
    wait_for 200 kde_has org.freedesktop.impl.portal.PermissionStore ||
        { echo "the permission store did not start:" >&2; cat "$dir/permission-store.log" >&2; return 1; }
    # The session's person has allowed programs outside a sandbox to control
    # the pointer, as once in the desktop's dialog (Plasma 6 asks otherwise;
    # Plasma 5 asks such a program nothing).
    gdbus call --address "$TAVRIN_KDE_BUS" --dest org.freedesktop.impl.portal.PermissionStore \
        --object-path /org/freedesktop/impl/portal/PermissionStore \
        --method org.freedesktop.impl.portal.PermissionStore.SetPermission \
        "'kde-authorized'" true "'remote-desktop'" "''" "['yes']" >/dev/null ||
        { echo "the permission store took no answer" >&2; return 1; }
    # The desktop's portal, as Plasma starts it: KDE's backend (a Qt program
    # of the session), then the front end that programs call.
    local libexec
    for libexec in /usr/lib/*/libexec /usr/libexec; do
        [[ -x $libexec/xdg-desktop-portal-kde ]] && break
    done
    "${session[@]}" WAYLAND_DISPLAY="$TAVRIN_KDE_WAYLAND" QT_QPA_PLATFORM=wayland \
        "$libexec/xdg-desktop-portal-kde" >"$dir/portal-kde.log" 2>&1 &
    WAYLAND_SESSION_PIDS+=("$!")
    wait_for 200 kde_has org.freedesktop.impl.portal.desktop.kde ||
        { echo "KDE's portal did not start:" >&2; cat "$dir/portal-kde.log" >&2; return 1; }
    "${session[@]}" WAYLAND_DISPLAY="$TAVRIN_KDE_WAYLAND" /usr/libexec/xdg-desktop-portal \
        >"$dir/portal.log" 2>&1 &
    WAYLAND_SESSION_PIDS+=("$!")
    wait_for 200 kde_has org.freedesktop.portal.Desktop ||
        { echo "the portal did not start:" >&2; cat "$dir/portal.log" >&2; return 1; }
    # The accessibility bus, through which tests press the program's buttons.
    "${session[@]}" /usr/libexec/at-spi-bus-launcher >"$dir/at-spi.log" 2>&1 &
    WAYLAND_SESSION_PIDS+=("$!")
    wait_for 200 kde_has org.a11y.Bus || { echo "no accessibility bus:" >&2; cat "$dir/at-spi.log" >&2; return 1; }
    export TAVRIN_KDE_WAYLAND TAVRIN_KDE_BUS TAVRIN_KDE_DISPLAY TAVRIN_KDE_DATA_DIR
}

start_weston_session() {
    local dir
    dir="$(mktemp -d /tmp/tavrin-weston.XXXXXX)"
    WAYLAND_SESSION_DIRS+=("$dir")
    mkdir -m 700 "$dir/run"
    env -u DISPLAY -u WAYLAND_DISPLAY TAVRIN_SESSION_PART=weston XDG_RUNTIME_DIR="$dir/run" \
        weston --backend=headless-backend.so --socket=tavrin-weston --width=1280 --height=800 \
        --idle-time=0 >"$dir/weston.log" 2>&1 &
    WAYLAND_SESSION_PIDS+=("$!")
    TAVRIN_WESTON_WAYLAND="$dir/run/tavrin-weston"
    wait_for 300 test -S "$TAVRIN_WESTON_WAYLAND" ||
        { echo "weston did not start:" >&2; cat "$dir/weston.log" >&2; return 1; }
    export TAVRIN_WESTON_WAYLAND
}

# The processes below PID: what a session's own processes started (KWin's
# XWayland, the accessibility bus and the registry it starts).
wayland_session_descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        wayland_session_descendants "$child"
    done
}

stop_wayland_sessions() {
    local p descendants=()
    for p in "${WAYLAND_SESSION_PIDS[@]}"; do
        mapfile -t -O "${#descendants[@]}" descendants < <(wayland_session_descendants "$p")
    done
    for p in "${WAYLAND_SESSION_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${descendants[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${WAYLAND_SESSION_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
    for p in "${WAYLAND_SESSION_DIRS[@]}"; do rm -rf --one-file-system "$p"; done
    WAYLAND_SESSION_PIDS=()
    WAYLAND_SESSION_DIRS=()
}
