#!/usr/bin/env bash
# Timing fidelity, side by side: replays one macro of 2,000 pointer moves
# spread over about a minute (gaps of 1 to 200 ms) with each player on a
# private X display, and reports how far each event's server time stamp
# was from when it was due, counted from the first event.
#
# Kestrow plays through the program's own player (kestrow --play), at 1x,
# 2x and 0.5x, and at 1x with every processor kept busy by other processes;
# next to it, at 1x and under the same load, a plain loop that sleeps until
# each event's absolute due time (xtest_loop --absolute). The machine may be
# shared: the two are run alternately, ROUNDS times, so that outside noise
# falls on both alike, and each row takes all rounds together. The other
# players, whose errors are hundreds of milliseconds, play once.
# usage: bench/timing/run.sh [BUILD_DIR [ROUNDS]]   (run by scripts/bench-timing.sh)
#   KESTROW_TIMING_EVENTS: a shorter macro, the first N of the 2,000 moves
#   KESTROW_TIMING_COMPARE: another build's kestrow, played in turn with the
#     others at 1x and under load (before and after a change)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
rounds=${2:-3}
work=$(mktemp -d /tmp/kestrow-timing.XXXXXX)
cd "$work"
count=${KESTROW_TIMING_EVENTS:-2000}
python3 "$here/timing.py" make macro.mcr "$count"
loadavg=$(cut -d' ' -f1-3 /proc/loadavg)
load=()

stop_load() {
  ((${#load[@]} == 0)) && return
  kill "${load[@]}" 2>/dev/null
  wait "${load[@]}" 2>/dev/null
  load=()
}
trap stop_load EXIT

# Every processor busy at normal priority, as a build or a game would keep them.
start_load() {
  local cpus
  cpus=$(nproc)
  if command -v stress-ng >/dev/null; then
    stress-ng --cpu "$cpus" --quiet &
    load+=($!)
  else
    for _ in $(seq "$cpus"); do
      sh -c 'while :; do :; done' &
      load+=($!)
    done
  fi
  sleep 1
}

observe() {  # observe FILE unloaded|loaded COMMAND...: one player's run, watched
  local file=$1 loaded=$2
  shift 2
  xdotool mousemove 5 5
  sleep 0.5
  [ "$loaded" = loaded ] && start_load
  "$build/x_observer" "$count" 400 >"$file.txt" 2>/dev/null &
  local observer=$!
  sleep 0.5
  cp /proc/stat "$file.stat0"
  "$@" >/dev/null 2>&1
  cp /proc/stat "$file.stat1"
  sleep 1
  kill "$observer" 2>/dev/null
  wait "$observer" 2>/dev/null
  stop_load
  echo "$loaded $(python3 "$here/timing.py" busy "$file.stat0" "$file.stat1")" >>busy.txt
}

compare=${KESTROW_TIMING_COMPARE:-}
kestrow() { "$build/kestrow" --play --speed "$1" macro.mcr; }
plain() { "$build/xtest_loop" macro.mcr --absolute --speed "$1"; }
other() { "$compare" --play --speed "$1" macro.mcr; }
players=(kestrow plain)
[ -n "$compare" ] && players+=(other)

for round in $(seq "$rounds"); do
  # Who goes first turns from round to round.
  order=""
  for i in $(seq 0 $((${#players[@]} - 1))); do
    order+=" ${players[$(( (i + round - 1) % ${#players[@]} ))]}"
  done
  for player in $order; do observe "$player-1x-$round" unloaded "$player" 1; done
  observe "kestrow-2x-$round" unloaded kestrow 2
  observe "kestrow-0.5x-$round" unloaded kestrow 0.5
  for player in $order; do observe "$player-loaded-$round" loaded "$player" 1; done
done

observe relative unloaded "$build/xtest_loop" macro.mcr
python3 "$here/timing.py" xmacro macro.mcr >xmacro.txt
observe xmacroplay unloaded bash -c "xmacroplay -d 0 '$DISPLAY' <xmacro.txt"
# cnee replays its own recording of the same moves.
xdotool mousemove 5 5
seconds=$(( $(python3 "$here/../../tests/tools/mcr.py" last-time macro.mcr) / 1000 + 4 ))
cnee --record --mouse --seconds-to-record "$seconds" -o cnee.xnl >/dev/null 2>&1 &
recorder=$!
sleep 1
"$build/xtest_loop" macro.mcr
wait "$recorder"
observe cnee unloaded cnee --replay -f cnee.xnl

header() {
  echo "| player | median error (ms) | 99th percentile (ms) | drift at the last event (ms) | events seen |"
  echo "|---|---|---|---|---|"
}
row() {  # row NAME SPEED FILE-PREFIX
  python3 "$here/timing.py" report "$1" macro.mcr "$2" $(ls "$3".txt "$3"-[0-9]*.txt 2>/dev/null)
}
{
  echo "At the recorded speed ($rounds rounds for Kestrow and the absolute loop, $count events each):"
  echo
  header
  row "Kestrow (kestrow --play)" 1 kestrow-1x
  row "plain XTEST loop (sleeps until each due time)" 1 plain-1x
  [ -n "$compare" ] && row "Kestrow, $compare" 1 other-1x
  row "plain XTEST loop (sleeps each gap)" 1 relative
  row "xmacroplay" 1 xmacroplay
  row "cnee (GNU Xnee), its own recording" 1 cnee
  echo
  echo "Kestrow at other speeds (due: the first event's time stamp plus the stored time / speed):"
  echo
  header | sed 's/^| player |/| speed |/'
  row "1x" 1 kestrow-1x
  row "2x (kestrow --play --speed 2)" 2 kestrow-2x
  row "0.5x (kestrow --play --speed 0.5)" 0.5 kestrow-0.5x
  echo
  echo "Under load: every processor kept busy at normal priority ($(nproc) CPU-bound processes), 1x:"
  echo
  header
  row "Kestrow (kestrow --play)" 1 kestrow-loaded
  row "plain XTEST loop (sleeps until each due time)" 1 plain-loaded
  [ -n "$compare" ] && row "Kestrow, $compare" 1 other-loaded
  echo
  awk '{ n[$1]++; s[$1] += $2 } END {
    printf "Processors busy during the runs (all processes, %s CPUs): %.0f%% on average without load", cpus, s["unloaded"] / n["unloaded"]
    if (n["loaded"]) printf ", %.0f%% with it", s["loaded"] / n["loaded"]
    print "."
  }' cpus="$(nproc)" busy.txt
  echo "Load average (1, 5, 15 min) at the start: $loadavg; at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
} >table.txt
cat table.txt
