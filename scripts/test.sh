#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite three
# times: a normal build (the benchmarks are built too, so that they keep
# compiling), one with AddressSanitizer and UndefinedBehaviorSanitizer, and one
# where char is unsigned, as on ARM Linux.
# Each build runs whatever happened to the one before, so that one failing
# test hides no other build's results; the summary at the end names every
# build that failed to build or whose tests failed, and the exit is non-zero
# when any did. A failed install stops the script at once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh start test bench
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

summary=()
any_failed=0

# run_suite NAME DIR CMAKE_ARGUMENTS...: configures, builds and tests one
# build, and notes in the summary how it went.
run_suite() {
  local name="$1 build" dir="$2"; shift 2
  local result=passed
  echo "== $name =="
  if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug "$@" && cmake --build "$dir" -j"$jobs"; }; then
    result="FAILED (build)"
  elif ! ctest --test-dir "$dir" --output-on-failure -j"$jobs"; then
    result="FAILED (tests)"
  fi
  [ "$result" = passed ] || any_failed=1
  summary+=("$result: $name ($dir)")
}

run_suite normal build-test -DBT_BENCH=ON
run_suite "AddressSanitizer + UndefinedBehaviorSanitizer" build-asan -DBT_SANITIZE=ON -DBT_BENCH=OFF
run_suite "unsigned char" build-uchar -DCMAKE_CXX_FLAGS=-funsigned-char -DBT_BENCH=OFF

echo "== summary =="
printf '%s\n' "${summary[@]}"
exit "$any_failed"
