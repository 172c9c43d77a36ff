#!/usr/bin/env bash
# Installs what building and running need (not the tests' tools), builds the synthesizer in every
# format (the standalone application, the LV2 and VST3 plug-ins where this platform has them, the
# renderer) without its tests, and starts the standalone. Without a display it renders the demo
# phrase to a WAV file instead and says where it is.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh run

cmake --preset app > /dev/null
# Velmora_All: every plug-in format that the build configured.
cmake --build build -j"$(nproc)" --target Velmora_All velmora-render

if [ -n "${DISPLAY:-}" ] && xdpyinfo > /dev/null 2>&1; then
    exec build/plugin/Velmora_artefacts/Release/Standalone/Velmora "$@"
fi

echo "No display found (DISPLAY is not set or cannot be opened): rendering the demo phrase instead."
mkdir -p out
build/tools/render/velmora-render --seed 1 --out out/demo_phrase.wav resources/demo_phrase.mid
echo "Rendered $(pwd)/out/demo_phrase.wav"
