#!/usr/bin/env bash
# powercut: power cuts of the router VM (sim/vm) while kids counts.
#
#   bench/powercut.sh [BUILD] [N]    N cuts (default 100) of the router build
#                                    BUILD (default REPO/build-router)
#
# One flash through all cuts, as on a router. Each round boots the router,
# checks the flash (mounted; /etc/kidstimer/usage and child_usage there,
# whole and parsing; no count below the one the daemon reported before the
# last cut: time given back; how far above: time taken), then sets the clock
# as NTP would, puts a client and a child's device online and starts kids,
# and cuts the power at a random moment: odd rounds within a second after a
# save began (the first file created in /etc/kidstimer, as
# sim/guest/savewatch hears of it, plus a delay spread evenly over the orders of magnitude from 1 µs
# to 1 s), even rounds up to 5 seconds after the daemon's first save. Just
# before the cut, in the same console command, it reads the counts the
# daemon reports (/tmp/kidstimer/status and children). The guest's clock is
# real time: the saves a round sees are the daemon's start (both files, the
# counts 12 minutes ahead) and, for the fsync-less saver, one every 10 s.
#
# One line a cut, then:
#   cuts N mounted N whole N empty 0 torn 0 given-back-max 0 s taken-max T s
#
# POWERCUT_SAVER=nosync  the usage file saved by sim/guest/nosync_save (no
#                        sync) instead of kids: the harness must see the fault
# POWERCUT_KEEP=1        keep the work folder (flash image, consoles)
#
# Exit status: 0 when every cut came back mounted and whole with nothing
# given back, 1 when not, 2 when the router cannot start (no emulator, no
# kernel, no build).
set -u

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
VM=$REPO/sim/vm
BUILD=$REPO/build-router
if [ $# -ge 1 ] && [ -d "$1" ]; then
    BUILD=$1
    shift
fi
N=${1:-100}
SAVER=${POWERCUT_SAVER:-kids}
case $N in '' | *[!0-9]*) echo "usage: bench/powercut.sh [BUILD] [N]" >&2; exit 2 ;; esac
case $SAVER in kids | nosync) ;; *) echo "powercut: POWERCUT_SAVER is kids or nosync" >&2; exit 2 ;; esac

TOM=a4:83:e7:00:00:01      # a client of its own (limit 23:00)
LENA=a4:83:e7:00:00:02     # lena's device (the child's allowance 23:00)
LIMIT=82800
DAY0=1781078400            # 2026-06-10 08:00:00 UTC; a new day every 20 rounds

