#!/usr/bin/env bash
# Profiles one benchmark under callgrind and prints the functions that execute the most
# instructions, by themselves and with what they call.
# Build first with run.sh (bench/run.sh --benchmark_filter=none builds and runs nothing).
#   $1  benchmark filter   (default: the whole chain, every stage on, 8 voices, 48 kHz, 512 samples)
#   $2  functions to count inside (default: processBlock; "all" counts the whole run)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-bench"
filter="${1:-processBlockEveryStageOn/rate:48000/block:512/}"
collect="${2:-*VelmoraAudioProcessor::processBlock*}"
out="$build/callgrind.out"

# Counting only inside processBlock keeps the set-up and the benchmark library out of the profile.
toggle=()
if [[ "$collect" != all ]]; then
    toggle=(--collect-atstart=no "--toggle-collect=$collect")
fi

valgrind --tool=callgrind --callgrind-out-file="$out" "${toggle[@]}" \
    "$build/bench/velmora_bench" --benchmark_filter="$filter" --benchmark_min_time=0.5

echo "== self: instructions executed in each function itself"
callgrind_annotate --inclusive=no "$out" | sed -n '/PROGRAM TOTALS/,$p' | head -30
echo "== inclusive: with everything each function calls (the callers of processBlock left out)"
callgrind_annotate --inclusive=yes "$out" | sed -n '/PROGRAM TOTALS/,$p' | grep -v '(100.0%)' | head -30
