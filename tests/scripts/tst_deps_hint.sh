#!/usr/bin/env bash
# A normal user without sudo is told the whole way to install what is
# missing, as root: the package-list update first, then the install, then to
# run the script again. Nothing is installed.
# Usage: tst_deps_hint.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
. "$(dirname "$0")/standins.sh"

# A PATH of the few tools the script uses, a user id that is not root, every
# package missing, and no sudo; apt-get only records that it was called.
link_tools grep
stand_in id 'echo 1000'
stand_in dpkg-query 'exit 1'
stand_in apt-get "echo called >>\"$work/apt-get.called\""

status=0
PATH="$work/bin" "$BASH" "$source_dir/scripts/deps.sh" start >"$work/out" 2>&1 || status=$?

[ "$status" -eq 1 ] || fail "deps.sh exited $status, expected 1"
[ ! -e "$work/apt-get.called" ] || fail "apt-get ran without root"
update_line="$(grep -n -x '  apt-get update' "$work/out" | cut -d: -f1 || true)"
install_line="$(grep -n -x '  apt-get install .*qtbase5-dev.*' "$work/out" | cut -d: -f1 || true)"
again_line="$(grep -n 'run this script again' "$work/out" | cut -d: -f1 || true)"
[ -n "$update_line" ] || fail "no 'apt-get update' line"
[ -n "$install_line" ] || fail "no 'apt-get install' line naming the packages"
[ -n "$again_line" ] || fail "no word to run the script again"
[ "$update_line" -lt "$install_line" ] || fail "the update does not come before the install"
[ "$install_line" -lt "$again_line" ] || fail "'run again' does not come after the install"
echo "PASS: deps.sh prints the update, the install and to run it again"
