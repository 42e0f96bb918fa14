#!/usr/bin/env bash
# The kids daemon's update pass at full scale in the simulated router: what a
# steady pass costs and how it grows with clients, stations and database
# lines, and the daemon's resident memory after many passes.
#
#   bench/kids.sh [BUILD_DIR] [PASSES]
#
# BUILD_DIR defaults to $ROUTERSIM_BUILD, else REPO/build; PASSES (for the
# memory run) to 10000. Full scale: 100 clients, a full station table on
# both scanned interfaces (2 x 116 stations), 253 DPI users and a device
# database of 10,000 lines. The daemon runs under libfaketime with its
# clock 1000 times faster from a midnight on, so its one-second sleep takes
# a millisecond, a run of many passes measures the passes themselves and
# stays within that day. No client is ever blocked (limits of 23 hours,
# every hour allowed), so these are steady-state passes: they start no
# process (the memory run counts the iwpriv runs to show it).
#
# Per scale, each figure is taken from passes after the first ones:
#   ms/pass     CPU (user + system) of the daemon, over 400 passes after 100
#   syscalls    system calls of one pass (strace), of them the simulated
#               devices' (files under /sim/ that the stand-in driver and
#               DPI engine read in-process, and their request log that the
#               bench counts passes by; on the router: one ioctl each)
#   faults      minor page faults per pass, over the same 400 passes
#   Minstr      instructions of one pass (valgrind callgrind), the daemon's
#               own code and, apart, the simulated devices' (sim_*_request)
# strace and valgrind columns show "-" when the tool is not installed
# (KIDS_BENCH_INSTR= leaves out valgrind, the slow part).
# KIDS_BENCH_SCALES="C,S,L ..." picks the rows (clients,stations,lines).
set -eu

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
BUILD=$(cd "${1:-${ROUTERSIM_BUILD:-$REPO/build}}" && pwd -P)
PASSES=${2:-10000}
export ROUTERSIM_BUILD=$BUILD
SIM=$REPO/sim/routersim
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
# A midnight, so that 23 hours of passes stay within one day.
START="@2026-06-10 00:00:01"

[ -x "$BUILD/bin/kids" ] || { echo "no $BUILD/bin/kids: build first" >&2; exit 2; }
[ -r "$FAKETIME_LIB" ] || { echo "libfaketime is needed ($FAKETIME_LIB)" >&2; exit 2; }
have() { command -v "$1" >/dev/null 2>&1 && [ -z "${ROUTERSIM_ARCH:-}" ]; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bench-kids.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

mac() { printf '02:00:00:00:%02x:%02x' $(($1 / 256)) $(($1 % 256)); }

# A router with CLIENTS clients, STATIONS stations (split over ra0 and
# rai0), 253 DPI users (the stations first) and a database of LINES lines.
make_router() {  # DIR CLIENTS STATIONS LINES
    local R=$1 clients=$2 stations=$3 lines=$4 i d row
    "$SIM" new "$R"
    mkdir -p "$R/sim/dpi"
    : >"$R/tmp/done"
    row=$(printf '1,%.0s' $(seq 23))1
    for ((i = 0; i < stations; i++)); do
        if ((i % 2 == 0)); then echo "$(mac "$i") -50 100"; fi
    done >"$R/sim/wifi/ra0/stations"
    for ((i = 0; i < stations; i++)); do
        if ((i % 2 == 1)); then echo "$(mac "$i") -50 100"; fi
    done >"$R/sim/wifi/rai0/stations"
    # Each user's numbers match one database line; where it lies in the
    # file varies, so lookups walk various lengths of the list.
    for ((i = 0; i < 253; i++)); do
        echo "$(mac "$i") $((i % 40 + 1)) $((i % 25 + 1)) 3 4 5 6 host-$i"
        echo "1893456000 $(mac "$i") 192.168.$((1 + i / 200)).$((i % 200 + 20)) host-$i *" \
            >>"$R/tmp/dhcp.leases"
    done >"$R/sim/dpi/users"
    awk -v n="$lines" 'BEGIN {
        print "# generated device database"
        for (k = 0; k < n; k++)
            printf "%d,%d,%d,4,5,6,\"Vendor %d\",\"OS %d\",\"Class %d\",\"Model %d\",\"Type %d\",\"Extra\"\n",
                k % 40 + 1, int(k / 40) % 25 + 1, (k * 7) % 9 + 1, k, k, k, k, k
    }' >"$R/tm_pattern/bwdpi.devdb.db"
    for ((i = 0; i < clients; i++)); do
        {
            printf '%s\n' "MAC=$(mac "$i")" "ID=-1" "MachineName=Client $i" "TimerOn=1" \
                "ScheduleOn=1" "SetTime=23:00"
            for d in 0 1 2 3 4 5 6; do echo "Schedule$d=$row"; done
            echo "Valid=1"
        } >"$R/tmp/kidstimer/$(mac "$i").conf"
    done
}

