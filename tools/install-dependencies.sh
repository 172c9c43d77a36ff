#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Run as root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source libjack-jackd2-dev lv2-dev
    libgtest-dev libbenchmark-dev
    fonts-dejavu-core
    xvfb xauth xdotool imagemagick x11-utils
    python3 python3-numpy
    jackd2 lilv-utils desktop-file-utils file dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi
