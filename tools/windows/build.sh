#!/usr/bin/env bash
# Cross-builds Velmora for 64-bit Windows with MinGW-w64: the standalone application, the VST3
# plug-in, the renderer, the factory sounds and the test programs, in build-windows/ (Wine runs
# the test programs once at build time to list their tests, and the Windows processor writes the
# factory sounds). The static libraries it needs are built first, or taken from
# build-windows-deps/ when they are already there.
#
#   tools/windows/build.sh [TARGET...]      (default: everything the Windows tests need)
set -euo pipefail
source "$(dirname "$0")/environment.sh"
cd "$velmora_root"

tools/windows/build-dependencies.sh "$VELMORA_WINDOWS_DEPS"

# The windows preset, in the folders the environment names.
cmake --preset windows -B "$VELMORA_WINDOWS_BUILD" -DVELMORA_WINDOWS_DEPS="$VELMORA_WINDOWS_DEPS/prefix" > /dev/null

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(Velmora_Standalone Velmora_VST3 velmora-render velmora_factory_sound_files
                                     velmora_tests velmora_render_tests velmora_host_tests velmora_vst3_state)

velmora_start_wine
trap velmora_stop_wine EXIT
cmake --build "$VELMORA_WINDOWS_BUILD" -j"$(nproc)" --target "${targets[@]}"
