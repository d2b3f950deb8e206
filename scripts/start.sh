#!/usr/bin/env bash
# Installs what building and running need and is missing, builds the
# application and starts it. It needs a graphical session: without one it
# says so and stops before anything else.
set -euo pipefail
# Without a display Qt would abort at start, after the whole build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "start.sh: the application needs a graphical session (an X11 or Wayland desktop)," \
    "and neither DISPLAY nor WAYLAND_DISPLAY is set; run this script in one." >&2
  exit 1
fi
cd "$(dirname "$0")/.."
bash scripts/deps.sh start
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBT_BENCH=OFF
cmake --build build -j"$(nproc)" --target battery_tester
exec ./build/battery_tester
