#!/usr/bin/env bash
# Builds the Linux program and starts it on the current X display.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  echo "kestrow: no X display (DISPLAY is not set); start it from an X11 desktop session" >&2
  exit 1
fi
bash scripts/deps.sh cmake make g++ qt6-base-dev libx11-dev libxtst-dev libxi-dev pkg-config libinput-dev libevdev-dev libudev-dev shared-mime-info
cmake -S . -B build-run -DKESTROW_BUILD_TESTS=OFF -DKESTROW_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target kestrow
exec build-run/kestrow "$@"
