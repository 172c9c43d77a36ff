# Shared by tests/fuzz/run.sh, run-long.sh and coverage.sh (sourced): the harnesses, their
# dictionaries, and the options every run takes.

fuzz_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Every door, in the order they run; a harness not built in the tree (the LV2 one without the
# LV2 plug-in) is left out with a line saying so.
all_harnesses=(state vst3 lv2 midi settings render-args)

# The test command's time for each harness: a minute, two for the doors whose faults put back by
# hand took the fuzzer more than one to find (docs/fuzzing.md).
budget_of() {
    case "$1" in
        midi | render-args) echo 120 ;;
        *) echo 60 ;;
    esac
}

# The test command's work for each harness: about its budget's worth of inputs on a 2-core
# machine, from a fixed seed, so that a run repeats itself on one machine (run.sh; across
# machines the program's addresses steer libFuzzer a little differently). The time budget,
# doubled, stays as a bound on a slower machine.
runs_of() {
    case "$1" in
        state) echo 60000 ;;
        vst3) echo 80000 ;;
        lv2) echo 55000 ;;
        settings) echo 30000 ;;
        midi) echo 140000 ;;
        render-args) echo 100000 ;;
    esac
}
test_command_seed=20261218

dictionary_of() {
    case "$1" in
        midi) echo "$fuzz_dir/dictionaries/midi.dict" ;;
        render-args) echo "$fuzz_dir/dictionaries/render-args.dict" ;;
        *) echo "$fuzz_dir/dictionaries/xml.dict" ;;
    esac
}

# The door's own source files, for the coverage report.
door_sources_of() {
    local root
    root="$(cd "$fuzz_dir/../.." && pwd)"
    case "$1" in
        state) echo "$root/state/StateBlob.cpp $root/state/MarkupScan.cpp $root/engine/VelmoraAudioProcessor.cpp" ;;
        vst3) echo "$root/plugin/Vst3ComponentState.cpp $root/state/StateBlob.cpp $root/state/MarkupScan.cpp" ;;
        lv2) echo "$root/plugin/Lv2EntryPoint.cpp $root/state/StateText.cpp $root/state/StateBlob.cpp" ;;
        midi) echo "$root/tools/render/MidiFileContent.cpp $root/tools/render/MidiSchedule.cpp $root/tools/render/SimultaneousEvents.cpp $root/tools/render/TickClock.cpp" ;;
        settings) echo "$root/standalone/SettingsGuard.cpp $root/state/SettingsDocument.cpp $root/state/MarkupScan.cpp $root/state/StateText.cpp" ;;
        render-args) echo "$root/tools/render/RenderOptions.cpp $root/tools/render/RenderTool.cpp" ;;
    esac
}

harness_binary() {
    echo "$1/tests/fuzz/velmora_fuzz_$2"
}

# A hang (one input taking longer than the timeout) and memory growth fail a run like a crash.
# The sanitizers stop at their first report; a leak found at an input's end is a failure too.
fuzz_options=(-timeout=25 -rss_limit_mb=2560 -malloc_limit_mb=2048 -print_final_stats=1 -detect_leaks=1)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
