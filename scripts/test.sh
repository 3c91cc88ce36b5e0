#!/usr/bin/env bash
# Installs what the build needs, builds the Linux and the Windows program and
# runs every test on a private X display: unit and backend tests, the Windows
# program under Wine, both programs end to end, the tests that depend on
# permissions as an ordinary user, the packages installed and removed; then
# the unit tests with sanitizers and a short run of each fuzz target.
# Screenshots land in build/logs/screenshots. Ends with one line: "all: N passed, N skipped, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev python3 clang libclang-rt-14-dev \
  qt6-base-dev libx11-dev libxtst-dev libxi-dev shared-mime-info \
  g++-mingw-w64-x86-64 wine wine64 xvfb xdotool x11-utils imagemagick openbox util-linux passwd || exit 1

cmake -S . -B build -DKESTROW_WERROR=ON -DKESTROW_BUILD_TESTS=ON -DKESTROW_BUILD_BENCH=ON \
  -DKESTROW_BUILD_LINUX_PROGRAM=ON -DKESTROW_SANITIZE=OFF -DKESTROW_FUZZ=OFF || exit 1
cmake --build build -j"$(nproc)" || exit 1
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKESTROW_WERROR=ON \
  -DKESTROW_BUILD_TESTS=OFF -DKESTROW_BUILD_BENCH=OFF -DKESTROW_BUILD_WIN32_TESTS=ON || exit 1
cmake --build build-win -j"$(nproc)" || exit 1

bash tests/with_display.sh bash tests/run_desktop_tests.sh build build-win build/logs
bash tests/run_as_user.sh build 2>&1 | tee build/logs/user.log

# The packages, built as scripts/package.sh builds them, installed, used and
# removed as a person would: the Debian package with apt, the Windows
# installer under Wine.
bash scripts/package.sh >build/logs/package-build.log 2>&1 || tail -30 build/logs/package-build.log
KESTROW_TEST_DISPLAY=:86 bash tests/with_display.sh bash tests/package/run_package_tests.sh dist 2>&1 |
  tee build/logs/package.log

# The unit tests once more with AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short run of every fuzz target.
cmake -S . -B build-asan -DKESTROW_WERROR=ON -DKESTROW_SANITIZE=ON -DKESTROW_BUILD_BENCH=OFF \
  -DKESTROW_BUILD_LINUX_PROGRAM=OFF || exit 1
cmake --build build-asan -j"$(nproc)" || exit 1
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" 2>&1 | tee build/logs/ctest-asan.log
FUZZ_SECONDS=${FUZZ_SECONDS:-20} bash scripts/fuzz.sh 2>&1 | tee build/logs/fuzz.log

# One closing line over all of it. Skipped tests are counted apart from
# passed ones.
passed=0
skipped=0
failed=0
for log in build/logs/ctest.log build/logs/ctest-asan.log; do
  if line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1); then
    total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
    bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')
    skip=$(grep -c '\*\*\*Skipped' "$log")
    passed=$((passed + total - bad - skip))
    skipped=$((skipped + skip))
    failed=$((failed + bad))
  else
    failed=$((failed + 1))
  fi
done
g_pass=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\./\1/p' build/logs/windows.log | tail -1)
g_skip=$(sed -nE 's/^\[  SKIPPED \] ([0-9]+) tests?, listed below:/\1/p' build/logs/windows.log | tail -1)
g_fail=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:/\1/p' build/logs/windows.log | tail -1)
[ -z "$g_pass$g_fail" ] && g_fail=1
# GoogleTest counts skipped tests among the passed ones.
passed=$((passed + ${g_pass:-0} - ${g_skip:-0}))
skipped=$((skipped + ${g_skip:-0}))
failed=$((failed + ${g_fail:-0}))
for e2e in "windows end-to-end:build/logs/windows.log" "linux end-to-end:build/logs/linux-e2e.log" \
  "ordinary user:build/logs/user.log" "packaging:build/logs/package.log" "fuzzing:build/logs/fuzz.log"; do
  if line=$(grep -E "^${e2e%%:*}: [0-9]+ passed, [0-9]+ failed" "${e2e#*:}" 2>/dev/null | tail -1); then
    passed=$((passed + $(echo "$line" | sed -E 's/.*: ([0-9]+) passed.*/\1/')))
    failed=$((failed + $(echo "$line" | sed -E 's/.* ([0-9]+) failed.*/\1/')))
  else
    failed=$((failed + 1))
  fi
done
echo "all: $passed passed, $skipped skipped, $failed failed"
[ "$failed" -eq 0 ]