# Runs the daemon in R until it has made FIRST passes, then until LAST, and
# prints: CPU ms per pass and minor faults per pass between the two, RSS
# (kB) at FIRST and at LAST, and the iwpriv runs it started.
measure() {  # R FIRST LAST
    : >"$1/sim/log"
    "$SIM" run "$1" env FIRST="$2" LAST="$3" FT="$FAKETIME_LIB" START="$START" sh -c '
        env LD_PRELOAD=$FT FAKETIME="$START x1000" SIM_REQUEST_LOG=/tmp/requests kids
        passes() { cat /tmp/requests 2>/dev/null | grep -c "^0x8BFF ra0$"; }
        until [ "$(passes)" -ge "$FIRST" ]; do sleep 0.05; done
        pid=
        for p in /proc/[0-9]*; do
            case $(cat "$p/comm" 2>/dev/null) in
            kids) pid=${p#/proc/} ;;
            qemu-mipsel) tr "\0" " " <"$p/cmdline" | grep -q "/bin/kids" && pid=${p#/proc/} ;;
            esac
        done
        snap() { set -- $(cut -d" " -f10,14,15 /proc/$pid/stat); echo $(($2 + $3)) $1 $(passes) \
                 $(awk "/^VmRSS/ { print \$2 }" /proc/$pid/status); }
        set -- $(snap); t1=$1 f1=$2 p1=$3 rss1=$4
        until [ "$(passes)" -ge "$LAST" ]; do sleep 0.1; done
        set -- $(snap); t2=$1 f2=$2 p2=$3 rss2=$4
        hz=$(getconf CLK_TCK)
        awk -v t="$((t2 - t1))" -v f="$((f2 - f1))" -v p="$((p2 - p1))" -v hz="$hz" \
            -v r1="$rss1" -v r2="$rss2" \
            "BEGIN { printf \"%.2f %.1f %d %d\", t * 1000 / hz / p, f / p, r1, r2 }"
        echo " $(grep -c "^iwpriv" /sim/log || true)"'
}

