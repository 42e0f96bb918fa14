#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing (as root):
#
#   scripts/deps.sh        everything: the builds, the simulated router, the
#                          tests, the cross build and the benchmarks
#   scripts/deps.sh demo   only what the demo needs: the native build of the
#                          programs and the simulated router
#   scripts/deps.sh vm     only the router VM's (sim/vm): the emulator, the
#                          flash tools and the guest's kernel and busybox
#
# The guest's packages are of the foreign architecture mipsel (added when
# missing). They are downloaded and unpacked into VM_ROOT, not installed: the
# kernel package would pull in a mipsel kmod and initramfs-tools in place of
# the PC's own, and busybox-static:mipsel conflicts with the PC's busybox.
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
VM_PACKAGES=(
    qemu-system-mips                    # qemu-system-mipsel, board malta
    mtd-utils cpio file                 # the flash image (ubinize), the initramfs
)
VM_GUEST_PACKAGES=(                     # architecture mipsel, unpacked into VM_ROOT
    linux-image-4kc-malta               # the Malta kernel and its modules (MTD, UBI, UBIFS)
    busybox-static
)
VM_ROOT=${VM_ROOT:-/var/cache/wave-vm/root}

GUEST=0
case ${1:-all} in
demo) PACKAGES=("${DEMO_PACKAGES[@]}") ;;
vm) PACKAGES=("${VM_PACKAGES[@]}") GUEST=1 ;;
all) PACKAGES=("${DEMO_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${VM_PACKAGES[@]}") GUEST=1 ;;
*)
    echo "usage: scripts/deps.sh [demo|vm]" >&2
    exit 2
    ;;
esac

# The guest's packages, each unpacked once (a stamp file per package and
# version); a meta package is followed to the package it depends on.
guest_packages() {
    if ! dpkg --print-foreign-architectures | grep -qx mipsel; then
        dpkg --add-architecture mipsel
        apt-get update -qq
    fi
    local p real deb
    for p in "${VM_GUEST_PACKAGES[@]}"; do
        real=$(apt-cache depends "$p:mipsel" 2> /dev/null |
            awk '$1 == "Depends:" && $2 ~ /^linux-image-/ && !n++ { sub(/:.*/, "", $2); print $2 }')
        real=${real:-$p}
        [ -e "$VM_ROOT/.unpacked-$real" ] && continue
        echo "unpacking $real:mipsel into $VM_ROOT"
        mkdir -p "$VM_ROOT/.debs" || return 1
        (cd "$VM_ROOT/.debs" && apt-get download -qq "$real:mipsel" 2> /dev/null) || return 1
        for deb in "$VM_ROOT/.debs/${real}_"*_mipsel.deb; do
            dpkg-deb -x "$deb" "$VM_ROOT" || return 1
        done
        rm -f "$VM_ROOT/.debs/${real}_"*_mipsel.deb
        touch "$VM_ROOT/.unpacked-$real"
    done
}

# The suite skips the router VM's test without them: a guest package that
# cannot be had is told, and the rest of the set-up goes on.
guest() {
    guest_packages ||
        echo "deps.sh: no router VM (the mipsel guest's packages could not be unpacked): its test will be skipped" >&2
}

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    [ $GUEST -eq 0 ] || [ "$(id -u)" -ne 0 ] || guest
    exit
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}" >&2
    echo "run this as root, or: apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ $GUEST -eq 0 ] || guest
