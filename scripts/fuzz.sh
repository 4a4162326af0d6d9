#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan) in
# build-fuzz/ and runs each one for a few seconds on its seed corpus.
# First each target is run once on every input in fuzz/regressions/<name>
# (inputs that once made it fail, longer than the fuzzing's length limit
# where need be). Prints one line per target; exits non-zero if any target
# finds a fault.
# Usage: scripts/fuzz.sh [seconds per target, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
build=build-fuzz
targets=(fuzz_ccommon fuzz_store_reader)

# Configured once; later runs only rebuild what changed.
if ! grep -qs '^CMAKE_PROJECT_NAME:STATIC=TavrinFuzz$' "$build/CMakeCache.txt"; then
    rm -rf "$build"
    CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target "${targets[@]}" >/dev/null

status=0
for target in "${targets[@]}"; do
    seeds="fuzz/corpus/${target#fuzz_}"
    regressions="fuzz/regressions/${target#fuzz_}"
    log="$build/$target.log"
    if [[ -d $regressions ]] && ! "$build/$target" "$regressions"/* >"$log" 2>&1; then
        echo "$target: FAILED on an input of $regressions, see $log"
        tail -n 30 "$log"
        status=1
        continue
    fi
    # New inputs go to a scratch folder; the committed seeds stay as they are.
    scratch="$(mktemp -d)"
    if "$build/$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
        -artifact_prefix="$build/$target-" "$scratch" "$seeds" >"$log" 2>&1; then
        runs="$(grep -o 'Done [0-9]* runs' "$log" | tail -1 || true)"
        echo "$target: ok (${runs:-no run count})"
    else
        echo "$target: FAILED, see $log"
        tail -n 30 "$log"
        status=1
    fi
    rm -rf "$scratch"
done
exit $status
