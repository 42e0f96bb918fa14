#!/usr/bin/env bash
# Times `wavecfg qcawifi` on the sample router inside the simulated router
# and reports, for one run, the processes it starts and the settings-device
# requests it makes.
#
#   bench/qcawifi.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to $ROUTERSIM_BUILD, else REPO/build; RUNS to 20.
# Needs hyperfine (timing) and strace (process count); each part is skipped
# with a note when its tool is missing. Every timed run starts from empty
# settings blocks, so it writes the whole profile of both radios.
set -eu

BENCH=qcawifi RUNS_DEFAULT=20
# shellcheck source=bench/prologue.sh
. "$(dirname "${BASH_SOURCE[0]}")/prologue.sh"
EMPTY_BLOCKS="rm -f $R/sim/nvram/2860 $R/sim/nvram/2860.flash $R/sim/nvram/rtdev $R/sim/nvram/rtdev.flash"

echo "== wavecfg qcawifi, sample router, $BUILD${ROUTERSIM_ARCH:+ ($ROUTERSIM_ARCH)}"

if command -v hyperfine >/dev/null; then
    hyperfine --warmup 2 --runs "$RUNS" --prepare "$EMPTY_BLOCKS" \
        --command-name "sandbox only (routersim run true)" "$SIM run $R true" \
        --command-name "wavecfg qcawifi" "$SIM run $R wavecfg qcawifi"
else
    echo "hyperfine not installed: timing skipped"
fi

# Device requests of one run, by request.
$EMPTY_BLOCKS
"$SIM" run "$R" env SIM_REQUEST_LOG=/tmp/requests wavecfg qcawifi
echo
echo "== settings-device requests of one run: $(wc -l <"$R/tmp/requests")"
awk '{ n[$1]++ } END { for (k in n) printf "   %s %d\n", k, n[k] }' "$R/tmp/requests" | sort
echo "   (0x1001 read, 0x1002 load block, 0x1003 write, 0x1004 commit)"

# Processes of one run: strace -ff writes one file per process.
echo
if command -v strace >/dev/null; then
    $EMPTY_BLOCKS
    "$SIM" run "$R" strace -ff -qq -s 4096 -e trace=execve -o /tmp/trace wavecfg qcawifi
    procs=$(ls "$R"/tmp/trace.* | wc -l)
    reads=$(cat "$R"/tmp/trace.* | grep -c '^execve("/bin/sh", \["sh", "-c", "uci ' || true)
    lists=$(cat "$R"/tmp/trace.* | grep -c '^execve("/bin/sh", \["sh", "-c", "uci show ' || true)
    ucis=$(cat "$R"/tmp/trace.* | grep -c '^execve("[^"]*/uci", ' || true)
    echo "== processes of one run: $((procs - 1)) started by wavecfg"
    echo "   $((reads - lists)) shells running a UCI read, $lists a package listing," \
        "$ucis uci, $((procs - 1 - reads - ucis)) other"
else
    echo "strace not installed: process count skipped"
fi
