# Sourced by the Windows scripts: where the Windows build lives and the Wine that runs its programs.
# Wine keeps its files in a prefix inside the build tree, never in the user's home.
velmora_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export VELMORA_WINDOWS_BUILD="${VELMORA_WINDOWS_BUILD:-$velmora_root/build-windows}"
export VELMORA_WINDOWS_DEPS="${VELMORA_WINDOWS_DEPS:-$velmora_root/build-windows-deps}"
export WINEPREFIX="${WINEPREFIX:-$VELMORA_WINDOWS_BUILD/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"   # no .NET or Gecko installer prompts

# Starts Wine's server and session once, so that the programs run later do not each start (and
# leave behind) background processes that hold the caller's output open.
velmora_start_wine() {
    mkdir -p "$WINEPREFIX"
    wineserver -p 2> /dev/null || true   # already running is fine
    wine cmd /c exit > /dev/null 2>&1 || true
}

velmora_stop_wine() {
    wineserver -k 2> /dev/null || true
}
