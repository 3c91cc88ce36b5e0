#!/usr/bin/env bash
# Timing fidelity, side by side: replays one macro of 2,000 pointer moves
# spread over about a minute (gaps of 1 to 200 ms) with each player on a
# private X display, and reports how far each event's server time stamp
# was from when it was due, counted from the first event.
# usage: bench/timing/run.sh [BUILD_DIR]   (run by scripts/bench-timing.sh)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d /tmp/kestrow-timing.XXXXXX)
cd "$work"
python3 "$here/timing.py" make macro.mcr
count=2000

observe() {  # observe NAME COMMAND...: one player's run, watched
  local name=$1
  shift
  xdotool mousemove 5 5
  sleep 0.5
  "$build/x_observer" "$count" 180 >"$name.txt" 2>/dev/null &
  local observer=$!
  sleep 0.5
  "$@" >/dev/null 2>&1
  sleep 1
  kill "$observer" 2>/dev/null
  wait "$observer" 2>/dev/null
  python3 "$here/timing.py" report "$name" macro.mcr "$name.txt" >>table.txt
}

echo "| player | median error (ms) | 99th percentile (ms) | drift at the last event (ms) | events seen |" >table.txt
echo "|---|---|---|---|---|" >>table.txt
observe "Kestrow (X11 backend)" "$build/kestrow_play" macro.mcr
observe "plain XTEST loop (sleeps each gap)" "$build/xtest_loop" macro.mcr
python3 "$here/timing.py" xmacro macro.mcr >xmacro.txt
observe "xmacroplay" bash -c "xmacroplay -d 0 '$DISPLAY' <xmacro.txt"
# cnee replays its own recording of the same moves.
xdotool mousemove 5 5
seconds=$(( $(python3 -c "import struct; d=open('macro.mcr','rb').read(); print(struct.unpack('<I', d[-8:-4])[0] // 1000)") + 4 ))
cnee --record --mouse --seconds-to-record "$seconds" -o cnee.xnl >/dev/null 2>&1 &
recorder=$!
sleep 1
"$build/xtest_loop" macro.mcr
wait "$recorder"
observe "cnee (GNU Xnee), its own recording" cnee --replay -f cnee.xnl
cat table.txt
