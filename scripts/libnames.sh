#!/usr/bin/env bash
# Checks that the router build links the platform's libraries by the names
# an integrator gives (WAVE_UCI_LIBRARY, WAVE_UTILS_LIBRARY):
#
#   scripts/libnames.sh [BUILD_DIR]      (default: REPO/build-router)
#
# BUILD_DIR is a router build made with the defaults (the stand-ins). Two
# stub libraries with other names (libplatform_uci.so.1,
# libplatform_utils.so.1) are made with the build's own compiler, holding
# the functions the programs take from the stand-ins; the build is
# configured with them and kids and wavecfg are linked again (nothing is
# compiled again: only the link lines change). Each program must then need
# its given library and no stand-in (readelf -d, NEEDED). Last, the build is
# set back to the stand-ins and linked again. Exits with 1 when a program
# needs another library than it was given, with 2 when the build is not a
# router build with the stand-ins.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
BUILD=$(cd "${1:-$REPO/build-router}" && pwd -P)

cached() {  # NAME
    sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt" | head -n 1
}
[ "$(cached WAVE_PLATFORM)" = router ] || { echo "libnames.sh: $BUILD: not a router build" >&2; exit 2; }
for lib in uci_sim utils; do
    [ -f "$BUILD/bin/lib$lib.so" ] || {
        echo "libnames.sh: $BUILD: no stand-in lib$lib.so (build it with the default names first)" >&2
        exit 2
    }
done
# A toolchain file's compiler is not cached: CMake's record of it is.
CC=$(sed -n 's/^set(CMAKE_C_COMPILER "\(.*\)")$/\1/p' "$BUILD"/CMakeFiles/*/CMakeCCompiler.cmake | head -n 1)
NM=$(cached CMAKE_NM)
READELF=$(cached CMAKE_READELF)
STUBS=$BUILD/libnames
rm -rf "$STUBS"
mkdir -p "$STUBS"

# stub PROGRAM STAND-IN NAME: libNAME.so (soname libNAME.so.1) defining what
# PROGRAM takes from STAND-IN.
stub() {
    local prog=$1 standin=$2 name=$3
    comm -12 <("$NM" -D --undefined-only "$BUILD/bin/$prog" | awk '{print $NF}' | sort -u) \
        <("$NM" -D --defined-only "$BUILD/bin/$standin" | awk '{print $NF}' | sort -u) |
        sed 's/.*/void &(void) {}/' >"$STUBS/$name.c"
    [ -s "$STUBS/$name.c" ] || { echo "libnames.sh: $prog takes nothing from $standin?" >&2; exit 2; }
    "$CC" -shared -fPIC -nostdlib -Wl,-soname,lib$name.so.1 -o "$STUBS/lib$name.so" "$STUBS/$name.c"
}
stub kids libuci_sim.so platform_uci
stub wavecfg libutils.so platform_utils

relink() {  # UCI UTILS
    cmake -S "$REPO" -B "$BUILD" -DWAVE_UCI_LIBRARY="$1" -DWAVE_UTILS_LIBRARY="$2" >"$STUBS/configure.log"
    cmake --build "$BUILD" --target kids wavecfg >"$STUBS/build.log"
}

needs() {  # PROGRAM: its NEEDED names but the C library's, blank-separated
    "$READELF" -d "$BUILD/bin/$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v '^libc\.so' |
        sort | paste -sd' ' -
}

# Back to the stand-ins however this ends.
trap 'relink uci_sim utils' EXIT
relink "$STUBS/libplatform_uci.so" "$STUBS/libplatform_utils.so"
rc=0
for check in kids:libplatform_uci.so.1 wavecfg:libplatform_utils.so.1; do
    prog=${check%%:*}
    want=${check#*:}
    got=$(needs "$prog")
    if [ "$got" = "$want" ]; then
        echo "$prog needs $got: ok"
    else
        echo "$prog needs '$got', not '$want'" >&2
        rc=1
    fi
done
compiled=$(grep -c 'Building' "$STUBS/build.log" || true)
echo "objects compiled again: $compiled"
exit $rc
