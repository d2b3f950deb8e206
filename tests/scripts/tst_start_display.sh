#!/usr/bin/env bash
# Without a graphical session start.sh says that the application needs one
# and ends non-zero before it installs, builds or starts anything; with
# DISPLAY or WAYLAND_DISPLAY set it goes on to all three. The scripts run from
# a copy in the test's folder, with stand-ins for the package tools, CMake and
# the application: nothing is installed, built or started.
# Usage: tst_start_display.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
. "$(dirname "$0")/standins.sh"

mkdir -p "$work/src/scripts"
cp "$source_dir/scripts/start.sh" "$source_dir/scripts/deps.sh" "$work/src/scripts/"
# Root with every package missing, so that deps.sh would install at once.
# What would install, build or start writes a line to $CALLS; the stand-in
# CMake builds the stand-in application.
link_tools bash dirname grep env mkdir cp
stand_in id 'echo 0'
stand_in dpkg-query 'exit 1'
stand_in nproc 'echo 1'
stand_in apt-get 'echo "apt-get $*" >>"$CALLS"'
stand_in battery_tester 'echo "battery_tester started" >>"$CALLS"'
stand_in cmake 'echo "cmake $*" >>"$CALLS"; mkdir -p build && cp "$(command -v battery_tester)" build/'

# Each row: what start.sh must do, the row's name, and the display variables
# it runs with (none but these).
rows=(
  "refuse|neither variable|"
  "refuse|both empty|DISPLAY= WAYLAND_DISPLAY="
  "start|X11|DISPLAY=:99"
  "start|Wayland|WAYLAND_DISPLAY=wayland-0"
)
for row in "${rows[@]}"; do
  IFS='|' read -r expected name variables <<<"$row"
  read -ra assignments <<<"$variables"
  rm -rf "$work/src/build" "$work/calls" "$work/out" "$work/err"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "${assignments[@]}" PATH="$work/bin" CALLS="$work/calls" \
    "$BASH" "$work/src/scripts/start.sh" >"$work/out" 2>"$work/err" </dev/null || status=$?
  if [ "$expected" = refuse ]; then
    [ "$status" -ne 0 ] || fail "$name: start.sh exited 0"
    grep -q 'needs a graphical session' "$work/err" || fail "$name: no word of a graphical session on standard error"
    [ ! -e "$work/calls" ] || fail "$name: it went on: $(cat "$work/calls")"
    [ ! -e "$work/src/build" ] || fail "$name: it made a build folder"
  else
    [ "$status" -eq 0 ] || fail "$name: start.sh exited $status"
    ! grep -q 'graphical session' "$work/err" || fail "$name: it spoke of a graphical session"
    grep -q '^apt-get install' "$work/calls" || fail "$name: nothing was installed"
    grep -q '^cmake --build build' "$work/calls" || fail "$name: nothing was built"
    [ "$(tail -n 1 "$work/calls")" = "battery_tester started" ] || fail "$name: the application was not started last"
  fi
  echo "PASS: $name: start.sh did $expected"
done
