#!/usr/bin/env bash
# What the running program costs while it moves the cursor, measured under a
# private Xvfb with openbox:
#   - CPU time of the program as % of one core, and its peak memory (VmHWM),
#     while the motion runs at its defaults after Enter pressed Start;
#   - the time from exec to the main window first shown;
#   - the intervals between cursor moves as a second X client sees them;
#   - the same CPU and memory figures for a shell loop that moves the cursor
#     with xdotool every 200 ms, and the peak memory of a bare Qt window;
#   - the CPU of the smallest Qt programs that tick every 100 ms, or that
#     move the cursor inside themselves as Tavrin does: the floors any Qt
#     program meets on this machine.
# Prints a table of figures; never fails on them.
#
# With --like-for-like it measures instead, in one run, the CPU per cursor
# move of Tavrin at RANDOMIZE 0 (a move every 200 ms) and of the bare Qt mover
# moving every 200 ms, round after round, and their ratio.
#
# usage: bench/motion/run.sh [--backend x11|sway|gnome] [--seconds N] [--display :N] [--helpers DIR]
#                            [--browsing] [--randomize N] [--sites FILE]
#                            [--like-for-like] [--together] [--rounds N] [path/to/tavrin]
#   --backend x11 (the default) measures as above; sway or gnome measure the
#             program in a headless Wayland session instead (run_wayland.sh)
#   path      the program to measure (default build/tavrin)
#   --helpers where bench_* helpers are (default <program's folder>/bench/motion)
#   --browsing keep the site rotation on; by default it is switched off in the
#             private settings so only the motion is measured
#   --randomize N store RANDOMIZE N first (default: the program's own 200);
#             with 0 every interval should be exactly 200 ms
#   --sites FILE  rotate through this site list (one address a line; implies
#             --browsing). A line that is not an address (no "scheme://") is a
#             file or folder beside FILE, served from 127.0.0.1 for the run
#   --like-for-like  Tavrin at RANDOMIZE 0 against bench_bare_mover --every 200:
#             CPU per move of each and the ratio (target <= 1.10)
#   --together  like for like, but both programs at the same time, each in an
#             X session of its own, so that both meet the same machine
#   --rounds N  rounds of the like-for-like comparison (default 3), each
#             --seconds long per program
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
PROGRAM="$ROOT/build/tavrin"
DURATION=30
DISPLAY_NAME=""
HELPERS=""
BROWSING=off
RANDOMIZE=""
BARE_SECONDS=5
TICK_SECONDS=20
SITES_FILE=""
LIKE_FOR_LIKE=off
TOGETHER=off
ROUNDS=3

if [[ "${1:-}" == "--backend" && "${2:-x11}" != "x11" ]]; then
    exec "$(dirname "$0")/run_wayland.sh" "$2" "${@:3}"
fi
[[ "${1:-}" != "--backend" ]] || shift 2

while (($#)); do
    case "$1" in
    --seconds) DURATION="$2"; shift 2 ;;
    --display) DISPLAY_NAME="$2"; shift 2 ;;
    --helpers) HELPERS="$2"; shift 2 ;;
    --browsing) BROWSING=on; shift ;;
    --randomize) RANDOMIZE="$2"; shift 2 ;;
    --sites) SITES_FILE="$(realpath "$2")"; BROWSING=on; shift 2 ;;
    --like-for-like) LIKE_FOR_LIKE=on; shift ;;
    --rounds) ROUNDS="$2"; shift 2 ;;
    --together) LIKE_FOR_LIKE=on; TOGETHER=on; shift ;;
    -h | --help) sed -n '2,38p' "$0"; exit 0 ;;
    *) PROGRAM="$1"; shift ;;
    esac
done
PROGRAM="$(realpath "$PROGRAM")"
HELPERS="${HELPERS:-$(dirname "$PROGRAM")/bench/motion}"
[[ $LIKE_FOR_LIKE == off ]] || RANDOMIZE=0

