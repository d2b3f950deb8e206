#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite three
# times: a normal build (the benchmarks are built too, so that they keep
# compiling), one with AddressSanitizer and UndefinedBehaviorSanitizer, and one
# where char is unsigned, as on ARM Linux.
# Exits non-zero when anything fails to build or any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh start test bench
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== normal build =="
run_suite build-test -DBT_BENCH=ON
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
run_suite build-asan -DBT_SANITIZE=ON -DBT_BENCH=OFF
echo "== unsigned char build =="
run_suite build-uchar -DCMAKE_CXX_FLAGS=-funsigned-char -DBT_BENCH=OFF
