#!/usr/bin/env bash
# The test command's stage "kernel input vm": boots the virtual machine once
# and runs tests/vm/vm_tests.sh in it over the Linux build, then prints its
# lines and the stage's line "kernel input vm: N passed, N skipped, N failed".
#   vm_stage.sh LINUX_BUILD LOG_DIR
# What the machine runs is copied into its results share first, so that it
# runs wherever the checkout is (the machine has its own /tmp and /run); so
# are the held keys the desktop's stages recorded in LOG_DIR (x11-held.mcr,
# win32-held.mcr), which it plays.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
logs=$2
stage="kernel input vm"
results=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-vm.XXXXXX")
trap 'rm -rf "$results"' EXIT
chmod 755 "$results"  # the ordinary user's test runs the program from here
mkdir -p "$results/bin" "$results/tests/vm" "$results/tests/tools" "$logs"
cp "$build/kestrow" "$build/kestrow_evdev_tests" "$build/kestrow_vm_tool" "$results/bin/" || {
  echo "FAILED: $stage: the build has no kestrow, kestrow_evdev_tests or kestrow_vm_tool"
  echo "$stage: 0 passed, 0 skipped, 1 failed"
  exit 1
}
cp "$here/vm_tests.sh" "$here/vm_wayland.sh" "$here/vm_checks.py" "$results/tests/vm/"
# Held keys recorded on X11 and under Wine by the desktop's stages, when
# they ran before: played here too.
mkdir -p "$results/inputs"
for held in x11-held.mcr win32-held.mcr; do
  [ -f "$logs/$held" ] && cp "$logs/$held" "$results/inputs/"
done
cp "$here/../tools/mcr.py" "$results/tests/tools/"
# Kestrow's udev rule, as the package installs it (the machine's udev reads
# it from /run/udev/rules.d).
cp "$here/../../packaging/linux/70-kestrow-uinput.rules" "$results/"
printf 'sh /run/kestrow-vm/tests/vm/vm_tests.sh /run/kestrow-vm/bin\n' >"$results/start.sh"
started=$(date +%s)
# The limit is one a busy host does not reach: the machine runs about 5
# minutes alone, 7 beside a hog on every core, longer where the emulator's
# priority cannot be raised.
bash "$here/run_vm.sh" "$results" "$results/start.sh" 900
code=$?
echo "the virtual machine ran for $(($(date +%s) - started)) s (exit $code)"
cp "$results/console.log" "$logs/vm-console.log" 2>/dev/null
rm -rf "$logs/vm-files"
cp -r "$results/files" "$logs/vm-files" 2>/dev/null
cp "$results/contract.log" "$logs/vm-contract.log" 2>/dev/null
cp "$results/files/wayland-desktop.png" "$logs/vm-wayland-desktop.png" 2>/dev/null
if [ -f "$results/vm-tests.log" ]; then
  cat "$results/vm-tests.log"
  cp "$results/vm-tests.log" "$logs/vm-tests.log"
else
  echo "FAILED: $stage: the machine gave no results (see vm-console.log)"
  tail -20 "$results/console.log" 2>/dev/null
fi
grep -q "^vm tests: done" "$results/vm-tests.log" 2>/dev/null || echo "FAILED: $stage: the tests did not run to their end"
log=$results/vm-tests.log
[ -f "$log" ] || : >"$log"
{ cat "$log"; grep -q "^vm tests: done" "$log" || echo "FAILED: unfinished"; } >"$results/all.log"
passed=$(grep -c '^ok: ' "$results/all.log")
skipped=$(grep -c '^skipped: ' "$results/all.log")
failed=$(grep -c '^FAILED: ' "$results/all.log")
echo "$stage: $passed passed, $skipped skipped, $failed failed"
[ "$failed" = 0 ]
