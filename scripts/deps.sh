#!/usr/bin/env bash
# Installs the Debian 12 packages that the builds, the simulated router and
# the tests need, when any is missing (as root).
set -euo pipefail

PACKAGES=(
    cmake g++ make                      # native build
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    g++-mipsel-linux-gnu qemu-user      # cross build, run under the emulator
    bubblewrap                          # the simulated router's sandbox
    libfaketime hyperfine               # clock control in tests, timing
    procps psmisc util-linux            # ps/pkill, killall, flock/setsid
    strace                              # tests watch the commands started
)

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
