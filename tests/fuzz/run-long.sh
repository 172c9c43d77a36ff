#!/usr/bin/env bash
# Fuzzes for as long as asked, for the nights when a machine is free: each harness in turn (two
# at a time, one per core) for SECONDS_EACH, keeping what it learns in a corpus of its own that
# later runs start from (BUILD_DIR/fuzz-long, or VELMORA_FUZZ_LONG_DIR). An input that fails a
# door is minimised and added to the door's regression corpus in the repository
# (tests/fuzz/corpus/DOOR/regression), which the unit tests replay on every run; the run then goes
# on with the next harness. Commit the new regression files with the fix (docs/fuzzing.md).
#
#   tests/fuzz/run-long.sh BUILD_DIR SECONDS_EACH [ROUNDS [HARNESS...]]
#
# BUILD_DIR is a VELMORA_FUZZ build (tools/run-tests.sh leaves one in build-fuzz). Exits 1 when
# any fault was found.
set -uo pipefail
source "$(dirname "$0")/common.sh"

build=$(cd "$1" && pwd)
seconds=$2
rounds=${3:-1}
shift 2
[ $# -gt 0 ] && shift
if [ $# -gt 0 ]; then harnesses=("$@"); else harnesses=("${all_harnesses[@]}"); fi
jobs=${VELMORA_FUZZ_JOBS:-$(nproc)}
long=${VELMORA_FUZZ_LONG_DIR:-$build/fuzz-long}
mkdir -p "$long"
found_marker="$long/found-$$"
rm -f "$found_marker"

fuzz_one() {
    local name=$1 round=$2 binary artifacts
    binary=$(harness_binary "$build" "$name")
    artifacts="$long/$name/artifacts-$$-$round"
    mkdir -p "$long/$name/corpus" "$artifacts"
    "$binary" "${fuzz_options[@]}" -max_total_time="$seconds" -dict="$(dictionary_of "$name")" \
        -artifact_prefix="$artifacts/" "$long/$name/corpus" "$fuzz_dir/corpus/$name/seeds" "$fuzz_dir/corpus/$name/regression" \
        > "$long/$name/log-$round" 2>&1

    # Each failing input minimised (as far as libFuzzer can in a minute) and kept by its digest.
    for artifact in "$artifacts"/crash-* "$artifacts"/timeout-* "$artifacts"/oom-* "$artifacts"/leak-*; do
        [ -e "$artifact" ] || continue
        local minimised="$artifact.min"
        "$binary" "${fuzz_options[@]}" -minimize_crash=1 -max_total_time=60 -exact_artifact_path="$minimised" "$artifact" \
            > "$artifact.minimise-log" 2>&1
        [ -s "$minimised" ] || cp "$artifact" "$minimised"
        local kept
        kept="$fuzz_dir/corpus/$name/regression/$(basename "$artifact" | cut -d- -f1)-$(sha1sum "$minimised" | cut -c1-16)"
        cp "$minimised" "$kept"
        echo "   $name: a failing input, minimised, added as $kept (log: $long/$name/log-$round)"
        touch "$found_marker"
    done
}

for round in $(seq 1 "$rounds"); do
    echo "-- round $round of $rounds, $seconds s per harness"
    for name in "${harnesses[@]}"; do
        if [ ! -x "$(harness_binary "$build" "$name")" ]; then
            echo "   $name: not built in this tree, not run"
            continue
        fi
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        fuzz_one "$name" "$round" &
    done
    wait
done

if [ -e "$found_marker" ]; then
    rm -f "$found_marker"
    echo "Faults found; their inputs are in tests/fuzz/corpus/*/regression (git status shows them)."
    exit 1
fi
echo "No fault found in $rounds round(s) of $seconds s per harness."
