#!/usr/bin/env bash
# Configures (the bench preset) and builds the benchmarks in build-bench (Release), then runs them.
# Extra arguments go to velmora_bench, e.g. --benchmark_filter=colorStage
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build-bench"
lock=/tmp/velmora-build.lock   # builds on this machine take turns

cd "$repo"
flock "$lock" cmake --preset bench > /dev/null
flock "$lock" cmake --build "$build" --target velmora_bench -j2

# Timings taken next to a compiler are worth little: say so rather than wait.
if pgrep -f "cc1plus|ninja" > /dev/null; then
    echo "warning: a build is running on this machine; the figures will be low and noisy" >&2
fi

"$build/bench/velmora_bench" \
    --benchmark_min_time=0.2 \
    --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/velmora_bench.json" \
    --benchmark_out_format=json \
    "$@"
