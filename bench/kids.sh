#!/usr/bin/env bash
# The kids daemon's update pass in the simulated router, at the real pace of
# its clock: what a pass costs at full scale with every client allowed, with
# some blocked, and with no station associated.
#
#   bench/kids.sh [BUILD_DIR] [PASSES]
#
# BUILD_DIR defaults to $ROUTERSIM_BUILD, else REPO/build; PASSES (the
# passes each figure is the median of) to 11.
#
# Full scale: 100 clients, a device database of 10,000 lines and 253 DPI
# users (the stations first). Stations are split evenly over ra0 and rai0:
# 116 stations are 58 on each radio, 232 are 116 on each, which fills both
# radios' station tables (the driver answers at most 116 entries a radio,
# from all its interfaces). The first 100 stations are the clients; the
# rest are strangers, for whom the table has no slot left. Rows:
#   steady   every client associated, none blocked (limits of 23 hours,
#            every hour allowed)
#   blocked  the same, 10 of the 100 clients (0, 11, 20, 31, ... 91: on
#            both radios) blocked by their schedule (no hour allowed); their
#            MACs are on the access lists of all six interfaces before the
#            measured passes begin
#   idle     100 clients, no station associated
#
# The daemon runs under libfaketime only to start its wall clock at a fixed
# date (2026-06-10 00:00:01, a Wednesday just past midnight: no hour, day or
# limit falls within a run), which then runs at the real pace: each pass
# ends in a real one-second sleep, and once-a-minute or once-an-hour work
# stays out of the passes measured. A pass is the work between two sleeps.
# Each figure is the median over PASSES passes that begin after the start,
# the blocks, and KIDS_BENCH_WARM (2) more passes. Per row, three runs of
# the daemon go at once, each in a router of its own (plain, strace,
# callgrind):
#   ms/pass     CPU (user + system) of the daemon a pass (/proc/PID/
#               schedstat, read while the daemon sleeps; ±30% on a shared
#               machine)
#   faults      minor page faults a pass (/proc/PID/stat)
#   syscalls    system calls of a pass (strace), the sleep left out, and
#   (sim)       of them the simulated devices': the stand-in driver and DPI
#               engine answer a request in-process, by reading their files
#               under /sim/, and log it in the request log that the bench
#               counts passes by; a request's calls are the log's and those
#               on /sim/ paths and on the descriptors opened there, up to
#               the daemon's next call of its own (the device's handle,
#               /dev/idpfw, which the stand-in opens as /sim/dpi/users, is
#               the daemon's)
#   router      the system calls the router makes: the daemon's own (all but
#               the devices') and one ioctl per device request
#   Minstr      instructions of the daemon's own code a pass, in millions
#               (valgrind callgrind, dumped before each sleep): all of the
#               process but, apart,
#   (sim)       the simulated devices' (sim_wifi_request, sim_dpi_request,
#               summed over the calls into them), and libfaketime's own
#               wrappers (left out: the bench's, not the daemon's)
#   clock       clock reads of a pass: calls of the daemon's code to
#               clock_gettime, time and gettimeofday (callgrind; the C
#               library serves them without a syscall on the PC)
# strace and valgrind columns show "-" when the tool is not installed.
#
# ROUTERSIM_ARCH=mipsel (with ROUTERSIM_BUILD, or BUILD_DIR, the cross
# build) runs the MIPS daemon under qemu-mipsel instead, in two runs a row:
# syscalls come from qemu-user's log of the guest's system calls (-strace),
# where every clock read is one (qemu has no vDSO for MIPS, nor have older
# MIPS kernels), and clock counts those; Minstr counts MIPS instructions,
# the simulated devices' included, through a plugin of the emulator
# (bench/mips_insn.c); ms/pass and faults are the emulator's.
#
# KIDS_BENCH_ROWS="STATIONS,BLOCKED[,CLIENTS[,LINES]] ..." picks the rows
# (default: "116,0 116,10 232,0 232,10 0,0"); KIDS_BENCH_INSTR= leaves out
# valgrind; KIDS_BENCH_KEEP=1 keeps the scratch folder (the routers, the
# tools' logs, each pass's figures). A quick check that the bench runs:
# KIDS_BENCH_ROWS=116,10 bench/kids.sh build 1.
#
# KIDS_BENCH_MEMORY=N adds the daemon's resident memory at full scale (232
# stations) after 100 passes and after N, with its clock 1000 times fast
# (a second's sleep takes a millisecond; once-a-minute work then runs in
# most passes, so its CPU figure is no pass's cost) and the iwpriv runs it
# started (0: a steady run starts no process).
#
# KIDS_BENCH_FIREWALL=MINUTES (as root: the router's network) adds the
# processes the daemon starts with its firewall layer, over MINUTES minutes
# of its clock (60 times fast: a minute each second) in a steady run: the
# table's definition installed, four clients plugged in (two on a cable,
# two on Wi-Fi, one of them streaming to the WAN host), none blocked, once
# under global_CountTime connected and once under active. Counted with
# strace (every execve of the daemon's children), the first pass's build of
# the table apart.
set -eu

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
BUILD=$(cd "${1:-${ROUTERSIM_BUILD:-$REPO/build}}" && pwd -P)
PASSES=${2:-11}
WARM=${KIDS_BENCH_WARM:-2}
export ROUTERSIM_BUILD=$BUILD
SIM=$REPO/sim/routersim
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
START="@2026-06-10 00:00:01"
MIPS=
[ "${ROUTERSIM_ARCH:-}" = mipsel ] && MIPS=1

