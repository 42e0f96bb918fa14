#!/usr/bin/env bash
# Two wavecfg commands that change the same settings blocks at once:
# `wavecfg qcawifi` alongside `wavecfg COMMAND` (default: security 2_4G), on
# empty blocks, in the simulated router. A run is mixed when the blocks it
# leaves (memory and flash) are neither those of qcawifi-then-COMMAND nor
# those of COMMAND-then-qcawifi (entries compared regardless of their order):
# it lost writes, or one run changed the blocks half-way through the other.
#
#   bench/concurrency.sh [BUILD_DIR] [RUNS] [COMMAND]
#   bench/concurrency.sh build 20 default
#
# BUILD_DIR defaults to $ROUTERSIM_BUILD, else REPO/build; RUNS to 10.
# With AT_FIRST_WRITE=1 COMMAND starts once qcawifi has written its first
# setting to block 2860 (the settings device's request log shows it) instead
# of together with it: the moment a run outside the lock would cut it in two.
# Exits with 1 when any run was mixed.
set -eu

BENCH=concurrency
RUNS_DEFAULT=10
# shellcheck source=bench/prologue.sh
. "$(dirname "${BASH_SOURCE[0]}")/prologue.sh" >/dev/null
OTHER=${3:-security 2_4G}
NV=$R/sim/nvram

empty_blocks() { rm -f "$NV/2860" "$NV/2860.flash" "$NV/rtdev" "$NV/rtdev.flash"; }
# The settings of both blocks, memory and flash; the order of the entries
# is the order names were first written and says nothing about loss.
image() {
    local f
    for f in 2860 2860.flash rtdev rtdev.flash; do
        echo "== $f"
        tr '\0' '\n' <"$NV/$f" 2>/dev/null | sort
    done | md5sum
}

empty_blocks
"$SIM" run "$R" sh -c "wavecfg qcawifi; wavecfg $OTHER" >/dev/null 2>&1
one=$(image)
empty_blocks
"$SIM" run "$R" sh -c "wavecfg $OTHER; wavecfg qcawifi" >/dev/null 2>&1
other=$(image)

when=""
if [ "${AT_FIRST_WRITE:-0}" = 1 ]; then
    when=" (at its first write)"
    together="wavecfg qcawifi & until grep -q '^0x1003 0 ' /tmp/requests 2>/dev/null;
        do sleep 0.01; done; wavecfg $OTHER; wait"
else
    together="wavecfg qcawifi & wavecfg $OTHER & wait"
fi
lost=0
for _ in $(seq "$RUNS"); do
    empty_blocks
    rm -f "$R/tmp/requests"
    SIM_REQUEST_LOG=/tmp/requests "$SIM" run "$R" sh -c "$together" >/dev/null 2>&1
    got=$(image)
    if [ "$got" != "$one" ] && [ "$got" != "$other" ]; then
        lost=$((lost + 1))
    fi
done
echo "wavecfg qcawifi alongside wavecfg $OTHER$when, empty blocks:" \
    "$lost of $RUNS runs mixed${ROUTERSIM_ARCH:+ ($ROUTERSIM_ARCH)}"
[ "$lost" -eq 0 ]
