#!/usr/bin/env bash
# Installs what the build needs, builds the Linux and the Windows program
# (and the release build the benchmarks and the soak use) and runs every
# test on private X displays: unit and backend tests, the Windows
# program under Wine, both programs end to end, the tests that depend on
# permissions as an ordinary user, the packages installed and removed; then
# the unit tests and the ways a recording ends with sanitizers, and a short
# run of each fuzz target.
#
# Every stage ends with one line, "STAGE: N passed, N skipped, N failed"; a
# build that fails is a failed stage, and the stages that needed it count as
# failed too. The last lines repeat every stage's line, then the closing line
# "all: N passed, N skipped, N failed" adds them up. The exit status is 0 when
# nothing failed. Logs and screenshots land in build/logs.
#
# Two checkouts on one machine may run this at the same time: each X server
# takes a free display, each Wine run has a prefix (and a wineserver) of its
# own, scratch files come from mktemp, and what is machine-wide (apt and dpkg,
# the installed package, the test user) is taken in turn under a lock.
#
# Every scratch file of the run is in one folder (TMPDIR for the stages),
# removed at the end whatever happened; a stage removes its own Wine prefix
# (some 700 MB) when it ends. The run needs about 3 GB of free disk: the
# builds take some 1.4 GB beside the checkout, the scratch folder up to
# about 0.8 GB at a time. The free disk is shown at the start and the end.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
top=$(pwd)
logs=$top/build/logs
rm -rf "$logs"
mkdir -p "$logs"
stages=$logs/stages.txt
: >"$stages"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-test.XXXXXX") || exit 1
chmod 1777 "$scratch"  # the ordinary user's stage has its files in here too
export TMPDIR=$scratch
trap 'rm -rf "$scratch"' EXIT
free_disk() {  # free_disk WHEN: the free disk where the builds and the scratch files are
  df -h --output=avail,target "$top" "$scratch" | tail -n +2 | sort -u |
    while read -r avail target; do echo "free disk $1: $avail on $target"; done
}
free_disk "at the start"
df -Pk "$top" "$scratch" | awk 'NR > 1 && $4 < 3 * 1024 * 1024 { print $6 }' | sort -u | while read -r target; do
  echo "warning: less than the 3 GB of free disk a run needs on $target: stages may fail for want of space"
done
# The lock around apt and dpkg, shared with tests/package/run_package_tests.sh.
export KESTROW_APT_LOCK=${KESTROW_APT_LOCK:-/run/lock/kestrow-apt.lock}

results() { python3 tests/tools/results.py "$@" | tee -a "$stages"; }

