#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the benchmarks need
# and this Debian machine does not have yet.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev
  fonts-liberation fontconfig
  libbenchmark-dev libqcustomplot-dev
  xvfb xdotool x11-utils imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