work=$(mktemp -d /tmp/powercut.XXXXXX) || exit 2
run=$work/run
cleanup() {
    [ -f "$run/pid" ] && kill -9 "$(cat "$run/pid")" 2> /dev/null
    [ "${POWERCUT_KEEP:-}" = 1 ] && echo "kept: $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

export VM_INITRAMFS=$work/initramfs.gz
"$VM" build "$BUILD" "$work/vm" > /dev/null || exit 2
mv "$work/vm/initramfs.gz" "$VM_INITRAMFS" && rm -rf "$work/vm"
"$VM" flash "$work/flash.img" || exit 2

KIDSCONF="
config global 'global'
    option global_TimerEnabled '1'
    option global_ScheduleEnabled '0'

config client '0'
    option MAC '$TOM'
    option Name 'Tom'
    option TimerEnabled '1'
    option ScheduleEnabled '0'
    option TimerLimit '23:00'
    option Enabled '1'

config child 'lena'
    option Name 'Lena'
    option Enabled '1'
    option TimerEnabled '1'
    option TimerLimit '23:00'
    option ScheduleEnabled '0'
    list MAC '$LENA'
"

# "h:mm:ss" as seconds.
secs() { awk -F: 'NF == 3 { print $1 * 3600 + $2 * 60 + $3 }' <<< "$1"; }

# The state of one saved file from the check's output: missing, empty, torn
# or whole, and the count of KEY in it ("-" when none). A whole usage file
# is a date line, then "MAC SECONDS BLOCKED" lines; a whole child_usage
# file a date line, then "NAME SECONDS" lines; each line ends in a newline.
judge() {  # OUTPUT FILE KEY
    awk -v f="$2" -v key="$3" '
        $0 == "== " f " missing" { state = "missing"; next }
        $1 == "==" { on = ($2 == f); if (on) { size = $3; n = 0; bad = 0; count = "-" }; next }
        $0 == "@@end" { on = 0; next }
        !on { next }
        {
            n++
            if (n == 1) { if ($0 !~ /^Date=[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/) bad = 1; next }
            if (f ~ /child_usage$/) { if (NF != 2 || $1 !~ /^[A-Za-z0-9_]+$/ || $2 !~ /^[0-9]+$/) bad = 1 }
            else if (NF != 3 || $1 !~ /^[0-9a-f][0-9a-f]:[0-9a-f][0-9a-f]:[0-9a-f][0-9a-f]:[0-9a-f][0-9a-f]:[0-9a-f][0-9a-f]:[0-9a-f][0-9a-f]$/ || $2 !~ /^[0-9]+$/ || $3 !~ /^[01]$/) bad = 1
            if ($1 == key) count = $2
        }
        END {
            if (state == "") state = size == 0 ? "empty" : (bad || n == 0 || !nl) ? "torn" : "whole"
            print state, count
        }' nl="$(grep -q "^@@lastnl $2 yes" <<< "$1" && echo 1 || echo 0)" <<< "$1"
}

mounted=0 whole=0 empty=0 torn=0 given_max=0 taken_max=0 cuts=0
rep_tom='' rep_lena=''
status=0
for ((i = 1; i <= N + 1; i++)); do
    if ! "$VM" boot "$work/flash.img" "$run" 2> "$work/boot.err"; then
        echo "cut $((i - 1)): the router came back without its flash: $(cat "$work/boot.err")"
        grep -q '^vm: up ' "$run/console" || { cat "$work/boot.err" >&2; exit 2; }
        status=1
        break
    fi
    if [ $i -gt 1 ]; then
        mounted=$((mounted + 1))
        files=(/etc/kidstimer/usage)
        [ "$SAVER" = kids ] && files+=(/etc/kidstimer/child_usage)
        out=$("$VM" run "$run" "for f in ${files[*]}; do
                if [ -e \$f ]; then echo \"== \$f \$(wc -c < \$f)\"; cat \$f; echo @@end
                    [ \"\$(tail -c 1 \$f | od -An -c | tr -d ' ')\" = '\\n' ] && echo \"@@lastnl \$f yes\"
                else echo \"== \$f missing\"; fi; done")
        read -r u_state u_tom <<< "$(judge "$out" /etc/kidstimer/usage "$TOM")"
        line="cut $((i - 1)): $cut_kind; usage $u_state"
        all_whole=$([ "$u_state" = whole ] && echo 1 || echo 0)
        worst=$u_state
        stored=("$u_tom")
        reported=("$rep_tom")
        if [ "$SAVER" = kids ]; then
            read -r c_state c_lena <<< "$(judge "$out" /etc/kidstimer/child_usage lena)"
            line+=", child_usage $c_state"
            [ "$c_state" = whole ] || all_whole=0
            [ "$c_state" = whole ] || worst=$c_state
            stored+=("$c_lena")
            reported+=("$rep_lena")
        fi
        [ $all_whole = 1 ] && whole=$((whole + 1))
        case $worst in empty) empty=$((empty + 1)) ;; torn | missing) torn=$((torn + 1)) ;; esac
        for k in "${!stored[@]}"; do
            s=${stored[$k]} r=${reported[$k]}
            [ -n "$r" ] || continue
            [ "$s" = - ] && s=0
            line+="; reported $r s, stored $s s"
            if [ "$s" -lt "$r" ]; then
                line+=" (GIVEN BACK $((r - s)) s)"
                [ $((r - s)) -gt $given_max ] && given_max=$((r - s))
            elif [ $((s - r)) -gt $taken_max ]; then
                taken_max=$((s - r))
            fi
        done
        echo "$line"
    fi
    [ $i -le "$N" ] || break

    day=$(((i - 1) / 20))
    setup="date -s @$((DAY0 + day * 86400)) > /dev/null; mkdir -p /etc/kidstimer
        savewatch /etc/kidstimer > /tmp/saves &
        while [ ! -s /tmp/saves ]; do usleep 1000; done
        printf '$TOM -40 10\n$LENA -50 10\n' > /sim/wifi/ra0/stations"
    if [ $i = 1 ]; then
        printf '%s' "$KIDSCONF" > "$work/kidsconf"
        setup+="; printf '%s' '$(sed "s/'/'\\\\''/g" "$work/kidsconf")' > /etc/config/kidsconf; sync"
    fi
    if [ "$SAVER" = kids ]; then
        setup+="; LD_PRELOAD=/usr/lib/wifi_preload.so kids"
        report='cat /tmp/kidstimer/status /tmp/kidstimer/children'
    else
        setup+="; nosync_save $TOM > /dev/null 2>&1 &"
        report='cat /tmp/kidstimer/nosync'
    fi
    "$VM" run "$run" "$setup" > /dev/null || { echo "round $i: the set-up failed" >&2; status=1; }
    # The cut: after the first save, then a random moment.
    wait_first="while [ ! -s /etc/kidstimer/usage ]; do usleep 10000; done"
    watch=/tmp/saves
    if [ "$SAVER" = nosync ]; then
        # UBIFS writes the first files after a mount back at once (its
        # space budget is not known yet): the cut comes after the second
        # save, on a save of its own.
        wait_first="until [ \"\$(cut -d' ' -f2 /tmp/kidstimer/nosync 2> /dev/null)\" -ge 2 ] 2> /dev/null; do usleep 10000; done
            savewatch /etc/kidstimer > /tmp/saves2 &"
        watch=/tmp/saves2
    fi
    if [ $((i % 2)) = 1 ]; then
        delay=$(awk -v r=$RANDOM 'BEGIN { printf "%d", 10 ^ (6 * r / 32767) }')
        cut_kind="$delay us after a save began"
        when="until grep -q saving $watch; do usleep 1000; done; usleep $delay"
    else
        delay=$((RANDOM * 5000 / 32767))
        cut_kind="$delay ms after the first save"
        [ "$SAVER" = kids ] || cut_kind="$delay ms after the second save"
        when="usleep ${delay}000"
    fi
    out=$("$VM" cut "$run" "$wait_first
        $when; $report") || {
        echo "round $i: no counts before the cut" >&2
        status=1
    }
    cuts=$((cuts + 1))
    if [ "$SAVER" = kids ]; then
        rem=$(grep -F "\"mac\":\"$TOM\"" <<< "$out" | sed -n 's/.*"remaining":"\([0-9:]*\)".*/\1/p')
        rep_tom=$([ -n "$rem" ] && echo $((LIMIT - $(secs "$rem"))))
        used=$(grep -F '"child":"lena"' <<< "$out" | sed -n 's/.*"used":"\([0-9:]*\)".*/\1/p')
        rep_lena=$([ -n "$used" ] && secs "$used")
    else
        rep_tom=$(awk '$1 ~ /^[0-9]+$/ && NF == 2 { c = $1 } END { print c }' <<< "$out")
    fi
done

echo "cuts $cuts mounted $mounted whole $whole empty $empty torn $torn given-back-max $given_max s taken-max $taken_max s"
[ $status = 0 ] && [ $mounted = $cuts ] && [ $whole = $cuts ] && [ $given_max = 0 ] || exit 1
