#!/usr/bin/env bash
# Builds what the timing harness needs and runs it on a private X display
# (about six minutes). Prints a table.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh cmake make g++ libgtest-dev libbenchmark-dev qt6-base-dev libx11-dev libxtst-dev libxi-dev \
  xvfb xdotool x11-utils openbox python3 cnee xmacro
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target kestrow_play xtest_loop x_observer
KESTROW_TEST_DISPLAY=:88 bash tests/with_display.sh bash bench/timing/run.sh build
