#!/usr/bin/env bash
# Builds everything and runs every test, Linux and Windows:
#   1. the optimised Linux build: unit, renderer, standalone end-to-end, plug-in host, DAW (Ardour)
#      and installation and package tests;
#   2. one clang tree with AddressSanitizer + UndefinedBehaviorSanitizer over every target: the unit
#      tests under both, then each door's libFuzzer harness for a minute or two (tests/fuzz);
#   3. the real-time tests under ThreadSanitizer;
#   4. the Windows build (cross-built with MinGW-w64): its unit, renderer and VST3 host tests under
#      Wine, then its standalone, renderer and VST3 plug-in held against the Linux build's.
# Prints how long each stage took at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
stage_start=$SECONDS
current_stage=""

begin_stage() {
    end_stage
    current_stage=$1
    stage_start=$SECONDS
    echo "== $1"
}

end_stage() {
    if [ -n "$current_stage" ]; then
        stage_names+=("$current_stage")
        stage_seconds+=($((SECONDS - stage_start)))
    fi
    current_stage=""
}

report_times() {
    end_stage
    echo "== Stage times"
    for i in "${!stage_names[@]}"; do
        printf '%6d s  %s\n' "${stage_seconds[$i]}" "${stage_names[$i]}"
    done
    printf '%6d s  total\n' "$SECONDS"
}
trap report_times EXIT

begin_stage "Install dependencies"
tools/install-dependencies.sh tests

jobs=$(nproc)

begin_stage "Linux build"
cmake --preset tests > /dev/null
cmake --build build -j"$jobs"

begin_stage "Linux tests"
# The end-to-end tests start displays of their own; the host tests open editors on this one.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build -LE wine --output-on-failure -j2

begin_stage "AddressSanitizer + UndefinedBehaviorSanitizer, fuzzing (clang)"
# The fuzzing build instruments every target with both sanitizers (cmake/Fuzzing.cmake), so the
# unit tests run under them in the same tree as the harnesses (the LV2 one needs the plug-in's code).
cmake --preset fuzz > /dev/null
cmake --build build-fuzz -j"$jobs" --target velmora_tests velmora_render_tests velmora_fuzzers
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-fuzz -L unit --output-on-failure -j2
# Each harness for its time (a minute, two for the MIDI and argument harnesses), two at a time,
# from the committed corpora.
tests/fuzz/run.sh build-fuzz

begin_stage "ThreadSanitizer"
cmake --preset tsan > /dev/null
cmake --build build-tsan -j"$jobs" --target velmora_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan -R "RealtimeSafety|RealtimeHandover" --output-on-failure

begin_stage "Windows build"
tools/windows/build.sh

begin_stage "Windows tests under Wine"
tools/windows/run-tests.sh

begin_stage "Windows against Linux under Wine"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build -L wine --output-on-failure

end_stage
echo "All tests passed."
