#!/usr/bin/env bash
# How much of each door's code its corpus reaches, by clang's source-based coverage: each harness
# fuzzes for SECONDS_EACH in the fuzzing build, starting from the committed corpora, then the
# corpus it ends with (seeds, regression inputs and what it found) runs once through the same
# harness built with coverage, and llvm-cov reports on the door's own source files.
#
#   tests/fuzz/coverage.sh FUZZ_BUILD_DIR COVERAGE_BUILD_DIR [SECONDS_EACH [HARNESS...]]
#
# The coverage build: cmake --preset fuzz -B build-fuzz-coverage -DVELMORA_FUZZ_COVERAGE=ON
#   cmake --build build-fuzz-coverage --target velmora_fuzzers
set -uo pipefail
source "$(dirname "$0")/common.sh"

fuzz_build=$(cd "$1" && pwd)
coverage_build=$(cd "$2" && pwd)
shift 2
seconds=${1:-60}
[ $# -gt 0 ] && shift
if [ $# -gt 0 ]; then harnesses=("$@"); else harnesses=("${all_harnesses[@]}"); fi
work="$coverage_build/fuzz-coverage"
mkdir -p "$work"
summary="$work/summary.txt"
: > "$summary"

for name in "${harnesses[@]}"; do
    fuzzer=$(harness_binary "$fuzz_build" "$name")
    measured=$(harness_binary "$coverage_build" "$name")
    [ -x "$fuzzer" ] && [ -x "$measured" ] || { echo "-- $name: not built in both trees, not measured"; continue; }

    rm -rf "$work/$name"
    mkdir -p "$work/$name/corpus"
    echo "-- $name: fuzzing for $seconds s, then measuring"
    "$fuzzer" "${fuzz_options[@]}" -max_total_time="$seconds" -dict="$(dictionary_of "$name")" -artifact_prefix="$work/$name/" \
        "$work/$name/corpus" "$fuzz_dir/corpus/$name/seeds" "$fuzz_dir/corpus/$name/regression" > "$work/$name/fuzz-log" 2>&1

    # Everything the run ends with, each input once.
    LLVM_PROFILE_FILE="$work/$name/%p.profraw" "$measured" -runs=0 \
        "$work/$name/corpus" "$fuzz_dir/corpus/$name/seeds" "$fuzz_dir/corpus/$name/regression" > "$work/$name/measure-log" 2>&1
    llvm-profdata-14 merge -sparse "$work/$name"/*.profraw -o "$work/$name/profdata"
    # shellcheck disable=SC2046
    llvm-cov-14 report "$measured" -instr-profile="$work/$name/profdata" $(door_sources_of "$name") > "$work/$name/report.txt"
    inputs=$(find "$work/$name/corpus" "$fuzz_dir/corpus/$name/seeds" "$fuzz_dir/corpus/$name/regression" -type f | wc -l)
    {
        echo "== $name ($inputs inputs after $seconds s)"
        cat "$work/$name/report.txt"
        echo
    } | tee -a "$summary"
done

echo "Reports: $summary"
