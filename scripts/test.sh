#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs all the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev
cmake -S . -B build -DKESTROW_WERROR=ON
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
