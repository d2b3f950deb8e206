#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBT_BENCH=OFF
cmake --build build -j"$(nproc)" --target battery_tester
exec ./build/battery_tester
