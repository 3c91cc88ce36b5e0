#!/usr/bin/env bash
# Every test that needs a desktop, on the current display: the unit and
# backend tests (CTest), the Windows program under Wine, then the Linux
# program end to end (replaying a macro the Windows program recorded, and
# its 1.5 s hold of a key). The holds both record are left in LOG_DIR
# (x11-held.mcr, win32-held.mcr, noted in held-keys.txt) for the kernel-input
# stage and the held keys stage.
# usage: run_desktop_tests.sh LINUX_BUILD WINDOWS_BUILD LOG_DIR
#   (a build given as "-" is left out, with the tests that need it)
# Results in LOG_DIR: ctest.xml (JUnit) and ctest.log, windows-backend.xml
# (GoogleTest XML), windows.log, windows-hotkeys.log, windows-tray-focus.log and windows-follow-windows.log,
# linux-e2e.log, burst-e2e.log, hotkeys-e2e.log, follow-windows-e2e.log, tray-e2e.log, window-e2e.log, doctor-e2e.log. Each stage's line
# ("STAGE: N passed, N skipped, N failed") is in its log.
set -u
here=$(cd "$(dirname "$0")" && pwd)
linux=$1 windows=$2
mkdir -p "$3"
logs=$(cd "$3" && pwd)
export KESTROW_SHARE=$logs SHOTS=$logs/screenshots
mkdir -p "$SHOTS"
rm -f "$logs/win32-recorded.mcr" "$logs/ctest.xml" "$logs/windows-backend.xml" "$logs"/*-held.mcr "$logs/held-keys.txt"
status=0
if [ "$linux" != - ]; then
  (
    ctest --test-dir "$linux" --output-on-failure --output-junit "$logs/ctest.xml" -j"$(nproc)"
    code=$?
    python3 "$here/tools/results.py" xml "linux unit" "$logs/ctest.xml"
    exit $code
  ) 2>&1 | tee "$logs/ctest.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fi
if [ "$windows" != - ]; then
  bash "$here/win32/run_under_wine.sh" "$windows" "$logs/windows-backend.xml" 2>&1 | tr -d '\r' | tee "$logs/windows.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  bash "$here/e2e/win32_hotkeys_e2e.sh" "$windows" 2>&1 | tr -d '\r' | tee "$logs/windows-hotkeys.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  bash "$here/e2e/win32_tray_focus_e2e.sh" "$windows" 2>&1 | tr -d '\r' | tee "$logs/windows-tray-focus.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  bash "$here/e2e/win32_follow_windows_e2e.sh" "$windows" 2>&1 | tr -d '\r' | tee "$logs/windows-follow-windows.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fi
if [ "$linux" != - ]; then
  bash "$here/e2e/linux_e2e.sh" "$linux" "$logs/win32-recorded.mcr" 2>&1 | tee "$logs/linux-e2e.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  bash "$here/e2e/burst_e2e.sh" "$linux" 2>&1 | tee "$logs/burst-e2e.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  bash "$here/e2e/hotkeys_e2e.sh" "$linux" 2>&1 | tee "$logs/hotkeys-e2e.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  bash "$here/e2e/follow_windows_e2e.sh" "$linux" 2>&1 | tee "$logs/follow-windows-e2e.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  bash "$here/e2e/tray_e2e.sh" "$linux/kestrow" 2>&1 | tee "$logs/tray-e2e.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  bash "$here/e2e/doctor_e2e.sh" "$linux" "$windows" 2>&1 | tr -d '\r' | tee "$logs/doctor-e2e.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fi
if [ "$linux$windows" != "--" ]; then
  bash "$here/e2e/window_e2e.sh" "$linux" "$windows" 2>&1 | tee "$logs/window-e2e.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fi
exit $status
