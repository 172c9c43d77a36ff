#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build (unit, renderer, standalone end-to-end
# and plug-in host tests), then the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# then the real-time tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh

jobs=$(nproc)
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

echo "== Release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" > /dev/null
cmake --build build -j"$jobs"
# The end-to-end tests start displays of their own; the host tests open editors on this one.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j2

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=address,undefined \
      -DVELMORA_PLUGIN_FORMATS=OFF "${launcher[@]}" > /dev/null
cmake --build build-asan -j"$jobs" --target velmora_tests velmora_render_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -L unit --output-on-failure -j2

echo "== ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=thread \
      -DVELMORA_PLUGIN_FORMATS=OFF "${launcher[@]}" > /dev/null
cmake --build build-tsan -j"$jobs" --target velmora_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan -R "RealtimeSafety|RealtimeHandover" --output-on-failure

echo "All tests passed."