die() { echo "run.sh: $*" >&2; exit 1; }
[[ -x "$PROGRAM" ]] || die "no program at $PROGRAM (build it first)"
for h in bench_window_shown bench_pointer_watch bench_bare_window bench_bare_mover bench_run_for; do
    [[ -x "$HELPERS/$h" ]] || die "no helper $HELPERS/$h (configure with -DTAVRIN_BUILD_BENCHMARKS=ON and build)"
done
for tool in Xvfb openbox xdotool wmctrl; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done

# --- a private X session and settings folder -------------------------------
source "$(dirname "$0")/../private_x_session.sh"
start_private_x_session

export XDG_CONFIG_HOME="$WORK/config"
export XDG_CACHE_HOME="$WORK/cache"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p -m 700 "$XDG_CONFIG_HOME/Kelboro/Tavrin" "$XDG_RUNTIME_DIR"

# --- the site list, local pages served from 127.0.0.1 ---------------------------
SITES=""
if [[ -n $SITES_FILE ]]; then
    [[ -r $SITES_FILE ]] || die "cannot read the site list $SITES_FILE"
    command -v python3 >/dev/null || die "serving local pages needs python3"
    SERVE_DIR="$(dirname "$SITES_FILE")"
    PORT=""
    while IFS= read -r line || [[ -n $line ]]; do
        [[ -n $line && $line != \#* ]] || continue
        if [[ $line != *://* ]]; then
            [[ -e "$SERVE_DIR/$line" ]] || die "no local page $SERVE_DIR/$line"
            if [[ -z $PORT ]]; then
                PORT="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
                python3 -m http.server --bind 127.0.0.1 --directory "$SERVE_DIR" "$PORT" \
                    >"$WORK/http.log" 2>&1 &
                PIDS_TO_END=("$!" "${PIDS_TO_END[@]}")
                for _ in $(seq 100); do
                    (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
                    sleep 0.05
                done
            fi
            line="http://127.0.0.1:$PORT/$line"
        fi
        SITES+="${#line}/$line"
    done <"$SITES_FILE"
    [[ -n $SITES ]] || die "the site list $SITES_FILE holds no address"
fi
{
    printf '[Software\\Kelboro\\Tavrin\\Settings]\n'
    [[ $BROWSING == on ]] || printf '"Browse time"="-1"\n'
    [[ -z $RANDOMIZE ]] || printf '"Randomise"="%s"\n' "$RANDOMIZE"
    [[ -z $SITES ]] || printf '"Sites"="%s"\n' "$SITES"
} >"$XDG_CONFIG_HOME/Kelboro/Tavrin/user.reg"

# --- measuring helpers -------------------------------------------------------
CLK_TCK="$(getconf CLK_TCK)"
# CPU time of a process and of the children it has waited for, in clock ticks.
cpu_ticks() {
    local s
    s="$(<"/proc/$1/stat")" || return 1
    s="${s##*) }" # the command name may hold blanks; fields start after it
    # shellcheck disable=SC2086
    set -- $s
    echo $((${12} + ${13} + ${14} + ${15}))
}
source "$(dirname "$0")/../process_figures.sh"
now() { echo "$EPOCHREALTIME"; }
# CPU percentage of one core: ticks over seconds.
cpu_percent() { awk -v t="$1" -v s="$2" -v hz="$CLK_TCK" 'BEGIN { printf "%.3f", t / hz / s * 100 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# Interval statistics of a pointer-watch file (first column: microseconds):
# count, then median, p95 and max deviation from 200 ms, the same from the
# nearest whole number of 100-ms ticks, and how many intervals took n ticks.
interval_stats() {
    awk 'NR > 1 { iv = ($1 - prev) / 1000; print iv } { prev = $1 }' "$1" >"$WORK/iv"
    awk '
        function absv(v) { return v < 0 ? -v : v }
        { iv[NR] = $1; d200[NR] = absv($1 - 200)
          t = int($1 / 100 + 0.5); dt[NR] = absv($1 - t * 100); ticks[t]++ }
        function pct(a, n, p,   i, j, k, tmp) {
            for (i = 1; i <= n; i++) tmp[i] = a[i]
            for (i = 2; i <= n; i++) { k = tmp[i]; for (j = i - 1; j >= 1 && tmp[j] > k; j--) tmp[j + 1] = tmp[j]; tmp[j + 1] = k }
            k = int(p * n + 0.999999); if (k < 1) k = 1; return tmp[k] }
        END {
            n = NR
            if (n == 0) { print "0"; exit }
            printf "%d %.2f %.2f %.2f %.2f %.2f %.2f", n, pct(d200, n, 0.5), pct(d200, n, 0.95), pct(d200, n, 1), pct(dt, n, 0.5), pct(dt, n, 0.95), pct(dt, n, 1)
            s = ""; for (t in ticks) s = s sprintf(" %d:%d", t, ticks[t]); print s
        }' "$WORK/iv"
}

# --- like for like: Tavrin at RANDOMIZE 0 against the bare mover at 200 ms ------
# Context switches of all threads of a running process: each is a wake-up or
# a preemption, and in a VM each costs far more than the code it runs.
switches() {
    local total=0 t v n
    for t in /proc/"$1"/task/*/status; do
        v="$(awk '/^voluntary_ctxt_switches:/ { v = $2 } /^nonvoluntary_ctxt_switches:/ { n = $2 }
                  END { print v + n }' "$t" 2>/dev/null)" || continue
        total=$((total + ${v:-0}))
    done
    echo "$total"
}
# watch_start TAG: starts a pointer watch on $DISPLAY for DURATION s, writing
# the moves to $WORK/TAG.moves, and waits until it listens.
watch_start() {
    "$HELPERS/bench_pointer_watch" "$DURATION" "$WORK/$1.moves" >"$WORK/$1.watch" 2>/dev/null &
    echo $! >"$WORK/$1.watchpid"
    for _ in $(seq 200); do grep -q ready "$WORK/$1.watch" 2>/dev/null && break; sleep 0.01; done
}
# measure PID...: CPU and context switches of each PID over DURATION s; prints
# "<CPU ns> <switches> <seconds>" per PID, one line each.
measure() {
    local t0 t1 p
    local -a c0 s0
    t0="$(now)"
    for p in "$@"; do c0+=("$(cpu_ns "$p")"); s0+=("$(switches "$p")"); done
    sleep "$DURATION"
    t1="$(now)"
    local i=0
    for p in "$@"; do
        echo "$(($(cpu_ns "$p") - c0[i])) $(($(switches "$p") - s0[i])) $(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')"
        i=$((i + 1))
    done
}
watch_count() { wait "$(cat "$WORK/$1.watchpid")" 2>/dev/null || true; wc -l <"$WORK/$1.moves"; }
start_tavrin() {
    read -r pid _ wid < <("$HELPERS/bench_window_shown" 30 "$PROGRAM")
    PIDS_TO_END=("-$pid" "${PIDS_TO_END[@]}")
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return # Enter presses the default button, Start
}
start_bare() {
    read -r pid _ < <("$HELPERS/bench_window_shown" 30 "$HELPERS/bench_bare_mover" --every 200)
    PIDS_TO_END=("-$pid" "${PIDS_TO_END[@]}")
}
if [[ $LIKE_FOR_LIKE == on ]]; then
    if [[ $TOGETHER == on ]]; then
        # The bare mover gets an X session of its own, so both run at the same
        # time and meet the same machine.
        MAIN_DISPLAY="$DISPLAY_NAME"
        DISPLAY_NAME=""
        start_private_x_session
        BARE_DISPLAY="$DISPLAY_NAME"
        DISPLAY_NAME="$MAIN_DISPLAY"
        export DISPLAY="$MAIN_DISPLAY"
        echo "Like for like, together: Tavrin on $MAIN_DISPLAY, the bare mover on $BARE_DISPLAY;" \
            "$ROUNDS rounds of $DURATION s..." >&2
    else
        echo "Like for like on $DISPLAY_NAME: $ROUNDS rounds of $DURATION s per program..." >&2
    fi
    us_per_move() { awk -v n="$1" -v m="$2" 'BEGIN { if (m > 0) printf "%.1f", n / 1000 / m; else print "inf" }'; }
    per_move_of() { awk -v n="$1" -v m="$2" 'BEGIN { if (m > 0) printf "%.2f", n / m; else print "inf" }'; }
    printf '%-6s %-6s %-20s %-20s %-8s %-14s %s\n' round load "Tavrin us/move (n)" "bare us/move (n)" ratio \
        "switches/move" "Tavrin / bare CPU %"
    RATIOS=()
    for r in $(seq "$ROUNDS"); do
        LOAD="$(cut -d' ' -f1 /proc/loadavg)"
        if [[ $TOGETHER == on ]]; then
            start_tavrin
            TPID="$pid"
            DISPLAY="$BARE_DISPLAY" start_bare
            BPID="$pid"
            sleep 1.5 # the first moves; the bare mover starts half a second after its window shows
            watch_start tavrin
            DISPLAY="$BARE_DISPLAY" watch_start bare
            { read -r TN TW TS; read -r BN BW BS; } < <(measure "$TPID" "$BPID")
            TM="$(watch_count tavrin)"
            BM="$(watch_count bare)"
            kill -TERM -- "-$TPID" "-$BPID" 2>/dev/null || true
        else
            start_tavrin
            sleep 1
            watch_start tavrin
            read -r TN TW TS < <(measure "$pid")
            TM="$(watch_count tavrin)"
            kill -TERM -- "-$pid" 2>/dev/null || true
            start_bare
            sleep 1.5 # the mover starts half a second after its window shows
            watch_start bare
            read -r BN BW BS < <(measure "$pid")
            BM="$(watch_count bare)"
            kill -TERM -- "-$pid" 2>/dev/null || true
        fi
        TU="$(us_per_move "$TN" "$TM")"
        BU="$(us_per_move "$BN" "$BM")"
        RATIO="$(awk -v a="$TU" -v b="$BU" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "inf" }')"
        RATIOS+=("$RATIO")
        printf '%-6s %-6s %-20s %-20s %-8s %-14s %s / %s\n' "$r" "$LOAD" "$TU ($TM)" "$BU ($BM)" "$RATIO" \
            "$(per_move_of "$TW" "$TM") / $(per_move_of "$BW" "$BM")" \
            "$(awk -v n="$TN" -v s="$TS" 'BEGIN { printf "%.3f", n / 1e9 / s * 100 }')" \
            "$(awk -v n="$BN" -v s="$BS" 'BEGIN { printf "%.3f", n / 1e9 / s * 100 }')"
        sleep 0.5
    done
    printf '%s\n' "${RATIOS[@]}" | sort -n | awk '{ v[NR] = $1 } END {
        printf "ratio, Tavrin / bare mover, CPU per move: %s to %s (median %s); target <= 1.10\n", v[1], v[NR], v[int((NR + 1) / 2)] }'
    echo "Both move the pointer every 200 ms; CPU from the scheduler's per-thread accounting,"
    echo "moves as a second X client sees them; switches: the context switches of all the"
    echo "program's threads. load: the 1-minute load average at each round's start."
    exit 0
fi

echo "Measuring $PROGRAM on $DISPLAY_NAME for $DURATION s (site browsing $BROWSING)..." >&2

# --- 1. the program --------------------------------------------------------
read -r PID SHOWN_MS WID < <("$HELPERS/bench_window_shown" 30 "$PROGRAM")
PIDS_TO_END=("-$PID" "${PIDS_TO_END[@]}")
[[ "$SHOWN_MS" != "-1" ]] || die "the program showed no window within 30 s"
TITLE="$(xdotool getwindowname "$WID" 2>/dev/null || echo '?')"
[[ "$TITLE" == Tavrin* ]] || echo "warning: first window is \"$TITLE\", not the main window" >&2
# Enter presses the default button, Start.
xdotool windowactivate --sync "$WID" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
sleep 1 # the first moves; the figures start once the motion runs

"$HELPERS/bench_pointer_watch" "$DURATION" "$WORK/moves" >"$WORK/watch.out" 2>"$WORK/watch.err" &
WATCH=$!
for _ in $(seq 200); do grep -q ready "$WORK/watch.out" 2>/dev/null && break; sleep 0.01; done
T0="$(now)"
C0="$(cpu_ns "$PID")"
sleep "$DURATION"
kill -0 "$PID" 2>/dev/null || die "the program ended during the measurement"
C1="$(cpu_ns "$PID")"
T1="$(now)"
wait "$WATCH" || true
PROG_SECONDS="$(awk -v a="$T0" -v b="$T1" 'BEGIN { print b - a }')"
PROG_CPU="$(awk -v n=$((C1 - C0)) -v s="$PROG_SECONDS" 'BEGIN { printf "%.3f", n / 1e9 / s * 100 }')"
PROG_RSS="$(peak_rss_kib "$PID")"
read -r MOVES D200_MED D200_P95 D200_MAX DT_MED DT_P95 DT_MAX TICKS < <(interval_stats "$WORK/moves") || true
kill -TERM -- "-$PID" 2>/dev/null || true
wait_gone() { for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done; }
wait_gone "$PID"

# --- 2. the shell loop -------------------------------------------------------
LOOP='i=0; while :; do
    if ((i ^= 1)); then xdotool mousemove 600 500; else xdotool mousemove 601 501; fi
    sleep 0.2
done'
"$HELPERS/bench_run_for" "$((DURATION + 2))" "$WORK/loop.pid" bash -c "$LOOP" >"$WORK/loop.out" &
RUNNER=$!
for _ in $(seq 200); do [[ -s "$WORK/loop.pid" ]] && break; sleep 0.01; done
LOOP_PID="$(<"$WORK/loop.pid")"
sleep 1
# xdotool's absolute move is a warp, which sends no raw events: poll instead.
"$HELPERS/bench_pointer_watch" --poll "$DURATION" "$WORK/loop_moves" >"$WORK/watch.out" 2>/dev/null &
WATCH=$!
T0="$(now)"
C0="$(cpu_ticks "$LOOP_PID")"
sleep "$DURATION"
C1="$(cpu_ticks "$LOOP_PID")"
T1="$(now)"
LOOP_SHELL_RSS="$(peak_rss_kib "$LOOP_PID")"
wait "$WATCH" || true
wait "$RUNNER" || true
LOOP_SECONDS="$(awk -v a="$T0" -v b="$T1" 'BEGIN { print b - a }')"
LOOP_CPU="$(cpu_percent $((C1 - C0)) "$LOOP_SECONDS")"
LOOP_TREE_RSS="$(awk '{ print $4 }' "$WORK/loop.out")"
read -r LOOP_MOVES _ LOOP_P95 _ < <(interval_stats "$WORK/loop_moves") || true

# --- 3. a bare Qt Widgets window --------------------------------------------
read -r BARE_PID BARE_SHOWN_MS _ < <("$HELPERS/bench_window_shown" 30 "$HELPERS/bench_bare_window")
PIDS_TO_END=("-$BARE_PID" "${PIDS_TO_END[@]}")
sleep "$BARE_SECONDS"
BARE_RSS="$(peak_rss_kib "$BARE_PID")"
kill -TERM -- "-$BARE_PID" 2>/dev/null || true
read -r TEXT_PID _ < <("$HELPERS/bench_window_shown" 30 "$HELPERS/bench_bare_window" --text)
PIDS_TO_END=("-$TEXT_PID" "${PIDS_TO_END[@]}")
sleep "$BARE_SECONDS"
TEXT_RSS="$(peak_rss_kib "$TEXT_PID")"
kill -TERM -- "-$TEXT_PID" 2>/dev/null || true
# baseline_cpu VAR PROGRAM [ARG]: sets VAR to the CPU (% of one core) of a
# baseline window over TICK_SECONDS, once it runs.
baseline_cpu() {
    local pid t0 c0 c1 t1 var="$1"
    shift
    read -r pid _ < <("$HELPERS/bench_window_shown" 30 "$HELPERS/$1" "${@:2}")
    PIDS_TO_END=("-$pid" "${PIDS_TO_END[@]}")
    sleep 1.5 # the mover starts half a second after its window shows
    t0="$(now)"
    c0="$(cpu_ns "$pid")"
    sleep "$TICK_SECONDS"
    c1="$(cpu_ns "$pid")"
    t1="$(now)"
    kill -TERM -- "-$pid" 2>/dev/null || true
    printf -v "$var" '%s' "$(awk -v n=$((c1 - c0)) -v a="$t0" -v b="$t1" \
        'BEGIN { printf "%.3f", n / 1e9 / (b - a) * 100 }')"
}
baseline_cpu TICK_CPU bench_bare_window --timer
baseline_cpu MOVER_CPU bench_bare_mover

# --- the table -----------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "inf" }'; }
ratio2() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
row() { printf '%-46s %-30s %s\n' "$1" "$2" "${3:-}"; }
echo
echo "Tavrin motion benchmark: $DURATION s at the default parameters${RANDOMIZE:+ but RANDOMIZE $RANDOMIZE}, site browsing $BROWSING"
row "figure" "measured" "target"
row "----------------------------------------------" "------------------------------" "------"
row "CPU of Tavrin while moving (% of one core)" "$PROG_CPU %" "<= 0.25 %"
row "CPU of the xdotool shell loop" "$LOOP_CPU %"
row "CPU ratio, shell loop / Tavrin" "$(ratio "$LOOP_CPU" "$PROG_CPU") x" ">= 30 x"
row "CPU of a bare Qt window ticking every 100 ms" "$TICK_CPU %"
row "CPU ratio, shell loop / that bare tick" "$(ratio "$LOOP_CPU" "$TICK_CPU") x"
row "CPU of a bare Qt window moving the cursor so" "$MOVER_CPU %"
row "CPU ratio, shell loop / that bare mover" "$(ratio "$LOOP_CPU" "$MOVER_CPU") x"
row "Peak RSS of Tavrin (VmHWM)" "$(mib "$PROG_RSS") MiB"
row "Peak RSS of a bare Qt Widgets window" "$(mib "$BARE_RSS") MiB"
row "RSS ratio, Tavrin / bare window" "$(ratio2 "$PROG_RSS" "$BARE_RSS")" "<= 1.25"
row "Peak RSS of a Qt window with one text label" "$(mib "$TEXT_RSS") MiB"
row "RSS ratio, Tavrin / text-label window" "$(ratio2 "$PROG_RSS" "$TEXT_RSS")"
row "Peak RSS of the loop: shell / largest process" "$(mib "$LOOP_SHELL_RSS") / $(mib "$LOOP_TREE_RSS") MiB"
row "Exec to main window shown" "$SHOWN_MS ms"
row "Exec to bare window shown" "$BARE_SHOWN_MS ms"
row "Cursor moves seen (second X client)" "${MOVES:-0}"
if [[ "${MOVES:-0}" -gt 1 ]]; then
    row "Interval deviation from 200 ms" "med $D200_MED, p95 $D200_P95, max $D200_MAX ms" "p95 <= 5 ms"
    row "Deviation from whole 100-ms ticks" "med $DT_MED, p95 $DT_P95, max $DT_MAX ms"
    row "Intervals by ticks (ticks:count)" "$TICKS"
else
    echo "warning: no cursor motion seen; did Enter start the motion?" >&2
fi
row "Shell loop: moves seen, p95 dev. from 200 ms" "${LOOP_MOVES:-0}, ${LOOP_P95:-?} ms"
if [[ -n $SITES_FILE ]]; then
    row "Local pages served from 127.0.0.1" "$(grep -c '"GET ' "$WORK/http.log" 2>/dev/null || echo 0) requests"
fi
echo
echo "While RANDOMIZE is above 0 the random extra wait makes some intervals 300 ms"
echo "or more by design; the deviation from whole ticks shows the timer's accuracy."
echo "Tavrin's CPU comes from the scheduler's per-thread accounting (ns); the shell"
echo "loop's counts 1/$CLK_TCK-s clock ticks of its waited-for children: +-$(cpu_percent 1 "$LOOP_SECONDS") %."
