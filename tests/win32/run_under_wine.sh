#!/usr/bin/env bash
# The Windows program's tests: the backend's GoogleTest binary and the
# end-to-end tests, under Wine in a fresh prefix, on the current display.
# usage: run_under_wine.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/kestrow-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot -i >/dev/null 2>&1
(cd "$build" && wine kestrow_win_tests.exe)
unit=$?
wineserver -k 2>/dev/null
rm -rf "$WINEPREFIX"
bash "$here/../e2e/win32_e2e.sh" "$build"
e2e=$?
[ $unit -eq 0 ] && [ $e2e -eq 0 ]
