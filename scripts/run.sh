#!/usr/bin/env bash
# Sets up the machine, builds the suite and runs its main job: the
# calibration viewer on a sample calibration library. Without a display it
# runs on a virtual one, saves a screenshot of the window and says where.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

bin=build/bin
library=$(pwd)/calibration-viewer/samples/Instrument1.lib
shots=$(pwd)/build/screenshots

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/Quorbit" itVantor "$library"
fi

echo "No display: running on a virtual display and saving a screenshot."
SUITE_SCREENSHOT="$shots/Quorbit.png" SUITE_SCREENSHOT_QUIT=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/Quorbit" itVantor "$library"
