#!/usr/bin/env bash
# Set-up, a native build of what the demo runs into build-demo/ (the
# programs, libutils, the UCI tool and the stand-ins; no tests), and the
# simulated router's demo. scripts/test.sh builds and tests everything.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh demo
cmake -S . -B build-demo -DWAVE_TESTS=OFF
cmake --build build-demo -j"$(nproc)"
ROUTERSIM_BUILD=$PWD/build-demo ROUTERSIM_ARCH='' sim/routersim demo
