#!/usr/bin/env bash
# Builds the static Windows libraries that the framework needs when it is cross-built with MinGW-w64:
# libpng and libjpeg (from Debian's source packages), GoogleTest (from Debian's libgtest-dev
# sources); zlib comes ready from libz-mingw-w64-dev, and CLI11's headers are copied from
# libcli11-dev. Everything lands in one prefix and is kept between runs: a library is built again
# only when its source version or this script changes.
#
#   tools/windows/build-dependencies.sh [DEPS_DIR]     (default: build-windows-deps)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
deps=$(realpath -m "${1:-build-windows-deps}")
prefix="$deps/prefix"
toolchain="$root/cmake/windows/x86_64-w64-mingw32.cmake"
jobs=$(nproc)
mkdir -p "$deps/src" "$prefix"

# A library's stamp names its source version and this script's checksum.
script_sum=$(sha256sum "$0" "$toolchain" | sha256sum | cut -c1-16)

is_built() { [ -f "$deps/.built-$1-$script_sum" ]; }
mark_built() { rm -f "$deps"/.built-"${1%%-*}"-*; touch "$deps/.built-$1-$script_sum"; }

cmake_for_windows() {
    local source=$1 build=$2
    shift 2
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMORA_WINDOWS_DEPS="$prefix" \
          -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON -Wno-dev "$@" > /dev/null
    cmake --build "$build" -j"$jobs" > /dev/null
    cmake --install "$build" > /dev/null
}

# Unpacks a Debian source package (with Debian's patches applied) and prints its folder.
debian_source() {
    local package=$1 version folder unpack="$deps/src/unpack"
    version=$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -V | tail -1)
    folder="$deps/src/$package-$version"

    if [ ! -d "$folder" ]; then
        rm -rf "$unpack" && mkdir -p "$unpack"
        (cd "$unpack" && apt-get source -qq "$package=$version" > /dev/null 2>&1)
        mv "$(find "$unpack" -mindepth 1 -maxdepth 1 -type d)" "$folder"
        rm -rf "$unpack"
    fi

    echo "$folder"
}

# libpng: static only, no tests or tools.
png_source=$(debian_source libpng1.6)
if ! is_built "libpng-$(basename "$png_source")"; then
    echo "Building libpng for Windows ($(basename "$png_source"))"
    cmake_for_windows "$png_source" "$deps/build-libpng" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF
    mark_built "libpng-$(basename "$png_source")"
fi

# libjpeg: the static library only (no SIMD, which needs nasm; no TurboJPEG API). The framework
# also includes jpegint.h, which the library does not install.
jpeg_source=$(debian_source libjpeg-turbo)
if ! is_built "libjpeg-$(basename "$jpeg_source")"; then
    echo "Building libjpeg for Windows ($(basename "$jpeg_source"))"
    cmake_for_windows "$jpeg_source" "$deps/build-libjpeg" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
    cp "$jpeg_source/jpegint.h" "$prefix/include/"
    mark_built "libjpeg-$(basename "$jpeg_source")"
fi

# GoogleTest, from the sources that Debian's libgtest-dev installs.
gtest_version=$(dpkg-query -W -f='${Version}' libgtest-dev)
if ! is_built "gtest-$gtest_version"; then
    echo "Building GoogleTest for Windows ($gtest_version)"
    cmake_for_windows /usr/src/googletest "$deps/build-gtest" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
    mark_built "gtest-$gtest_version"
fi

# CLI11 is header-only: its headers, the same for every platform, beside the libraries.
cli11_version=$(dpkg-query -W -f='${Version}' libcli11-dev)
if ! is_built "cli11-$cli11_version"; then
    echo "Copying CLI11 for Windows ($cli11_version)"
    rm -rf "$prefix/include/CLI"
    mkdir -p "$prefix/include"
    cp -r /usr/include/CLI "$prefix/include/"
    mark_built "cli11-$cli11_version"
fi
