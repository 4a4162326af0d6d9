#!/usr/bin/env bash
# What Tavrin's motion costs over the floor any Qt program meets doing the same
# X work, in one run under a private Xvfb with openbox and a session bus of its
# own (as on every desktop), at RANDOMIZE 0 with browsing off, so the pointer
# moves every 200 ms inside the window:
#   - instructions per pointer move (callgrind over --seconds of motion, once
#     after 30 s of it and once after --warmup seconds) of Tavrin and of the
#     bare mover (an XTest move every 200 ms from where the pointer is, over its
#     own window), and the widgets painted per move in each;
#   - the resident memory (RSS and PSS, /proc/PID/smaps_rollup) of Tavrin
#     while it moves, against a Qt window showing one label;
#   - the CPU per move of Tavrin against the bare mover, both running at once
#     in X sessions of their own (bench/motion/run.sh --together);
# and the ratios with their targets. Prints figures; never fails on them.
#
# usage: bench/motion/floor.sh [--warmup S] [--seconds S] [--cpu-seconds S] [--rounds N]
#                              [--keep DIR] [path/to/tavrin]
#   --warmup S       motion before the second count (default 90, at least 60:
#                    by then the pointer has crossed most controls at least
#                    once; the first count, after 30 s, still holds some first
#                    crossings)
#   --seconds S      each of callgrind's windows of motion (default 30)
#   --cpu-seconds S  each round of the CPU comparison (default 20)
#   --rounds N       rounds of the CPU comparison (default 3; 0 leaves it out)
#   --keep DIR       keep the callgrind files there (callgrind_annotate reads them)
#   --helpers DIR    where the helpers are (default <the program's folder>/bench/motion)
#   path             the program (default build/tavrin); the helpers are in
#                    <its folder>/bench/motion (-DTAVRIN_BUILD_BENCHMARKS=ON)
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
PROGRAM="$ROOT/build/tavrin"
EARLY=30
WARMUP=90
SECONDS_COUNTED=30
CPU_SECONDS=20
ROUNDS=3
KEEP=""
HELPERS=""
while (($#)); do
    case "$1" in
    --warmup) WARMUP="$2"; shift 2 ;;
    --seconds) SECONDS_COUNTED="$2"; shift 2 ;;
    --cpu-seconds) CPU_SECONDS="$2"; shift 2 ;;
    --rounds) ROUNDS="$2"; shift 2 ;;
    --keep) KEEP="$(mkdir -p "$2" && realpath "$2")"; shift 2 ;;
    --helpers) HELPERS="$(realpath "$2")"; shift 2 ;;
    -h | --help) sed -n '2,28p' "$0"; exit 0 ;;
    *) PROGRAM="$1"; shift ;;
    esac
done
((WARMUP >= EARLY + SECONDS_COUNTED)) || { echo "floor.sh: --warmup must be at least $((EARLY + SECONDS_COUNTED))" >&2; exit 2; }
PROGRAM="$(realpath "$PROGRAM")"
HELPERS="${HELPERS:-$(dirname "$PROGRAM")/bench/motion}"

die() { echo "floor.sh: $*" >&2; exit 1; }
[[ -x "$PROGRAM" ]] || die "no program at $PROGRAM (build it first)"
for h in bench_window_shown bench_pointer_watch bench_bare_window bench_bare_mover; do
    [[ -x "$HELPERS/$h" ]] || die "no helper $HELPERS/$h (configure with -DTAVRIN_BUILD_BENCHMARKS=ON and build)"
done
for tool in Xvfb openbox xdotool valgrind callgrind_control callgrind_annotate dbus-daemon; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done

# --- a private X session, session bus and settings folder ----------------------
DISPLAY_NAME=""
source "$HERE/../private_x_session.sh"
source "$HERE/../process_figures.sh"
start_private_x_session
export XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
export XDG_DATA_HOME="$WORK/data"
mkdir -p -m 700 "$XDG_CONFIG_HOME/Kelboro/Tavrin" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME"
# Nothing is started on demand on it, so no desktop service answers.
dbus-daemon --config-file="$ROOT/tests/support/private-bus.conf" --fork \
    --print-address=3 --print-pid=4 3>"$WORK/bus-address" 4>"$WORK/bus-pid"
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$WORK/bus-address")"
PIDS_TO_END=("$(head -n1 "$WORK/bus-pid")" "${PIDS_TO_END[@]}")
write_settings() {
    {
        printf '[Software\\Kelboro\\Tavrin\\Settings]\n'
        printf '"Browse time"="-1"\n"Randomise"="0"\n'
    } >"$XDG_CONFIG_HOME/Kelboro/Tavrin/user.reg"
}
write_settings

# start NAME PROGRAM ARGS...: starts a program (in a process group of its own),
# waits for its window and sets PID and WID. Tavrin is started with Enter.
start() {
    local name="$1" shown
    shift
    read -r PID shown WID < <("$HELPERS/bench_window_shown" 180 "$@")
    PIDS_TO_END=("-$PID" "${PIDS_TO_END[@]}")
    [[ $shown != -1 ]] || die "$name showed no window within 180 s"
    if [[ $name == tavrin ]]; then
        xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
        xdotool key --clearmodifiers Return # the default button, Start
    fi
}
stop() {
    kill -TERM -- "-$PID" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$PID" 2>/dev/null || return 0; sleep 0.05; done
}

# Calls into the functions named by a pattern, summed by name, from a
# callgrind file: "<calls> <name>" per line.
calls_into() {
    awk -v pattern="$2" '
        /^c?fn=\(/ {
            id = $0; sub(/^c?fn=/, "", id); name = id
            sub(/\).*/, ")", id); sub(/^\([0-9]+\) ?/, "", name)
            if (name != "") names[id] = name
            if ($0 ~ /^cfn=/) callee = id
            next
        }
        /^calls=/ { split($0, a, /[= ]/); if (names[callee] ~ pattern) n[names[callee]] += a[2] }
        END { for (f in n) print n[f], f }' "$1" | sort -rn
}

# --- 1. instructions per move ------------------------------------------------------
# window NAME LABEL: counts SECONDS_COUNTED s of the running program's motion
# from now, in a dump of its own; sets IR, MOVES and OUT.
window() {
    local name="$1" label="$2" out="$WORK/$1.callgrind"
    callgrind_control --zero "$PID" >/dev/null
    "$HELPERS/bench_pointer_watch" "$SECONDS_COUNTED" "$WORK/$name.$label.moves" >"$WORK/$name.watch" &
    local watch=$!
    for _ in $(seq 200); do grep -q ready "$WORK/$name.watch" 2>/dev/null && break; sleep 0.01; done
    sleep "$SECONDS_COUNTED"
    callgrind_control --dump="$label" "$PID" >/dev/null
    wait "$watch" || true
    OUT="$(ls -t "$out".* 2>/dev/null | head -n1)"
    [[ -n $OUT ]] || die "callgrind wrote no dump for $name"
    IR="$(awk '/^summary:/ { print $2 }' "$OUT")"
    MOVES="$(wc -l <"$WORK/$name.$label.moves")"
    [[ -z $KEEP ]] || cp "$OUT" "$KEEP/$name.$label.callgrind"
}
# counted NAME PROGRAM ARGS...: runs the program under callgrind and counts two
# windows of its motion: the first SECONDS_COUNTED s after EARLY s (EARLY_IR,
# EARLY_MOVES; while the pointer still crosses some controls for the first
# time) and the same after WARMUP s (IR, MOVES and OUT).
counted() {
    local name="$1"
    shift
    echo "callgrind: $name, $SECONDS_COUNTED s counted after $EARLY s and after $WARMUP s..." >&2
    start "$name" valgrind --tool=callgrind --log-file="$WORK/$name.valgrind" \
        --callgrind-out-file="$WORK/$name.callgrind" "$@"
    sleep "$EARLY"
    window "$name" early
    EARLY_IR="$IR" EARLY_MOVES="$MOVES"
    sleep "$((WARMUP - EARLY - SECONDS_COUNTED))"
    window "$name" steady
    stop
}
per_move() { awk -v n="$1" -v m="$2" 'BEGIN { if (m > 0) printf "%.0f", n / m; else print "inf" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
paints() { # paints PER-MOVE-DIVISOR FILE: painted widgets per move, by class
    calls_into "$2" '::paintEvent\(QPaintEvent\*\)$' |
        awk -v m="$1" '{ printf "%s %.2f", sep, $1 / m; $1 = ""; printf "%s", $0; sep = "," } END { if (!NR) printf " none" }'
}

counted tavrin "$PROGRAM"
T_IR="$IR" T_MOVES="$MOVES" T_OUT="$OUT" TE_IR="$EARLY_IR" TE_MOVES="$EARLY_MOVES"
counted bare "$HELPERS/bench_bare_mover" --every 200
B_IR="$IR" B_MOVES="$MOVES" B_OUT="$OUT" BE_IR="$EARLY_IR" BE_MOVES="$EARLY_MOVES"
T_PER="$(per_move "$T_IR" "$T_MOVES")"
B_PER="$(per_move "$B_IR" "$B_MOVES")"
TE_PER="$(per_move "$TE_IR" "$TE_MOVES")"
BE_PER="$(per_move "$BE_IR" "$BE_MOVES")"
T_FLUSH="$(calls_into "$T_OUT" '^QWidgetRepaintManager::paintAndFlush\(\)$' | awk '{ s += $1 } END { print s + 0 }')"
B_FLUSH="$(calls_into "$B_OUT" '^QWidgetRepaintManager::paintAndFlush\(\)$' | awk '{ s += $1 } END { print s + 0 }')"

# --- 2. memory --------------------------------------------------------------------
# memory NAME PROGRAM ARGS...: RSS and PSS (KiB) after 5 s shown (moving, for
# Tavrin); sets RSS, PSS and HWM.
memory() {
    local name="$1"
    shift
    start "$name" "$@"
    sleep 5
    RSS="$(awk '/^Rss:/ { print $2 }' "/proc/$PID/smaps_rollup")"
    PSS="$(awk '/^Pss:/ { print $2 }' "/proc/$PID/smaps_rollup")"
    HWM="$(peak_rss_kib "$PID")"
    [[ -z $KEEP ]] || cp "/proc/$PID/maps" "$KEEP/$name.maps"
    stop
}
write_settings
memory tavrin "$PROGRAM"
T_RSS="$RSS" T_PSS="$PSS" T_HWM="$HWM"
memory label "$HELPERS/bench_bare_window" --text
L_RSS="$RSS" L_PSS="$PSS" L_HWM="$HWM"

# --- 3. CPU per move, both at once --------------------------------------------------
CPU_LINE="left out (--rounds 0)"
if ((ROUNDS > 0)); then
    echo "CPU: $ROUNDS rounds of $CPU_SECONDS s, Tavrin and the bare mover at once..." >&2
    "$HERE/run.sh" --together --helpers "$HELPERS" --rounds "$ROUNDS" --seconds "$CPU_SECONDS" "$PROGRAM" \
        >"$WORK/cpu.out" 2>"$WORK/cpu.err" || die "the CPU comparison failed: $(tail -n3 "$WORK/cpu.err")"
    CPU_LINE="$(sed -n 's/^ratio, Tavrin \/ bare mover, CPU per move: \(.*\); target.*/\1/p' "$WORK/cpu.out")"
fi

# --- the table -----------------------------------------------------------------------
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
row() { printf '%-44s %-34s %s\n' "$1" "$2" "${3:-}"; }
echo
echo "Tavrin at the floor: RANDOMIZE 0, browsing off, Xvfb + openbox, a session bus"
row "figure" "measured" "target"
row "--------------------------------------------" "----------------------------------" "------"
row "Instructions per move after ${EARLY} s, Tavrin" "$TE_PER ($TE_IR Ir / $TE_MOVES moves)"
row "Instructions per move after ${EARLY} s, bare" "$BE_PER ($BE_IR Ir / $BE_MOVES moves)"
row "Ratio after ${EARLY} s, Tavrin / bare mover" "$(ratio "$TE_PER" "$BE_PER")" "<= 1.25"
row "Instructions per move after ${WARMUP} s, Tavrin" "$T_PER ($T_IR Ir / $T_MOVES moves)"
row "Instructions per move after ${WARMUP} s, bare" "$B_PER ($B_IR Ir / $B_MOVES moves)"
row "Ratio after ${WARMUP} s, Tavrin / bare mover" "$(ratio "$T_PER" "$B_PER")" "<= 1.25"
row "Repaints (paintAndFlush) per move, T / bare" "$(ratio "$T_FLUSH" "$T_MOVES") / $(ratio "$B_FLUSH" "$B_MOVES")"
row "RSS of Tavrin while moving" "$(mib "$T_RSS") MiB (PSS $(mib "$T_PSS"), peak $(mib "$T_HWM"))"
row "RSS of a one-label Qt window" "$(mib "$L_RSS") MiB (PSS $(mib "$L_PSS"), peak $(mib "$L_HWM"))"
row "Ratio RSS, Tavrin / one-label window" "$(ratio "$T_RSS" "$L_RSS") (PSS $(ratio "$T_PSS" "$L_PSS"))" "<= 1.15"
row "Ratio CPU per move, Tavrin / bare mover" "$CPU_LINE" "<= 1.10"
echo
echo "Widgets painted per move, Tavrin:$(paints "$T_MOVES" "$T_OUT")"
echo "Widgets painted per move, bare mover:$(paints "$B_MOVES" "$B_OUT")"
echo
echo "Where the instructions go, per move (inclusive; the parts overlap: a tick's"
echo "cursor work is inside the timers', repaints are inside neither):"
# inclusive FILE FUNCTION: the inclusive Ir of one function in a callgrind file.
inclusive() {
    awk -v f="$2" 'index($0, f) { ir = $1; gsub(",", "", ir); print ir; found = 1; exit }
                   END { if (!found) print 0 }' "$WORK/$1.inclusive"
}
for name in tavrin bare; do
    file="$T_OUT"
    [[ $name == tavrin ]] || file="$B_OUT"
    callgrind_annotate --auto=no --inclusive=yes --threshold=100 "$file" 2>/dev/null >"$WORK/$name.inclusive" || true
done
printf '  %-52s %10s %10s\n' "part" "Tavrin" "bare"
for part in "QGuiApplicationPrivate::processMouseEvent(" "QWidgetRepaintManager::paintAndFlush()" \
    "QTimerInfoList::activateTimers()" "QXcbConnection::processXcbEvents(" "X11Cursor::read(" \
    "X11Cursor::moveTo(" "CoalescingTickTimer::wake()" "HintLine::eventFilter(" "frmMain::mouseMoveEvent(" \
    "ButtonPaintMemo::paint(" "LabelPaintCache::eventFilter("; do
    printf '  %-52s %10s %10s\n' "${part%%(*}" "$(per_move "$(inclusive tavrin "$part")" "$T_MOVES")" \
        "$(per_move "$(inclusive bare "$part")" "$B_MOVES")"
done
if ((ROUNDS > 0)); then
    echo
    echo "CPU rounds (bench/motion/run.sh --together):"
    sed 's/^/  /' "$WORK/cpu.out"
fi
echo
echo "Moves as a second X client sees them (XInput2 raw motion); instructions are"
echo "callgrind's Ir over the counted window, all threads."
