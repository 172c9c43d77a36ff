# Cross-building for 64-bit Windows on Debian with MinGW-w64 (the posix-threads variant, which has
# std::thread). Used by tools/windows/build.sh; VELMORA_WINDOWS_DEPS is the prefix of the static
# libraries that tools/windows/build-dependencies.sh builds (libpng, libjpeg, GoogleTest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLE}-windres)

# Toolchain files run again in every try-compile project, which only sees the environment.
if(VELMORA_WINDOWS_DEPS)
    set(ENV{VELMORA_WINDOWS_DEPS} "${VELMORA_WINDOWS_DEPS}")
elseif(DEFINED ENV{VELMORA_WINDOWS_DEPS})
    set(VELMORA_WINDOWS_DEPS "$ENV{VELMORA_WINDOWS_DEPS}")
endif()

# Libraries and headers come from the MinGW sysroot and the dependency prefix only; programs
# (the framework's code generator among them) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLE} ${VELMORA_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)

# The C and C++ runtimes and the thread library are linked in, so the binaries import only the
# system's own DLLs and can be copied anywhere.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test discovery runs the test programs at build time.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
