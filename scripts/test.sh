#!/usr/bin/env bash
# Set-up, then every build and test run:
#   build/          native build, whole test suite
#   build-mipsel/   cross build for the router's MIPS processor, whole test
#                   suite under the user-mode emulator
#   build-router/   the router's own build (real devices): compiled and
#                   linked, each program within its flash budget
#                   (scripts/size.sh), linked once more against libraries
#                   of other names (scripts/libnames.sh), then its kids
#                   booted on the router VM, the power cut and the flash
#                   checked (ctest -L vm: tests/vm_powercut.sh, sim/vm)
#   build-router32/ the same as plain MIPS32 code (-DWAVE_MIPS16=OFF, for a
#                   core without MIPS16e): built, and its sizes reported
#                   against the same budgets; with children, kids does not
#                   fit in plain MIPS32, so this row does not fail the run
#   build-asan/     native build with AddressSanitizer and UBSan, whole test
#                   suite: a memory fault or undefined behaviour fails it
# Fails when any build or test suite fails.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

scripts/deps.sh || exit 1
jobs=$(nproc)
cross=(-DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake)
declare -A result

# Each step's heading carries the minutes and seconds since the start.
elapsed() { printf '%d:%02d' $((SECONDS / 60)) $((SECONDS % 60)); }

build() {  # FOLDER [CMAKE-OPTION...]
    local dir=$1
    shift
    echo "=== build $dir ($(elapsed))"
    cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j"$jobs"
}

check() {  # NAME FOLDER [CMAKE-OPTION...]
    local name=$1 dir=$2
    shift 2
    if ! build "$dir" "$@"; then
        result[$name]="build failed"
        return
    fi
    echo "=== test $dir ($(elapsed))"
    if ctest --test-dir "$dir" --output-on-failure -j2; then
        result[$name]=passed
    else
        result[$name]="tests failed"
    fi
}

check native build
check mipsel build-mipsel "${cross[@]}"
if ! build build-router -DWAVE_PLATFORM=router "${cross[@]}" ||
    ! build build-router32 -DWAVE_PLATFORM=router -DWAVE_MIPS16=OFF "${cross[@]}"; then
    result[router]="build failed"
elif ! scripts/size.sh build-router; then
    # Stripped, each program within its flash budget, no libstdc++.
    result[router]="over budget"
elif ! { scripts/size.sh build-router32 || echo "plain MIPS32: over budget (reported only)"; }; then
    result[router]="size not measured"
elif ! scripts/libnames.sh build-router; then
    # The programs linked against libraries of given names need those.
    result[router]="library names not taken"
elif echo "=== test build-router: the router VM ($(elapsed))" &&
    ! ctest --test-dir build-router -L vm --output-on-failure; then
    # One boot, power cut and check of the router VM (skipped without it).
    result[router]="VM test failed"
else
    result[router]="built"
fi
check asan build-asan -DWAVE_SANITIZE=ON

echo
echo "=== summary ($(elapsed))"
status=0
for name in native mipsel router asan; do
    echo "$name: ${result[$name]}"
    case ${result[$name]} in passed | built) ;; *) status=1 ;; esac
done
exit $status
