#!/usr/bin/env bash
# Runs the Windows build's own tests (unit, renderer and VST3 host tests) under Wine, on a virtual
# X display for the plug-in editors. Build them first with tools/windows/build.sh.
set -euo pipefail

# Wine's session must start on the display that the tests use, so the whole script runs on it.
if [ -z "${VELMORA_ON_VIRTUAL_DISPLAY:-}" ]; then
    exec env VELMORA_ON_VIRTUAL_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

source "$(dirname "$0")/environment.sh"
cd "$velmora_root"

velmora_start_wine
trap velmora_stop_wine EXIT
# Now and then Wine ends a program at once, before it prints a line (seen once in the whole
# Windows suite, a test that passes whenever it is run again): a failing test is run once more, so
# that such a start does not fail the run, while a test that fails twice still does.
ctest --test-dir "$VELMORA_WINDOWS_BUILD" --output-on-failure -j2 --repeat until-pass:2 "$@"