# System calls of one steady pass (the fifth): all, and the simulated
# devices' (descriptors opened under /sim/ or for the request log).
syscalls() {  # R
    have strace || { echo "- -"; return; }
    "$SIM" run "$1" env FT="$FAKETIME_LIB" START="$START" sh -c '
        env LD_PRELOAD=$FT FAKETIME="$START x1000" SIM_REQUEST_LOG=/tmp/requests \
            strace -f -qq -o /tmp/strace kids &
        until [ "$(cat /tmp/requests 2>/dev/null | grep -c "^0x8BFF ra0$")" -ge 6 ]; do sleep 0.05; done'
    awk '
        { pid = $1; sub(/^[0-9]+ +/, "") }
        /^nanosleep|^clock_nanosleep/ { n[pid]++; next }
        n[pid] != 4 { next }
        {
            name = $0; sub(/\(.*/, "", name); all++
            fd = $0; sub(/^[a-z0-9_]+\(/, "", fd); sub(/[,)].*/, "", fd)
            ret = $0; sub(/.*= /, "", ret); sub(/ .*/, "", ret)
            if (name ~ /^open/) { if ($0 ~ /"\/sim\/|"\/tmp\/requests"/) { sim++; simfd[ret] = 1 } else delete simfd[ret] }
            else if (fd in simfd) { sim++; if (name == "close") delete simfd[fd] }
        }
        END { printf "%d %d\n", all, sim }' "$1/tmp/strace"
}

# Instructions of one steady pass (valgrind callgrind, a dump at each
# sleep; libfaketime's nanosleep and the C library's both dump, so the
# largest of four dumps after the first passes is the pass), in millions:
# the daemon's own code and, apart, the simulated devices'
# (sim_wifi_request, sim_dpi_request). The devices' share is summed over
# the calls into them, from the profile itself: callgrind_annotate lists a
# function once per source file its code came from (a header's inlined
# code is a second name), so adding up its lines counts a device twice.
instructions() {  # R
    have valgrind || { echo "- -"; return; }
    "$SIM" run "$1" env FT="$FAKETIME_LIB" START="$START" sh -c '
        env LD_PRELOAD=$FT FAKETIME="$START x1000" valgrind -q --tool=callgrind \
            --dump-before=nanosleep \
            --callgrind-out-file=/tmp/cg.%p kids &
        until ls /tmp/cg.*.9 >/dev/null 2>&1; do sleep 0.2; done'
    local f best
    best=$(for f in "$1"/tmp/cg.*.[5-8]; do
        echo "$(grep -m1 "^summary:" "$f" | cut -d" " -f2) $f"
    done | sort -n | tail -1 | cut -d" " -f2)
    # Function names come as "(ID) NAME" the first time, "(ID)" after.
    awk '
        /^c?fn=/ {
            name = $0; sub(/^c?fn=/, "", name)
            if (name ~ /^\([0-9]+\)/) {
                id = name; sub(/\).*/, "", id)
                sub(/^\([0-9]+\) ?/, "", name)
                if (name != "") names[id] = name
                name = names[id]
            }
            if ($0 ~ /^cfn=/) callee = name
            next
        }
        /^calls=/ { call = 1; next }
        call { call = 0; if (callee ~ /^sim_(wifi|dpi)_request\(/) sim += $2 }
        /^summary:/ { total = $2 }
        END { printf "%.2f %.2f\n", (total - sim) / 1e6, sim / 1e6 }' "$best"
}

# MIPS instructions of one steady pass under qemu-mipsel (ROUTERSIM_ARCH=
# mipsel), in millions, the simulated devices' included: a plugin of the
# emulator (bench/mips_insn.c) notes the count at each sleep of the daemon.
mips_instructions() {  # R
    command -v gcc >/dev/null || { echo "- -"; return; }
    [ -e "$WORK/mips_insn.so" ] || gcc -shared -fPIC -O2 -o "$WORK/mips_insn.so" \
        "$REPO/bench/mips_insn.c" || { echo "- -"; return; }
    cp "$WORK/mips_insn.so" "$1/tmp/"
    "$SIM" run "$1" env FT="$FAKETIME_LIB" START="$START" sh -c '
        env LD_PRELOAD=$FT FAKETIME="$START x1000" \
            QEMU_PLUGIN=/tmp/mips_insn.so,out=/tmp/mips_insn kids &
        until [ "$(cat /tmp/mips_insn 2>/dev/null | wc -l)" -ge 7 ]; do sleep 0.2; done'
    # The counts at the daemon's sleeps: the fifth to the sixth is a pass.
    awk 'NR == 6 { a = $1 } NR == 7 { printf "%.2f -\n", ($1 - a) / 1e6 }' "$1/tmp/mips_insn"
}

echo "== kids update pass, $BUILD${ROUTERSIM_ARCH:+ ($ROUTERSIM_ARCH)}"
echo "   steady pass: CPU over 400 passes after 100, syscalls and instructions of one pass"
printf '   %-7s %-8s %-8s %7s %6s %9s %6s %9s %9s\n' clients stations db-lines ms/pass faults \
    syscalls "(sim)" "Minstr" "(sim)"
for scale in ${KIDS_BENCH_SCALES:-100,232,10000 0,232,10000 50,232,10000 100,0,10000 \
             100,116,10000 100,232,0 100,232,1000 100,232,5000}; do
    scale=${scale//,/ }
    set -- $scale
    R=$WORK/r-$1-$2-$3
    make_router "$R" "$1" "$2" "$3"
    set -- $scale $(measure "$R" 100 500)
    ms=$4 faults=$5
    rm -rf "$R" && make_router "$R" "$1" "$2" "$3"
    set -- $scale $ms $faults $(syscalls "$R")
    if [ "${ROUTERSIM_ARCH:-}" = mipsel ]; then
        rm -rf "$R" && make_router "$R" "$1" "$2" "$3"
        set -- "$@" $(mips_instructions "$R")
    elif [ -n "${KIDS_BENCH_INSTR-1}" ]; then
        rm -rf "$R" && make_router "$R" "$1" "$2" "$3"
        set -- "$@" $(instructions "$R")
    else
        set -- "$@" - -
    fi
    printf '   %-7s %-8s %-8s %7s %6s %9s %6s %9s %9s\n' "$@"
    rm -rf "$R"
done

echo
echo "== resident memory at full scale (kB): after 100 passes, after $PASSES"
R=$WORK/full
make_router "$R" 100 232 10000
set -- $(measure "$R" 100 "$PASSES")
echo "   $3 -> $4 (CPU over the run: $1 ms/pass, $2 faults/pass; iwpriv runs: $5)"
