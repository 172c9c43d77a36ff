#!/usr/bin/env bash
# Runs each fuzzing harness of a VELMORA_FUZZ build for a bounded time, two at a time (one per
# core), starting from the committed seed and regression corpora; fails on any crash, sanitizer
# report, timeout, memory growth or broken property, and says where the input that did it is.
#
#   tests/fuzz/run.sh BUILD_DIR [SECONDS_EACH [HARNESS...]]
#
# Without SECONDS_EACH (or with 0), as the test command runs them: each harness runs a fixed number
# of inputs from a fixed seed (common.sh: about a minute's worth, two for the MIDI and argument
# harnesses), so that the run repeats itself on one machine. With SECONDS_EACH each runs that
# long from a random seed, to look further.
# New inputs go to a work folder in the build tree (BUILD_DIR/fuzz-run), never into the corpora
# of the repository; tests/fuzz/run-long.sh adds crashes to the regression corpus.
set -uo pipefail
source "$(dirname "$0")/common.sh"

build=$(cd "$1" && pwd)
shift
seconds=${1:-0}
[ $# -gt 0 ] && shift
if [ $# -gt 0 ]; then harnesses=("$@"); else harnesses=("${all_harnesses[@]}"); fi
jobs=${VELMORA_FUZZ_JOBS:-$(nproc)}
work="$build/fuzz-run"
for name in "${harnesses[@]}"; do rm -rf "${work:?}/$name"; done
mkdir -p "$work"

# Without address randomisation the test command's run of an in-memory door repeats itself
# exactly on one machine and checkout (libFuzzer's comparison-guided mutations take in the
# program's addresses); where the system refuses, it runs as it is.
same_addresses=()
if [ "$seconds" -eq 0 ] && setarch "$(uname -m)" -R true 2> /dev/null; then
    same_addresses=(setarch "$(uname -m)" -R)
fi

run_one() {
    local name=$1 binary limits starting_inputs
    binary=$(harness_binary "$build" "$name")
    if [ "$seconds" -gt 0 ]; then
        limits=(-max_total_time="$seconds")
        starting_inputs=("$fuzz_dir/corpus/$name/seeds" "$fuzz_dir/corpus/$name/regression")
    else
        # The committed inputs are named one by one in a fixed order: libFuzzer orders what it
        # starts from by size alone, and a folder lists its files in an order of the file
        # system's own, so that from folders the same seed ran other inputs on another machine.
        limits=(-seed="$test_command_seed" -runs="$(runs_of "$name")" -max_total_time="$((2 * $(budget_of "$name")))" -reload=0)
        # They are named from the door's corpus folder, so that no comma in the checkout's path
        # splits the list.
        starting_inputs=(-seed_inputs="$(cd "$fuzz_dir/corpus/$name" && find seeds regression -type f | LC_ALL=C sort | paste -sd, -)")
    fi
    # What it learns goes to the first folder, in the build tree; never to the repository's.
    mkdir -p "$work/$name/corpus"
    (cd "$fuzz_dir/corpus/$name" &&
        "${same_addresses[@]}" "$binary" "${fuzz_options[@]}" "${limits[@]}" -dict="$(dictionary_of "$name")" \
            -artifact_prefix="$work/$name/" "$work/$name/corpus" "${starting_inputs[@]}" \
            > "$work/$name/log" 2>&1)
    echo $? > "$work/$name/status"
}

started=()
for name in "${harnesses[@]}"; do
    if [ ! -x "$(harness_binary "$build" "$name")" ]; then
        echo "-- $name: not built in this tree, not run"
        continue
    fi

    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    echo "-- $name: fuzzing $([ "$seconds" -gt 0 ] && echo "for $seconds s" || echo "$(runs_of "$name") inputs")"
    run_one "$name" &
    started+=("$name")
done
wait

failed=0
for name in "${started[@]}"; do
    status=$(cat "$work/$name/status")
    stats=$(grep -E '^stat::number_of_executed_units' "$work/$name/log" | awk '{print $2}')
    coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$work/$name/log" | tail -1)
    if [ "$status" -eq 0 ]; then
        printf '   %-12s passed: %s inputs run, %s\n' "$name" "${stats:-?}" "$coverage"
    else
        failed=1
        printf '   %-12s FAILED (exit %s)\n' "$name" "$status"
        grep -E 'BROKEN PROPERTY|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error|SUMMARY' "$work/$name/log" | head -5 | sed 's/^/      /'
        # The first report's frames, and the input itself: a CI log is all there is of a run on
        # another machine, whose inputs differ a little from this one's (docs/fuzzing.md).
        awk '/^ *#[0-9]+ /{ print; if (++n == 12) exit } n && !/^ *#[0-9]+ /{ exit }' "$work/$name/log" | sed 's/^ */      /'
        for artifact in "$work/$name"/crash-* "$work/$name"/timeout-* "$work/$name"/oom-* "$work/$name"/leak-*; do
            [ -e "$artifact" ] || continue
            echo "      input: $artifact"
            echo "      again: $(harness_binary "$build" "$name") $artifact"
            if [ "$(stat -c %s "$artifact")" -le 8192 ]; then
                echo "      the input in base64 (base64 -d to a file):"
                base64 -w 96 "$artifact" | sed 's/^/        /'
            fi
        done
        echo "      log:   $work/$name/log"
    fi
done

if [ $failed -ne 0 ]; then
    echo "Fuzzing found a fault (see docs/fuzzing.md to add the input to the regression corpus)."
    exit 1
fi
echo "Fuzzing: ${#started[@]} harnesses, no fault found."