[ -x "$BUILD/bin/kids" ] || { echo "no $BUILD/bin/kids: build first" >&2; exit 2; }
[ -r "$FAKETIME_LIB" ] || { echo "libfaketime is needed ($FAKETIME_LIB)" >&2; exit 2; }
[ "$PASSES" -ge 1 ] 2>/dev/null || { echo "PASSES: a number from 1" >&2; exit 2; }
have() { command -v "$1" >/dev/null 2>&1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bench-kids.XXXXXX")
if [ -n "${KIDS_BENCH_KEEP:-}" ]; then
    echo "scratch folder: $WORK" >&2
else
    trap 'rm -rf "$WORK"' EXIT
fi

mac() { printf '02:00:00:00:%02x:%02x\n' $(($1 / 256)) $(($1 % 256)); }

# A router with CLIENTS clients, STATIONS stations (alternately on ra0 and
# rai0), BLOCKED of the clients without an allowed hour, 253 DPI users and
# a database of LINES lines.
make_router() {  # DIR CLIENTS STATIONS LINES BLOCKED
    local R=$1 clients=$2 stations=$3 lines=$4 blocked=$5 i d row off sched
    "$SIM" new "$R"
    mkdir -p "$R/sim/dpi"
    : >"$R/tmp/done"
    row=$(printf '1,%.0s' $(seq 23))1
    off=$(printf '0,%.0s' $(seq 23))0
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
    # The blocked clients, spread over the table and both radios: for 10
    # of 100, clients 0, 11, 20, 31, ... 91.
    local -A off_clients=()
    for ((i = 0; i < blocked; i++)); do
        d=$((i * clients / blocked))
        ((clients / blocked >= 2)) && d=$((d + i % 2))
        off_clients[$d]=1
    done
    : >"$R/tmp/bench-blocked"
    for ((i = 0; i < clients; i++)); do
        sched=$row
        if [ -n "${off_clients[$i]:-}" ]; then
            sched=$off
            mac "$i" >>"$R/tmp/bench-blocked"
        fi
        {
            printf '%s\n' "MAC=$(mac "$i")" "ID=-1" "MachineName=Client $i" "TimerOn=1" \
                "ScheduleOn=1" "SetTime=23:00"
            for d in 0 1 2 3 4 5 6; do echo "Schedule$d=$sched"; done
            echo "Valid=1"
        } >"$R/tmp/kidstimer/$(mac "$i").conf"
    done
}

# Runs inside a router: starts the daemon under TOOL (plain, callgrind,
# strace, mips), waits until it has made a pass and the MACs of
# /tmp/bench-blocked are on every access list, lets WARM more passes go,
# then PASSES passes, and stops it. /tmp/window gets the numbers of the
# first and last pass measured (pass k ends in the k-th sleep); the plain
# run samples its CPU time and faults in /tmp/samples while the daemon
# sleeps ("PASSES_DONE NS FAULTS").
cat >"$WORK/runner.sh" <<'EOF'
set -u
passes() { cat /tmp/requests 2>/dev/null | grep -c '^0x8BFF ra0$'; }
blocks_in() {
    n=$(grep -c . /tmp/bench-blocked)
    [ "$n" -eq 0 ] && return 0
    for i in ra0 ra1 ra2 rai0 rai1 rai2; do
        [ "$(grep -cixFf "/sim/wifi/$i/acl" /tmp/bench-blocked 2>/dev/null)" = "$n" ] || return 1
    done
}
# One sample while the daemon sleeps (host syscalls 35 nanosleep, 230
# clock_nanosleep), checked to be still asleep after it.
sample() {
    read -r sc _ <"/proc/$pid/syscall" 2>/dev/null || return 0
    case $sc in 35 | 230) ;; *) return 0 ;; esac
    [ "$p" = "$sampled" ] && return 0
    read -r ns _ <"/proc/$pid/schedstat" || return 0
    faults=$(cut -d' ' -f10 "/proc/$pid/stat")
    read -r sc2 _ <"/proc/$pid/syscall" 2>/dev/null || return 0
    [ "$sc2" = "$sc" ] || return 0
    echo "$p $ns $faults" >>/tmp/samples
    sampled=$p
}
export SIM_REQUEST_LOG=/tmp/requests
fake() { exec env LD_PRELOAD="$FT" FAKETIME="$START" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@"; }
case $TOOL in
plain) fake kids -f & ;;
mips) fake $PLUGIN kids -f & ;;
callgrind)
    fake valgrind -q --tool=callgrind --dump-before='clock_nanosleep*' \
        --compress-strings=no --compress-pos=no --callgrind-out-file=/tmp/cg.%p kids -f & ;;