# step STAGE COMMAND...: a step that succeeds or fails (a build), its output
# in build/logs/STAGE.log; the log's end is shown when it fails.
step() {
  local stage=$1 log=$logs/${1// /-}.log code
  shift
  echo "== $stage"
  "$@" >"$log" 2>&1
  code=$?
  [ $code -eq 0 ] || tail -40 "$log"
  results step "$stage" "$code"
  return $code
}
not_run() {  # not_run WHY STAGE...: stages that could not run count as failed
  local why=$1 stage
  shift
  for stage in "$@"; do results missed "$stage" "$why"; done
}

# The kernel-input stage's virtual machine boots the installed kernel with an
# initramfs of its own: the kernel package's own initramfs is not made
# (INITRD=No).
step dependencies flock "$KESTROW_APT_LOCK" env INITRD=No bash scripts/deps.sh cmake make g++ libgtest-dev libgmock-dev \
  libbenchmark-dev python3 clang libclang-rt-14-dev qt6-base-dev libx11-dev libxtst-dev libxi-dev \
  pkg-config libinput-dev libevdev-dev libudev-dev libwayland-dev libxkbcommon-dev \
  qemu-system-x86 linux-image-amd64 busybox-static udev libinput-tools cpio \
  shared-mime-info g++-mingw-w64-x86-64 wine wine64 xvfb xdotool x11-utils x11-xserver-utils imagemagick openbox trayer util-linux weston sway seatd qt6-wayland stress-ng x11-apps mousepad \
  passwd dpkg-dev file nsis zip unzip icoutils desktop-file-utils hicolor-icon-theme xdg-utils lintian appstream man-db

echo "== tools"
python3 tests/tools/test_tools.py 2>&1 | tee "$logs/tools.log"
results log tools "$logs/tools.log"

linux_build() {
  cmake -S . -B build -DKESTROW_WERROR=ON -DKESTROW_BUILD_TESTS=ON -DKESTROW_BUILD_BENCH=ON \
    -DKESTROW_BUILD_LINUX_PROGRAM=ON -DKESTROW_SANITIZE=OFF -DKESTROW_FUZZ=OFF &&
    cmake --build build -j"$(nproc)"
}
windows_build() {
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKESTROW_WERROR=ON \
    -DKESTROW_BUILD_TESTS=OFF -DKESTROW_BUILD_BENCH=OFF -DKESTROW_BUILD_WIN32_TESTS=ON &&
    cmake --build build-win -j"$(nproc)"
}
# The release build scripts/bench.sh, bench-timing.sh and soak.sh make, with
# warnings as errors (the optimizer warns of what a debug build does not):
# built, not run.
release_build() {
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKESTROW_WERROR=ON -DKESTROW_BUILD_TESTS=ON \
    -DKESTROW_BUILD_BENCH=ON -DKESTROW_BUILD_LINUX_PROGRAM=ON -DKESTROW_SANITIZE=OFF -DKESTROW_FUZZ=OFF &&
    cmake --build build-release -j"$(nproc)" --target kestrow kestrow_bench xtest_loop x_observer kestrow_x11_target
}
linux=build windows=build-win
step "linux build" linux_build || linux=-
step "windows build" windows_build || windows=-
step "release build" release_build

echo "== on a private display: unit and backend tests, both programs end to end"
if [ "$linux$windows" != "--" ]; then
  bash tests/with_display.sh bash tests/run_desktop_tests.sh "$linux" "$windows" "$logs"
fi
if [ "$linux" = - ]; then
  not_run "the Linux build failed" "linux unit" "linux end-to-end" "burst end-to-end" "hotkeys end-to-end" "follow windows end-to-end" \
    "tray end-to-end" "doctor end-to-end" "window end-to-end" "ordinary user" "kernel input vm" "held keys"
else
  results xml "linux unit" "$logs/ctest.xml"
  results log "linux end-to-end" "$logs/linux-e2e.log"
  results log "burst end-to-end" "$logs/burst-e2e.log"
  results log "hotkeys end-to-end" "$logs/hotkeys-e2e.log"
  results log "follow windows end-to-end" "$logs/follow-windows-e2e.log"
  results log "tray end-to-end" "$logs/tray-e2e.log"
  results log "doctor end-to-end" "$logs/doctor-e2e.log"
  results log "window end-to-end" "$logs/window-e2e.log"
  echo "== as an ordinary user"
  bash tests/run_as_user.sh build 2>&1 | tee "$logs/user.log"
  results log "ordinary user" "$logs/user.log"
  # Recording and playing through the kernel's input devices, in a virtual
  # machine that has /dev/uinput (two to four minutes, by how busy the machine is).
  echo "== kernel input vm"
  bash tests/vm/vm_stage.sh build "$logs" 2>&1 | tee "$logs/vm.log"
  results log "kernel input vm" "$logs/vm.log"
  # A real 1.5 s hold of a key recorded on each system, played on the
  # others: the virtual machine played the X11 and Wine recordings; its own
  # plays here on X11 and under Wine, then the table of them all.
  echo "== held keys"
  bash tests/with_display.sh bash tests/e2e/held_keys_e2e.sh build "$windows" "$logs" 2>&1 | tr -d '\r' |
    tee "$logs/held-keys.log"
  results log "held keys" "$logs/held-keys.log"
fi
if [ "$windows" = - ]; then
  not_run "the Windows build failed" "windows backend" "windows end-to-end" "windows hotkeys end-to-end" "windows tray focus" \
    "windows follow windows end-to-end"
else
  results xml "windows backend" "$logs/windows-backend.xml"
  results log "windows end-to-end" "$logs/windows.log"
  results log "windows hotkeys end-to-end" "$logs/windows-hotkeys.log"
  results log "windows tray focus" "$logs/windows-tray-focus.log"
  results log "windows follow windows end-to-end" "$logs/windows-follow-windows.log"
fi

# The packages, built as scripts/package.sh builds them, installed, used and
# removed as a person would: the Debian package with apt, the Windows
# installer under Wine.
if step "package build" bash scripts/package.sh; then
  echo "== packaging"
  bash tests/with_display.sh bash tests/package/run_package_tests.sh dist 2>&1 | tee "$logs/package.log"
  results log packaging "$logs/package.log"
else
  not_run "the packages were not built" packaging
fi

# The unit tests once more with AddressSanitizer and UndefinedBehaviorSanitizer,
# the ways a recording ends with the Linux program built so, and a short run
# of every fuzz target. The build makes only what these need: the unit tests
# and the program (the backend's own test programs and the checks of the
# manual page run in the desktop stage's unit tests).
asan_build() {
  cmake -S . -B build-asan -DKESTROW_WERROR=ON -DKESTROW_SANITIZE=ON -DKESTROW_BUILD_BENCH=OFF \
    -DKESTROW_BUILD_LINUX_PROGRAM=ON &&
    cmake --build build-asan -j"$(nproc)" --target kestrow_tests kestrow
}
if step "asan build" asan_build; then
  echo "== linux unit asan"
  rm -f "$logs/ctest-asan.xml"
  ctest --test-dir build-asan --output-on-failure --output-junit "$logs/ctest-asan.xml" -j"$(nproc)" \
    -E '^(kestrow_x11(_windows)?_tests_NOT_BUILT|DocsAgreeWithHelp|BashCompletion)$' 2>&1 | tee "$logs/ctest-asan.log"
  results xml "linux unit asan" "$logs/ctest-asan.xml"
  echo "== recording end-to-end asan"
  bash tests/with_display.sh bash tests/e2e/asan_recording_e2e.sh build-asan 2>&1 | tee "$logs/asan-recording-e2e.log"
  results log "recording end-to-end asan" "$logs/asan-recording-e2e.log"
else
  not_run "the sanitizer build failed" "linux unit asan" "recording end-to-end asan"
fi
echo "== fuzzing"
FUZZ_SECONDS=${FUZZ_SECONDS:-10} bash scripts/fuzz.sh 2>&1 | tee "$logs/fuzz.log"
results log fuzzing "$logs/fuzz.log"

echo
free_disk "at the end"
echo "== every stage"
python3 tests/tools/results.py all "$stages"
