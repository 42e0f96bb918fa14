#!/usr/bin/env bash
# Process starts and time of the wavecfg commands that read UCI, on the
# sample router inside the simulated router: one Markdown table row per
# command (processes wavecfg started in one run; mean and deviation of the
# run's wall time, hyperfine), and the sandbox alone for comparison.
#
#   bench/uci_reads.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to $ROUTERSIM_BUILD, else REPO/build; RUNS to 10.
# ROUTERSIM_ARCH=mipsel runs a cross build under qemu-mipsel. Needs
# hyperfine, strace and jq. Every run starts from empty settings blocks
# and the sample UCI packages.
set -eu

for tool in hyperfine strace jq; do
    command -v $tool >/dev/null || { echo "$tool not installed" >&2; exit 2; }
done

BENCH=uci RUNS_DEFAULT=10
# shellcheck source=bench/prologue.sh
. "$(dirname "${BASH_SOURCE[0]}")/prologue.sh"
cp -a "$R/etc/config" "$WORK/config"
# Fresh blocks and packages (no staged changes) before every run.
RESET="rm -rf $R/sim/nvram/2860* $R/sim/nvram/rtdev* $R/tmp/.uci $R/etc/config && cp -a $WORK/config $R/etc/config"

COMMANDS=("qcawifi" "basic 2_4G" "security 2_4G" "advance 2_4G tx_power" "init" "apclient repeater 5G"
          "apclient wds 2_4G" "wps_profile apcli_2g")

echo "wavecfg on the sample router, $BUILD${ROUTERSIM_ARCH:+ ($ROUTERSIM_ARCH)}, $RUNS runs each"
echo
echo "| command | processes | of them shells | time (ms) |"
echo "|---|---|---|---|"
row() {
    local name=$1 cmd=$2 procs=$3 shells=$4
    hyperfine -N --warmup 1 --runs "$RUNS" --prepare "sh -c '$RESET'" \
        --export-json "$WORK/t.json" "$cmd" >/dev/null 2>&1
    jq -r --arg n "$name" --arg p "$procs" --arg s "$shells" \
        '.results[0] | "| \($n) | \($p) | \($s) | \(.mean * 1000 | round) ± \(.stddev * 1000 | round) |"' \
        "$WORK/t.json"
}
row "(sandbox only: routersim run true)" "$SIM run $R true" - -
for c in "${COMMANDS[@]}"; do
    sh -c "$RESET"
    rm -f "$R"/tmp/trace.*
    # shellcheck disable=SC2086 # the command's words
    "$SIM" run "$R" strace -ff -qq -e trace=execve -o /tmp/trace wavecfg $c >/dev/null 2>&1
    procs=$(($(ls "$R"/tmp/trace.* | wc -l) - 1))
    shells=$(cat "$R"/tmp/trace.* | grep -c '^execve("/bin/sh", ' || true)
    row "\`wavecfg $c\`" "$SIM run $R wavecfg $c" "$procs" "$shells"
done