strace)
    strace -f -qq -o /tmp/strace \
        env LD_PRELOAD="$FT" FAKETIME="$START" FAKETIME_DONT_FAKE_MONOTONIC=1 kids -f & ;;
esac
job=$!
pid=$job
first='' last='' sampled='' p=0
deadline=$(($(date +%s) + 120 + 3 * (WARM + PASSES)))
while :; do
    kill -0 "$job" 2>/dev/null || { echo "kids ($TOOL) ended after $p passes" >&2; exit 1; }
    [ "$(date +%s)" -lt "$deadline" ] || { echo "kids ($TOOL): timed out at $p passes" >&2; exit 1; }
    p=$(passes)
    if [ -z "$first" ] && [ "$p" -ge 1 ] && blocks_in; then
        first=$((p + WARM + 1))
        last=$((first + PASSES - 1))
    fi
    [ -n "$first" ] && [ "$p" -gt "$last" ] && break
    if [ "$TOOL" = strace ] && [ "$pid" = "$job" ]; then
        for d in /proc/[0-9]*; do
            [ "$(cat "$d/comm" 2>/dev/null)" = kids ] && pid=${d#/proc/}
        done
    fi
    [ "$TOOL" = plain ] || [ "$TOOL" = mips ] && sample
    sleep 0.05
done
echo "$first $last" >/tmp/window
kill -TERM "$pid"
wait "$job" || :
EOF

# Runs the daemon in router R under TOOL (see runner.sh).
run_tool() {  # R TOOL [PLUGIN_ENV]
    cp "$WORK/runner.sh" "$1/tmp/bench-runner.sh"
    "$SIM" run "$1" env TOOL="$2" PLUGIN="${3:-}" FT="$FAKETIME_LIB" START="$START" \
        WARM="$WARM" PASSES="$PASSES" sh /tmp/bench-runner.sh
}

# The median of the numbers on standard input, with DIGITS decimals.
median() {  # DIGITS
    sort -g | awk -v d="$1" '{ v[NR] = $1 } END {
        if (!NR) { print "-"; exit }
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.*f\n", d, m }'
}

# Per-pass columns "PASS VALUE..." on standard input; prints the median of
# column COL over the measured window of R.
window_median() {  # R COL DIGITS
    awk -v c="$2" -v w="$(cat "$1/tmp/window")" \
        'BEGIN { split(w, a, " ") } $1 >= a[1] && $1 <= a[2] { print $c }' | median "$3"
}

# CPU ms and minor faults of each pass, from the samples of a plain run.
plain_passes() {  # R
    awk 'p != "" && $1 == p + 1 { printf "%d %.6f %d\n", $1, ($2 - ns) / 1e6, $3 - f }
         { p = $1; ns = $2; f = $3 }' "$1/tmp/samples"
}

# System calls of each pass from a log in strace's form ("PID NAME(ARGS)
# = RET", qemu-user's -strace as well): all, the simulated devices', the
# clock reads and the device requests. Only the daemon's own process (the
# first in the log); the sleep ends a pass and is not counted. A request
# begins with its line in the request log; until the daemon's next call
# of its own, the calls on paths under /sim/ and on the descriptors opened
# meanwhile are the device's. The device's handle (/dev/idpfw, which the
# stand-in opens as /sim/dpi/users) is opened and closed by the daemon.
syscall_passes() {  # LOG
    awk '
        $1 !~ /^[0-9]+$/ { next }
        daemon == "" { daemon = $1 }
        $1 != daemon { next }
        {
            line = $0; sub(/^[0-9]+ +/, "", line)
            if (line ~ /^(---|\+\+\+|<\.\.\.)/) next
            name = line; sub(/\(.*/, "", name)
            if (name ~ /nanosleep/) {
                printf "%d %d %d %d %d\n", ++pass, all, sim, clk, req
                all = sim = clk = req = 0
                next
            }
            all++
            if (name ~ /^(clock_gettime|gettimeofday|time)(64)?$/) clk++
            fd = line; sub(/^[a-z0-9_]+\(/, "", fd); sub(/[,)].*/, "", fd)
            ret = line; sub(/.*\) += /, "", ret); sub(/ .*/, "", ret)
            if (line ~ /"\/tmp\/requests"/) {
                sim++; req++; inreq = 1; logfd[ret] = 1
            } else if (fd in logfd) {
                sim++
                if (name == "close") delete logfd[fd]
            } else if (line ~ /"\/sim\/faults"/ || (inreq && (line ~ /"\/sim\// || fd in reqfd))) {
                sim++
                if (name ~ /^open/) reqfd[ret] = 1
                else if (name == "close") delete reqfd[fd]
            } else {
                inreq = 0
                if (name ~ /^(open|socket)/) delete reqfd[ret]
            }
        }' "$1"
}

# Instructions of each pass from callgrind's dumps (one before each sleep,
# in order), in millions: the daemon's own code, the simulated devices'
# (inclusive, over the calls into sim_wifi_request and sim_dpi_request from
# outside them), and its clock reads. libfaketime's own instructions are
# left out. A dump without a station request (a wrapper's sleep calling
# another one) belongs to the pass before it.
callgrind_passes() {  # R
    local base k f
    base=$(ls "$1"/tmp/cg.*.1) && base=${base%.1} || return 0
    for ((k = 1; ; k++)); do
        # The last dump, at the daemon's end, has no number.
        f=$base.$k
        [ -e "$f" ] || f=$base
        [ -e "$f" ] || break
        awk '
            /^ob=/ { ob = substr($0, 4); next }
            /^fn=/ { fn = substr($0, 4); next }
            /^cfn=/ { cfn = substr($0, 5); next }
            /^calls=/ { call = 1; n = substr($1, 7); next }
            /^[0-9]/ {
                if (call) {
                    call = 0
                    if (cfn ~ /^sim_(wifi|dpi)_request\(/ && fn !~ /^sim_/) sim += $2
                    if (cfn ~ /^sim_wifi_request\(/) station = 1
                    if (ob ~ /\/kids$/ && cfn ~ /^(__)?(clock_gettime|gettimeofday|time)(64)?(@.*)?$/)
                        clk += n
                } else if (ob ~ /libfaketime/)
                    fake += $2
                next
            }
            /^summary:/ { total = $2 }
            END { printf "%d %d %d %d %d\n", station, total, sim, fake, clk }' "$f"
        [ "$f" != "$base" ] || break
    done | awk '
        $1 && pass { print pass, own / 1e6, sim / 1e6, clk }
        $1 { pass++; own = sim = clk = 0 }
        { own += $2 - $3 - $4; sim += $3; clk += $5 }'
}

# MIPS instructions of each pass (the plugin notes the count at each sleep),
# in millions.
mips_passes() {  # R
    awk 'NR > 1 { printf "%d %.6f\n", NR, ($1 - prev) / 1e6 } { prev = $1 }' "$1/tmp/mips_insn"
}

# One row: prints its figures.
row() {  # STATIONS BLOCKED CLIENTS LINES
    local stations=$1 blocked=$2 clients=$3 lines=$4 kind=steady
    local D=$WORK/$clients-$stations-$lines-$blocked
    ((blocked > 0)) && kind=blocked
    ((stations == 0)) && kind=idle
    mkdir -p "$D"
    make_router "$D/template" "$clients" "$stations" "$lines" "$blocked"
    local tools=plain
    if [ -n "$MIPS" ]; then
        [ -e "$WORK/mips_insn.so" ] || ! have gcc ||
            gcc -shared -fPIC -O2 -o "$WORK/mips_insn.so" "$REPO/bench/mips_insn.c" || :
        [ -e "$WORK/mips_insn.so" ] && tools="plain mips"
    else
        have strace && tools="$tools strace"
        have valgrind && [ -n "${KIDS_BENCH_INSTR-1}" ] && tools="$tools callgrind"
    fi
    local t pids=
    for t in $tools; do
        cp -a "$D/template" "$D/$t"
        case $t in
        mips)
            cp "$WORK/mips_insn.so" "$D/$t/tmp/"
            run_tool "$D/$t" mips "QEMU_PLUGIN=/tmp/mips_insn.so,out=/tmp/mips_insn
                QEMU_STRACE=1 QEMU_LOG_FILENAME=/tmp/strace" ;;
        *) run_tool "$D/$t" "$t" ;;
        esac >"$D/$t.out" 2>&1 &
        pids="$pids $!"
    done
    local ok=1
    for t in $pids; do wait "$t" || ok=
    done
    [ -n "$ok" ] || cat "$D"/*.out >&2
    local ms=- faults=- sys=- syssim=- router=- instr=- instrsim=- clk=- S=$D/strace
    if [ -s "$D/plain/tmp/window" ]; then
        plain_passes "$D/plain" >"$D/plain.passes"
        ms=$(window_median "$D/plain" 2 2 <"$D/plain.passes")
        faults=$(window_median "$D/plain" 3 1 <"$D/plain.passes")
    fi
    [ -n "$MIPS" ] && S=$D/mips
    if [ -s "$S/tmp/window" ]; then
        syscall_passes "$S/tmp/strace" >"$D/syscall.passes"
        sys=$(window_median "$S" 2 0 <"$D/syscall.passes")
        syssim=$(window_median "$S" 3 0 <"$D/syscall.passes")
        router=$(awk '{ print $1, $2 - $3 + $5 }' "$D/syscall.passes" | window_median "$S" 2 0)
        [ -n "$MIPS" ] && clk=$(window_median "$S" 4 0 <"$D/syscall.passes")
    fi
    if [ -n "$MIPS" ] && [ -s "$D/mips/tmp/window" ]; then
        mips_passes "$D/mips" >"$D/mips.passes"
        instr=$(window_median "$D/mips" 2 2 <"$D/mips.passes")
    elif [ -s "$D/callgrind/tmp/window" ]; then
        callgrind_passes "$D/callgrind" >"$D/callgrind.passes"
        instr=$(window_median "$D/callgrind" 2 2 <"$D/callgrind.passes")
        instrsim=$(window_median "$D/callgrind" 3 2 <"$D/callgrind.passes")
        clk=$(window_median "$D/callgrind" 4 0 <"$D/callgrind.passes")
    fi
    printf "$FORMAT" "$clients" "$stations" "$lines" "$kind" "$ms" "$faults" "$sys" "($syssim)" \
        "$router" "$instr" "($instrsim)" "$clk"
    [ -n "${KIDS_BENCH_KEEP:-}" ] || rm -rf "$D"
}

echo "== kids update pass at the real pace, $BUILD${MIPS:+ (mipsel)}"
echo "   median of $PASSES passes after the blocks and $WARM more passes"
FORMAT='   %-7s %-8s %-8s %-8s %7s %6s %8s %5s %6s %7s %6s %5s\n'
printf "$FORMAT" clients stations db-lines pass ms/pass faults syscalls "(sim)" router Minstr \
    "(sim)" clock
for row in ${KIDS_BENCH_ROWS:-116,0 116,10 232,0 232,10 0,0}; do
    IFS=, read -r s b c l <<<"$row"
    row "$s" "${b:-0}" "${c:-100}" "${l:-10000}"
done

# The firewall run: processes started a minute, by global_CountTime.
firewall_row() {  # MODE MINUTES
    local R=$WORK/fw-$1 i port
    "$SIM" new "$R" >/dev/null
    : >"$R/tmp/done"
    cp "$REPO/firmware/kids.nft" "$R/etc/kids.nft"
    printf "\nconfig global 'global'\n\toption global_TimerEnabled '1'\n\toption global_CountTime '%s'\n" \
        "$1" >"$R/etc/config/kidsconf"
    "$SIM" net "$R" >/dev/null
    for i in 0 1 2 3; do
        port=lan
        ((i % 2)) && port=ra0
        "$SIM" plug "$R" "$(mac "$i")" "$port" >/dev/null
        printf '%s\n' "MAC=$(mac "$i")" ID=-1 MachineName= TimerOn=1 ScheduleOn=0 SetTime=23:00 \
            Valid=1 >"$R/tmp/kidstimer/$(mac "$i").conf"
    done
    "$SIM" client "$R" "$(mac 1)" sh -c "while [ ! -e '$R/stop' ]; do head -c 8000 /dev/zero; echo;
        sleep 0.2; done | nc -q 1 -w 5 203.0.113.10 7 >/dev/null" &
    local sender=$!
    "$SIM" run "$R" env FT="$FAKETIME_LIB" START="$START" MIN="$2" sh -c '
        strace -f -qq -e trace=execve -e signal=none -o /tmp/exec \
            env LD_PRELOAD=$FT FAKETIME="$START x60" kids -f &
        sleep $((MIN + 1))
        # env became kids: the first process of the log.
        kill -TERM "$(awk "{ print \$1; exit }" /tmp/exec)"
        wait' || :
    : >"$R/stop"
    wait "$sender" || :
    "$SIM" net-down "$R" || :
    # The daemon's children: every execve but those of env and kids; the
    # first build (ip neigh, nft -f) apart.
    awk -v m="$2" -v mode="$1" '
        /execve\(/ && / = 0$/ {
            split($0, a, "\\[\""); split(a[2], w, "\"")
            prog = w[1]; if (prog == "env" || prog == "kids") next
            split(a[2], b, "\", \""); sub(/".*/, "", b[2])
            n[prog " " b[2]]++; all++
        }
        END {
            line = ""
            for (k in n) line = line sprintf("%s%s %d", line == "" ? "" : ", ", k, n[k])
            printf "   %-9s %d processes in %d minutes: %.2f a minute, the build of the table aside (%s)\n",
                mode, all, m, (all - 2) / m, line
        }' "$R/tmp/exec"
    [ -n "${KIDS_BENCH_KEEP:-}" ] || rm -rf "$R"
}

if [ -n "${KIDS_BENCH_FIREWALL:-}" ]; then
    echo
    echo "== processes the daemon starts with its firewall layer, $KIDS_BENCH_FIREWALL minutes at 60x"
    firewall_row connected "$KIDS_BENCH_FIREWALL"
    firewall_row active "$KIDS_BENCH_FIREWALL"
fi

[ -n "${KIDS_BENCH_MEMORY:-}" ] || exit 0

# The memory run: the clock 1000 times fast from the same start.
echo
echo "== resident memory at full scale (kB), clock 1000x fast: after 100 passes, after $KIDS_BENCH_MEMORY"
R=$WORK/full
make_router "$R" 100 232 10000 0
: >"$R/sim/log"
"$SIM" run "$R" env LAST="$KIDS_BENCH_MEMORY" FT="$FAKETIME_LIB" START="$START" sh -c '
    env LD_PRELOAD=$FT FAKETIME="$START x1000" SIM_REQUEST_LOG=/tmp/requests kids -f &
    pid=$!
    passes() { cat /tmp/requests 2>/dev/null | grep -c "^0x8BFF ra0$"; }
    snap() { set -- $(cut -d" " -f10,14,15 /proc/$pid/stat); echo $(($2 + $3)) $1 $(passes) \
             $(awk "/^VmRSS/ { print \$2 }" /proc/$pid/status); }
    until [ "$(passes)" -ge 100 ]; do sleep 0.05; done
    set -- $(snap); t1=$1 f1=$2 p1=$3 rss1=$4
    until [ "$(passes)" -ge "$LAST" ]; do sleep 0.1; done
    set -- $(snap); t2=$1 f2=$2 p2=$3 rss2=$4
    kill -TERM $pid
    hz=$(getconf CLK_TCK)
    awk -v t="$((t2 - t1))" -v f="$((f2 - f1))" -v p="$((p2 - p1))" -v hz="$hz" \
        -v r1="$rss1" -v r2="$rss2" -v iw="$(grep -c "^iwpriv" /sim/log || :)" \
        "BEGIN { printf \"   %d -> %d (over the run: %.2f ms/pass, %.1f faults/pass; iwpriv runs: %d)\n\",
                 r1, r2, t * 1000 / hz / (p > 0 ? p : 1), f / (p > 0 ? p : 1), iw }"'
