#!/usr/bin/env bash
# Pictures of the walk a new KDE Plasma user takes, from a headless KWin of
# its own: the installed program's window as it first opens, the window once
# Start is pressed (the hint line), and the browser with the first site.
# The program comes from the Debian package built from build/ and unpacked,
# with the package's desktop entry where KWin reads it; the sites are pages
# served on 127.0.0.1.
# Usage: scripts/kde-screenshots.sh [OUT_DIR, default build/kde-walk]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
out="${1:-build/kde-walk}"
mkdir -p "$out"
source scripts/wayland-sessions.sh
work="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; stop_wayland_sessions; rm -rf "$work"' EXIT
# The screenshot effect needs KWin compositing with OpenGL (llvmpipe here).
TAVRIN_KWIN_OPENGL=1 start_kwin_session

# The package, unpacked; its entry with the program where it was unpacked.
cpack --config build/CPackConfig.cmake -B "$work/out" >/dev/null
dpkg-deb -x "$work"/out/tavrin_*.deb "$work/root"
entry="$(ls "$work"/root/usr/share/applications/*.desktop)"
sed "s|^Exec=/usr/bin/tavrin|Exec=$work/root/usr/bin/tavrin|" "$entry" \
    >"$TAVRIN_KDE_DATA_DIR/applications/$(basename "$entry")"
# The screenshot helper is let in the same way.
cat >"$TAVRIN_KDE_DATA_DIR/applications/tavrin-screenshot.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Screenshot helper
Exec=$(readlink -f /usr/bin/python3)
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
NoDisplay=true
ENTRY

# Two local sites.
mkdir -p "$work/site"
for n in one two; do
    printf '<html><head><title>Site %s</title></head><body style="font: 40px sans-serif">Site %s</body></html>\n' \
        "$n" "$n" >"$work/site/$n.html"
done
port=$((20000 + RANDOM % 20000))
/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$work/site" "$port" >/dev/null 2>&1 &
pids+=("$!")
site() { local url="http://127.0.0.1:$port/$1.html"; printf '%d/%s' "${#url}" "$url"; }
mkdir -p "$work/home/config/Kelboro/Tavrin" "$work/run"
chmod 700 "$work/run"
printf '[Software\\Kelboro\\Tavrin\\Settings]\n"Browse time"="4"\n"Sites"="%s%s"\n' \
    "$(site one)" "$(site two)" >"$work/home/config/Kelboro/Tavrin/user.reg"

session=(env -u QT_QPA_PLATFORM -u XAUTHORITY HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
         XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/run"
         WAYLAND_DISPLAY="$TAVRIN_KDE_WAYLAND" DISPLAY="$TAVRIN_KDE_DISPLAY"
         DBUS_SESSION_BUS_ADDRESS="$TAVRIN_KDE_BUS" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE)
shoot() { "${session[@]}" /usr/bin/python3 tests/support/kwin_screenshot.py "$out/$1" 1280 800; }

sleep 1 # KWin reads the new entries
"${session[@]}" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/root/usr/bin/tavrin" >"$work/tavrin.log" 2>&1 &
pids+=("$!")
sleep 3
shoot kde-1-window.png
"${session[@]}" /usr/bin/python3 tests/support/press_start.py Tavrin 30
sleep 1.5
shoot kde-2-started.png
sleep 12 # the first period ends and the browser comes with the first site
shoot kde-3-browser.png
ls -l "$out"
