#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target combicalc

exec build/release/app/combicalc weigh CuSO4.5H2O 'Ca(OH)2' GlyAla CH3COOHGlyAlaNH3 C6H12O6
