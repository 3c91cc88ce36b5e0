#!/usr/bin/env bash
# Every test that needs a desktop, on the current display: the unit and
# backend tests (CTest), the Windows program under Wine, then the Linux
# program end to end (replaying a macro the Windows program recorded).
# usage: run_desktop_tests.sh LINUX_BUILD WINDOWS_BUILD LOG_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
linux=$1 windows=$2
mkdir -p "$3"
logs=$(cd "$3" && pwd)
mkdir -p "$logs"
export KESTROW_SHARE=$logs SHOTS=$logs/screenshots
mkdir -p "$SHOTS"
rm -f "$logs/windows-recorded.mcr"
ctest --test-dir "$linux" --output-on-failure -j"$(nproc)" 2>&1 | tee "$logs/ctest.log"
bash "$here/win32/run_under_wine.sh" "$windows" 2>&1 | tr -d '\r' | tee "$logs/windows.log"
bash "$here/e2e/linux_e2e.sh" "$linux" "$logs/windows-recorded.mcr" 2>&1 | tee "$logs/linux-e2e.log"
