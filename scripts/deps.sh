#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing (as root):
#
#   scripts/deps.sh        everything: the builds, the simulated router, the
#                          tests, the cross build and the benchmarks
#   scripts/deps.sh demo   only what the demo needs: the native build of the
#                          programs and the simulated router
set -euo pipefail

DEMO_PACKAGES=(
    cmake g++ make                      # native build
    bubblewrap                          # the simulated router's sandbox
    libfaketime                         # the demo runs the daemon's clock faster
    util-linux                          # flock (the stand-ins)
)
TEST_PACKAGES=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    g++-mipsel-linux-gnu qemu-user      # cross build, run under the emulator
    hyperfine jq valgrind               # benchmarks: timing, their reports, instruction counts
    procps psmisc                       # ps/pkill, killall
    strace                              # tests watch the commands started
    patch                               # the package recipe's patches (SDK stub)
    iproute2 nftables conntrack         # the simulated router's network
    netcat-openbsd socat                # its clients (nc) and its WAN echo host
)

case ${1:-all} in
demo) PACKAGES=("${DEMO_PACKAGES[@]}") ;;
all) PACKAGES=("${DEMO_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
*)
    echo "usage: scripts/deps.sh [demo]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}" >&2
    echo "run this as root, or: apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
