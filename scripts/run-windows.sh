#!/usr/bin/env bash
# Cross-builds the Windows program and starts it under Wine on the current
# X display.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  echo "kestrow: no X display (DISPLAY is not set)" >&2
  exit 1
fi
bash scripts/deps.sh cmake make g++-mingw-w64-x86-64 wine wine64
cmake -S . -B build-win-run -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DKESTROW_BUILD_TESTS=OFF -DKESTROW_BUILD_BENCH=OFF -DKESTROW_BUILD_WIN32_TESTS=OFF >/dev/null
cmake --build build-win-run -j"$(nproc)" --target kestrow
exec wine build-win-run/kestrow.exe "$@"
