#!/usr/bin/env bash
# One boot, one power cut and one check of the router VM with the router
# build BUILD (bench/powercut.sh BUILD 1): the flash mounts, the usage files
# are whole, no count is below the one reported before the cut.
#
#   tests/vm_powercut.sh BUILD
#
# Exit status 77 (skipped) when the router VM cannot start here: no
# emulator, no kernel or busybox package unpacked, no flash tools.
set -u
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
[ $# -eq 1 ] || { echo "usage: tests/vm_powercut.sh BUILD" >&2; exit 2; }

if ! why=$("$REPO/sim/vm" check 2>&1); then
    echo "skipped: ${why#vm: }"
    exit 77
fi
out=$("$REPO/bench/powercut.sh" "$1" 1)
rc=$?
echo "$out"
last=$(tail -n 1 <<< "$out")
[ $rc -eq 0 ] &&
    [[ $last =~ ^cuts\ 1\ mounted\ 1\ whole\ 1\ empty\ 0\ torn\ 0\ given-back-max\ 0\ s\ taken-max\ [0-9]+\ s$ ]]
