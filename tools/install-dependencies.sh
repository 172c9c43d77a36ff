#!/usr/bin/env bash
# Installs from the machine's own package archives what Velmora needs on Debian 12. Run as root.
#   tools/install-dependencies.sh run     building and running the synthesizer (tools/run.sh)
#   tools/install-dependencies.sh tests   that, and everything the tests need, the Windows
#                                         cross-build among them (tools/run-tests.sh)
set -euo pipefail

purpose=${1:-tests}

# Building the standalone application, the plug-ins and the renderer, and running them.
run_packages=(
    build-essential cmake ninja-build pkg-config python3
    # Compiles a file once when two targets compile it alike, within one run as across runs.
    ccache
    # The framework (whose package brings the X, font and ALSA development files), JACK and LV2.
    juce-modules-source libjack-jackd2-dev lv2-dev
    # The renderer's command line (header-only).
    libcli11-dev
    fonts-dejavu-core
    # xdpyinfo, with which tools/run.sh tells whether there is a display to open a window on.
    x11-utils
)

# The tests, the package's documentation and checks, and the Windows build.
test_packages=(
    git libgtest-dev libbenchmark-dev
    # The memory checker that the renderer's MIDI tests run under.
    valgrind
    xvfb xauth xdotool imagemagick
    python3-numpy
    # Installing and packaging: a JACK server for playing without a sound card, the LV2 and
    # desktop-entry checkers, and the package tools.
    jackd2 lilv-utils desktop-file-utils file
    # The package's documentation and its checks: manual pages made from --help, the LV2 schema
    # check (the schema files come with lv2-dev), the package checker and the AppStream checker.
    help2man sordi lintian appstream
    # A DAW to test the plug-ins in, run without a screen from a Lua script.
    ardour
    # The Windows build: the MinGW-w64 compilers with POSIX threads, zlib for MinGW, Wine to run
    # the results, dpkg-dev to unpack the source packages of libpng and libjpeg, and a reader of
    # the executable's version record.
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
    wine wine64 dpkg-dev python3-pefile
    # Coverage-guided fuzzing of the doors (tests/fuzz): clang with libFuzzer and the sanitizers'
    # runtimes, and the coverage tools for tests/fuzz/coverage.sh.
    clang-14 libfuzzer-14-dev libclang-rt-14-dev llvm-14
)

case "$purpose" in
    run) packages=("${run_packages[@]}") ;;
    tests) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 run|tests" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# The Windows build compiles libpng and libjpeg from Debian's source packages, which apt finds
# through deb-src entries for the machine's own Debian archive.
need_update=0

if [ "$purpose" = tests ] && ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    # The source entries mirror the machine's own Debian archive entries (not its security
    # archive, whose source index may name files that are not there yet), whichever form they take.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        source_list=/etc/apt/sources.list.d/velmora-deb-src.sources
        awk 'BEGIN { RS = ""; ORS = "\n\n" } !/security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
            /etc/apt/sources.list.d/debian.sources > "$source_list"
    else
        source_list=/etc/apt/sources.list.d/velmora-deb-src.list
        grep -hE '^deb[[:space:]]' /etc/apt/sources.list 2>/dev/null | grep -v security | sed 's/^deb/deb-src/' > "$source_list" || true
    fi

    if [ ! -s "$source_list" ]; then
        rm -f "$source_list"
        echo "No Debian archive is set up on this machine to take source packages from." >&2
        exit 1
    fi
    need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi
