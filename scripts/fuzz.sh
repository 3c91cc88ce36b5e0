#!/usr/bin/env bash
# Builds the fuzz targets with clang (the code under test with the fuzzer's
# coverage counters) and runs each for a while (default 30 seconds;
# FUZZ_SECONDS to change), starting from the corpus in fuzz/corpus. A single
# input taking longer than FUZZ_TIMEOUT seconds (default 5) counts as a
# failure, like a crash. New interesting inputs stay in build-fuzz/corpus;
# with FUZZ_KEEP=1 those that reach code the corpus does not are merged into
# fuzz/corpus, to be kept as seeds.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh cmake make clang libclang-rt-14-dev libx11-dev || exit 1
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKESTROW_FUZZ=ON -DKESTROW_WERROR=ON -DKESTROW_BUILD_TESTS=OFF -DKESTROW_BUILD_BENCH=OFF \
  -DKESTROW_BUILD_LINUX_PROGRAM=OFF -DKESTROW_BUILD_WIN32_TESTS=OFF >/dev/null ||
  { echo "fuzzing: 0 passed, 0 skipped, 1 failed (cmake could not configure build-fuzz)"; exit 1; }
if ! cmake --build build-fuzz -j"$(nproc)"; then
  echo "fuzzing: 0 passed, 0 skipped, 1 failed (the fuzz targets did not build)"
  exit 1
fi
passed=0
failed=0
# The fuzzer sees only code built with its counters: the libraries under
# test, not only the targets' own files.
blind=""
for library in logic posix sim win32_translation x11_translation evdev_translation; do
  nm "build-fuzz/libkestrow_$library.a" 2>/dev/null | grep sancov >/dev/null || blind="$blind kestrow_$library"
done
if [ -z "$blind" ]; then
  passed=$((passed + 1))
  echo "ok: fuzz: the code under test carries the fuzzer's coverage counters"
else
  failed=$((failed + 1))
  echo "FAILED: fuzz: no coverage counters in$blind"
fi
for target in macro_file text_conv long_path ini keymap win32_input x11_input evdev_input macro_text wide_text; do
  mkdir -p "build-fuzz/corpus/$target"
  if build-fuzz/${target}_fuzz -max_total_time="${FUZZ_SECONDS:-30}" -timeout="${FUZZ_TIMEOUT:-5}" -max_len=4096 -artifact_prefix=build-fuzz/ \
      "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"build-fuzz/$target.log" 2>&1; then
    passed=$((passed + 1))
    echo "ok: fuzz $target: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "build-fuzz/$target.log")s," \
      "coverage $(grep -Eo 'cov: [0-9]+' "build-fuzz/$target.log" | tail -1 | grep -Eo '[0-9]+')"
    if [ "${FUZZ_KEEP:-}" = 1 ]; then
      before=$(find "fuzz/corpus/$target" -type f | wc -l)
      build-fuzz/${target}_fuzz -set_cover_merge=1 -max_len=4096 "fuzz/corpus/$target" "build-fuzz/corpus/$target" >>"build-fuzz/$target.log" 2>&1
      echo "   kept $(($(find "fuzz/corpus/$target" -type f | wc -l) - before)) new seeds in fuzz/corpus/$target"
    fi
  else
    failed=$((failed + 1))
    echo "FAILED: fuzz $target"
    tail -30 "build-fuzz/$target.log"
  fi
done
echo "fuzzing: $passed passed, 0 skipped, $failed failed"
[ "$failed" -eq 0 ]
