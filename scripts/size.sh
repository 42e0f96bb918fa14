#!/usr/bin/env bash
# Footprint of the shipped programs of one or more builds: each program's
# size stripped (as `cmake --install BUILD --strip` ships it), its text, data
# and bss as size(1) counts them, and the shared libraries it needs (readelf
# -d NEEDED), a row per program and build. The code column tells how the
# build compiled the programs: mips16e or mips32 (WAVE_MIPS16 of a MIPS
# build), "-" for a build of another processor.
#
#   scripts/size.sh [BUILD_DIR...]      (default: REPO/build-router)
#
# Programs not built (yet) are skipped. Exits with 1 when a program is over
# its flash budget (wavecfg 64 KiB, kids 40 KiB, stripped) or needs
# libstdc++, with 2 when a build has nothing to measure.
set -eu

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
[ $# -gt 0 ] || set -- "$REPO/build-router"
for BUILD in "$@"; do
    [ -d "$BUILD/bin" ] || { echo "size.sh: no $BUILD/bin: build first" >&2; exit 2; }
done

# program and budget in bytes, stripped
PROGRAMS=(wavecfg:65536 kids:40960)

TMP=$(mktemp -d "${TMPDIR:-/tmp}/size.XXXXXX")
trap 'rm -rf "$TMP"' EXIT

# The binutils of the toolchain that built the programs, as the build's
# CMake cache names them (CMAKE_STRIP, CMAKE_READELF; size(1) beside strip,
# with the same prefix): an SDK's toolchain file brings its own. Without a
# cache, the host's.
cached() {  # NAME
    sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt" 2>/dev/null | head -n 1
}

printf '%-8s %-8s %9s %9s %7s %7s %7s %9s  %s\n' program code built stripped text data bss budget needs
rc=0
for BUILD in "$@"; do
    STRIP=$(cached CMAKE_STRIP)
    STRIP=${STRIP:-strip}
    READELF=$(cached CMAKE_READELF)
    READELF=${READELF:-readelf}
    SIZE=${STRIP%strip}size
    code=$(cached WAVE_MIPS16)
    case $code in
    ON) code=mips16e ;;
    OFF) code=mips32 ;;
    *) code=- ;;
    esac
    seen=0
    for entry in "${PROGRAMS[@]}"; do
        prog=${entry%%:*}
        budget=${entry#*:}
        f=$BUILD/bin/$prog
        [ -f "$f" ] || continue
        seen=1
        "$STRIP" -o "$TMP/$prog" "$f"
        built=$(stat -c %s "$f")
        stripped=$(stat -c %s "$TMP/$prog")
        read -r text data bss _ < <("$SIZE" "$TMP/$prog" | sed -n 2p)
        needs=$("$READELF" -d "$TMP/$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | paste -sd, -)
        verdict=ok
        if [ "$stripped" -gt "$budget" ]; then
            verdict=OVER
            rc=1
        fi
        case ",$needs," in
        *,libstdc++*)
            verdict="$verdict,libstdc++"
            rc=1
            ;;
        esac
        printf '%-8s %-8s %9s %9s %7s %7s %7s %9s  %s\n' "$prog" "$code" "$built" "$stripped" \
            "$text" "$data" "$bss" "$budget:$verdict" "${needs:-none}"
    done
    if [ $seen -eq 0 ]; then
        echo "size.sh: no shipped program in $BUILD/bin" >&2
        exit 2
    fi
done
exit $rc
