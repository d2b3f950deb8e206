#!/usr/bin/env bash
# Installs what building and running need and is missing, builds the
# application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh start
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBT_BENCH=OFF
cmake --build build -j"$(nproc)" --target battery_tester
exec ./build/battery_tester
