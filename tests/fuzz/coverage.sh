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
# With --report after the two folders, only the report is made again, from an earlier run's profiles.
set -uo pipefail
source "$(dirname "$0")/common.sh"

fuzz_build=$(cd "$1" && pwd)
coverage_build=$(cd "$2" && pwd)
shift 2
report_only=0
if [ "${1:-}" = "--report" ]; then report_only=1; shift; seconds=0; else seconds=${1:-60}; [ $# -gt 0 ] && shift; fi
if [ $# -gt 0 ]; then harnesses=("$@"); else harnesses=("${all_harnesses[@]}"); fi
work="$coverage_build/fuzz-coverage"

# The door's own files from llvm-cov's whole report, and their sum: regions, functions, lines
# and branches covered.
door_report() {
    local name=$1 report=$2 pattern=""
    for source in $(door_sources_of "$name"); do
        pattern="$pattern|${source#/}"
    done
    grep -E "^(${pattern#|}) " "$report" | awk '
        { printf "%-50s regions %6.2f%%  functions %6.2f%%  lines %6.2f%%  branches %6.2f%%\n", $1,
                 100 * ($2 - $3) / ($2 ? $2 : 1), 100 * ($5 - $6) / ($5 ? $5 : 1), 100 * ($8 - $9) / ($8 ? $8 : 1), 100 * ($11 - $12) / ($11 ? $11 : 1)
          r += $2; rm += $3; f += $5; fm += $6; l += $8; lm += $9; b += $11; bm += $12 }
        END { printf "%-50s regions %6.2f%%  functions %6.2f%%  lines %6.2f%%  branches %6.2f%%\n", "the door in all",
                     100 * (r - rm) / (r ? r : 1), 100 * (f - fm) / (f ? f : 1), 100 * (l - lm) / (l ? l : 1), 100 * (b - bm) / (b ? b : 1) }'
}

if [ $report_only -eq 1 ]; then
    # Only the report, from the profiles an earlier run left.
    for name in "${harnesses[@]}"; do
        [ -f "$work/$name/report-all.txt" ] || llvm-cov-14 report "$(harness_binary "$coverage_build" "$name")" -instr-profile="$work/$name/profdata" > "$work/$name/report-all.txt"
        echo "== $name"
        door_report "$name" "$work/$name/report-all.txt"
        echo
    done
    exit 0
fi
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
    llvm-cov-14 report "$measured" -instr-profile="$work/$name/profdata" > "$work/$name/report-all.txt"
    inputs=$(find "$work/$name/corpus" "$fuzz_dir/corpus/$name/seeds" "$fuzz_dir/corpus/$name/regression" -type f | wc -l)
    {
        echo "== $name ($inputs inputs after $seconds s)"
        door_report "$name" "$work/$name/report-all.txt"
        echo
    } | tee -a "$summary"
done

echo "Reports: $summary"
