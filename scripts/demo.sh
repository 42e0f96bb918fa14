#!/usr/bin/env bash
# Set-up, native build into build/, and the simulated router's demo.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build
cmake --build build -j"$(nproc)"
ROUTERSIM_BUILD=$PWD/build ROUTERSIM_ARCH='' sim/routersim demo
