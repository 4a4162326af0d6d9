# Sourced by the benchmarks: what a running process has used so far.

# CPU time of all threads of a running process, in nanoseconds (scheduler
# accounting, far finer than clock ticks).
cpu_ns() {
    local total=0 t run
    for t in /proc/"$1"/task/*/schedstat; do
        read -r run _ <"$t" || continue
        total=$((total + run))
    done
    echo "$total"
}

# The most memory the process has held at once, in KiB.
peak_rss_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
