#!/usr/bin/env bash
# The Windows program's tests: the backend's GoogleTest binary and the
# end-to-end tests, under Wine in a fresh prefix, on the current display.
# usage: run_under_wine.sh BUILD_DIR [RESULTS_XML]
#   RESULTS_XML: where the backend tests' GoogleTest XML goes (default
#   BUILD_DIR/windows-backend.xml). The test binary writes it into its
#   working folder, which Wine reaches through Z:, so the file lands on this
#   side without reaching into the prefix.
# Ends with the line "windows backend: N passed, N skipped, N failed" and
# the end-to-end tests' own line.
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
xml=${2:-$build/windows-backend.xml}
# Every run has a prefix of its own, and so a wineserver of its own: two
# checkouts running at once never meet in one.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-wine.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot -i >/dev/null 2>&1
rm -f "$build/windows-backend.xml" "$xml"
(cd "$build" && wine kestrow_win_tests.exe --gtest_output=xml:windows-backend.xml)
unit=$?
[ "$build/windows-backend.xml" -ef "$xml" ] || mv "$build/windows-backend.xml" "$xml" 2>/dev/null
wineserver -k 2>/dev/null
rm -rf "$WINEPREFIX"
python3 "$here/../tools/results.py" xml "windows backend" "$xml"
bash "$here/../e2e/win32_e2e.sh" "$build"
e2e=$?
[ $unit -eq 0 ] && [ $e2e -eq 0 ]
