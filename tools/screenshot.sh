#!/usr/bin/env bash
# Takes the README's screenshot: the real standalone window on a virtual display, at its defaults.
# Usage: tools/screenshot.sh [output.png]   (default docs/velmora-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/velmora-window.png}

cmake --preset app > /dev/null
cmake --build build -j"$(nproc)" --target Velmora_Standalone

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$(dirname "$output")"

HOME="$home" JACK_NO_START_SERVER=1 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    build/plugin/Velmora_artefacts/Release/Standalone/Velmora > /dev/null 2>&1 &
    app=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --name "^Velmora$" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "the window did not appear" >&2; kill $app; exit 1; }
    sleep 1
    import -window "$window" "$0"
    kill -INT $app
    wait $app
' "$output"

echo "Wrote $output"
