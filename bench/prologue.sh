# The router set-up that the wavecfg benchmarks share; sourced (never run)
# by a bench script after `set -eu`, with BENCH (the name of its scratch
# folder) and RUNS_DEFAULT set. Its arguments are the script's own,
# [BUILD_DIR] [RUNS]. Sets:
#   REPO    the repository
#   BUILD   BUILD_DIR, else $ROUTERSIM_BUILD, else REPO/build (exported as
#           ROUTERSIM_BUILD); must hold bin/wavecfg
#   RUNS    RUNS, else RUNS_DEFAULT
#   SIM     sim/routersim
#   WORK    a scratch folder, removed when the script exits
#   R       a fresh router in it, with the sample router's packages
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
BUILD=$(cd "${1:-${ROUTERSIM_BUILD:-$REPO/build}}" && pwd -P)
RUNS=${2:-$RUNS_DEFAULT}
export ROUTERSIM_BUILD=$BUILD
SIM=$REPO/sim/routersim

[ -x "$BUILD/bin/wavecfg" ] || { echo "no $BUILD/bin/wavecfg: build first" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bench-$BENCH.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
R=$WORK/router
"$SIM" new "$R"
