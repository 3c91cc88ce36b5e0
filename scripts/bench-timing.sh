#!/usr/bin/env bash
# Builds what the timing harness needs and runs it on a private X display
# (about 25 minutes with the default 3 rounds, some 7 minutes a round and 4
# for the players that play once, after the release build).
# Under load every processor is kept busy (stress-ng --cpu $(nproc)).
# Prints the tables.
# usage: scripts/bench-timing.sh [ROUNDS]
#   KESTROW_TIMING_BUILD: the build directory (build). The display is a
#   private one, chosen free.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh cmake make g++ libgtest-dev libbenchmark-dev qt6-base-dev libx11-dev libxtst-dev libxi-dev pkg-config libinput-dev libevdev-dev libudev-dev \
  xvfb xdotool x11-utils openbox python3 cnee xmacro stress-ng
build=${KESTROW_TIMING_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestrow xtest_loop x_observer
bash tests/with_display.sh bash bench/timing/run.sh "$build" "${1:-3}"
