#!/usr/bin/env bash
# Sets up the machine, builds the suite and runs its main job: the simulated
# instrument server on loopback with the remote client Farlink ready to
# connect, and the two viewers on samples (Tabrix on a result file, Quorbit on
# a calibration library). Without a display each program runs on a virtual
# one, a screenshot of its window is saved, and the paths are printed.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

root=$(pwd)
bin=$root/build/bin
shots=$root/build/screenshots
library=$root/calibration-viewer/samples/Instrument1.lib
result=$bin/Results/DDE/T260101_260131.dde

"$bin/instrument-server" --listen 127.0.0.1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$bin/Tabrix" "$result" &
  "$bin/Quorbit" itVantor "$library" &
  # The user picks "Instrument Simulator" in the server list and presses Connect.
  # Farlink keeps its dock layout files in its working folder.
  (cd "$bin" && ./Farlink)
  exit 0
fi

echo "No display: running on a virtual display and saving screenshots."
on_virtual_display() {
  local name=$1 delay=$2
  shift 2
  SUITE_SCREENSHOT="$shots/$name.png" SUITE_SCREENSHOT_DELAY_MS=$delay SUITE_SCREENSHOT_QUIT=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}
# Without a person at the screen, Farlink connects to the first listed server
# by itself so that the screenshot shows it online.
(cd "$bin" && FARLINK_DEMO_CONNECT=1 on_virtual_display Farlink 8000 ./Farlink)
on_virtual_display Tabrix 1500 "$bin/Tabrix" "$result"
on_virtual_display Quorbit 1500 "$bin/Quorbit" itVantor "$library"
