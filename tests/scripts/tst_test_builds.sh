#!/usr/bin/env bash
# test.sh runs all three builds whatever happens in one of them, names in its
# summary each one that failed to build or whose tests failed, and exits
# non-zero when any did; a failed install stops it before any build. The
# scripts run from a copy in the test's folder, with stand-ins for the
# package tools, CMake and CTest: nothing is installed, built or tested.
# Usage: tst_test_builds.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
. "$(dirname "$0")/standins.sh"

mkdir -p "$work/src/scripts"
cp "$source_dir/scripts/test.sh" "$source_dir/scripts/deps.sh" "$work/src/scripts/"
# Every package is there, unless MISSING is set: then a normal user without
# sudo, which deps.sh refuses. CMake and CTest write a line to $CALLS; CMake
# fails to configure the build folder named in $FAIL_CONFIGURE or to build the
# one in $FAIL_BUILD, and CTest fails on the one in $FAIL_TESTS.
link_tools bash dirname grep
stand_in id 'if [ -n "${MISSING:-}" ]; then echo 1000; else echo 0; fi'
stand_in dpkg-query '[ -z "${MISSING:-}" ] && echo "install ok installed"'
stand_in nproc 'echo 2'
stand_in cmake 'echo "cmake $*" >>"$CALLS"
case " $* " in *" -B ${FAIL_CONFIGURE:-none} "* | *" --build ${FAIL_BUILD:-none} "*) exit 1 ;; esac'
stand_in ctest 'echo "ctest $*" >>"$CALLS"; case " $* " in *" ${FAIL_TESTS:-none} "*) exit 8 ;; esac'

normal="normal build (build-test)"
asan="AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan)"
uchar="unsigned char build (build-uchar)"

# Each row: its name, the variables it runs with (none but these), then
# the summary line of each build in order, or "none" where test.sh must stop
# before any build.
rows=(
  "all pass||passed: $normal|passed: $asan|passed: $uchar"
  "the asan build's tests fail|FAIL_TESTS=build-asan|passed: $normal|FAILED (tests): $asan|passed: $uchar"
  "the normal build fails to build|FAIL_BUILD=build-test|FAILED (build): $normal|passed: $asan|passed: $uchar"
  "the unsigned char build fails to configure|FAIL_CONFIGURE=build-uchar|passed: $normal|passed: $asan|FAILED (build): $uchar"
  "the install fails|MISSING=1|none"
)
for row in "${rows[@]}"; do
  IFS='|' read -ra fields <<<"$row"
  name="${fields[0]}"
  read -ra assignments <<<"${fields[1]}"
  expected=("${fields[@]:2}")
  rm -f "$work/calls" "$work/out" "$work/err"
  status=0
  env "${assignments[@]}" PATH="$work/bin" CALLS="$work/calls" \
    "$BASH" "$work/src/scripts/test.sh" >"$work/out" 2>"$work/err" </dev/null || status=$?
  if [ "${expected[0]}" = none ]; then
    [ "$status" -ne 0 ] || fail "$name: test.sh exited 0"
    [ ! -e "$work/calls" ] || fail "$name: it went on: $(cat "$work/calls")"
    echo "PASS: $name: test.sh stopped before any build"
    continue
  fi
  failures=0
  for line in "${expected[@]}"; do
    [[ "$line" == passed:* ]] || failures=$((failures + 1))
  done
  if [ "$failures" -eq 0 ]; then
    [ "$status" -eq 0 ] || fail "$name: test.sh exited $status"
  else
    [ "$status" -ne 0 ] || fail "$name: test.sh exited 0"
  fi
  # Every build was configured, and tested unless it failed to build.
  for line in "${expected[@]}"; do
    dir="${line##*(}"
    dir="${dir%)}"
    grep -q "^cmake -S \. -B $dir " "$work/calls" || fail "$name: $dir was not configured"
    if [[ "$line" == "FAILED (build):"* ]]; then
      ! grep -q "^ctest --test-dir $dir " "$work/calls" || fail "$name: $dir was tested though it did not build"
    else
      grep -q "^ctest --test-dir $dir " "$work/calls" || fail "$name: $dir was not tested"
    fi
  done
  # The summary closes the output: a line for each build, in order.
  summary="$(sed -n '/^== summary ==$/,$p' "$work/out" | tail -n +2)"
  [ "$summary" = "$(printf '%s\n' "${expected[@]}")" ] || fail "$name: the summary is
$summary"
  echo "PASS: $name: test.sh ran all three builds and summed them up"
done
