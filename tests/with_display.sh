#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) with a window manager, the way
# the programs run on a desktop. The display goes away with the command.
set -u
display=${KESTROW_TEST_DISPLAY:-:87}
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
"$@"
status=$?
kill "$wm" "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
