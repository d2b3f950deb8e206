#!/usr/bin/env bash
# Installs, with apt-get, the packages of the named sets that this Debian
# machine does not have yet:
#   start  building and running the application (the default)
#   test   what the test suite runs besides: an X server, X tools, PDF tools,
#          and faketime, a clock that tests can step under a program
#   bench  the libraries the benchmarks link
# Usage: scripts/deps.sh [start] [test] [bench]
# Run as root it installs directly; run as a normal user it asks sudo for the
# installation alone. It builds nothing.
set -euo pipefail

# The charts draw with the Liberation Sans compiled into the executable; the
# widgets take whatever font fontconfig finds, so one is installed.
start_packages=(
  cmake g++ make
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev
  fontconfig fonts-dejavu-core
)
test_packages=(xvfb xdotool imagemagick poppler-utils faketime)
bench_packages=(libbenchmark-dev libqcustomplot-dev)

sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(start)
packages=()
for set in "${sets[@]}"; do
  case "$set" in
    start) packages+=("${start_packages[@]}") ;;
    test) packages+=("${test_packages[@]}") ;;
    bench) packages+=("${bench_packages[@]}") ;;
    *)
      echo "deps.sh: unknown package set '$set'; the sets are start, test and bench." >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=(env)
elif command -v sudo >/dev/null 2>&1; then
  echo "deps.sh: installing ${missing[*]} needs root; asking sudo (your password may be asked)." >&2
  as_root=(sudo env)
else
  echo "deps.sh: these packages are missing: ${missing[*]}" >&2
  echo "deps.sh: installing them needs root and sudo is not available; as root, run:" >&2
  echo "  apt-get update" >&2
  echo "  apt-get install ${missing[*]}" >&2
  echo "deps.sh: then run this script again." >&2
  exit 1
fi
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
