#!/usr/bin/env bash
# Where the time goes: plays the timing macro with Kestrow (kestrow --play)
# and with the plain absolute-schedule loop, in turn, ROUNDS times, with
# wake_trace.c preloaded into each, and prints per stage the median and 99th
# percentile (ms) of: the timer's deadline after the due time, the wake after
# the deadline, the write to the X connection after the wake, the server's
# time stamp after the write (whole ms, so about -0.5 when prompt), and the
# error the observer sees. Due times count from the first event's write.
# usage: bench/timing/breakdown.sh BUILD_DIR [ROUNDS [loaded [OTHER_KESTROW]]]
#   (DISPLAY set; KESTROW_TIMING_EVENTS: the first N of the 2,000 moves)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
rounds=${2:-2}
loaded=${3:-}
other=${4:-}
work=$(mktemp -d /tmp/kestrow-breakdown.XXXXXX)
cd "$work" || exit 1
count=${KESTROW_TIMING_EVENTS:-2000}
python3 "$here/timing.py" make macro.mcr "$count"
cc -O2 -shared -fPIC -o wake_trace.so "$here/wake_trace.c" -ldl || exit 1
load=()
trap '[ ${#load[@]} -gt 0 ] && kill "${load[@]}" 2>/dev/null' EXIT

run() {  # run FILE COMMAND...
  local file=$1
  shift
  xdotool mousemove 5 5
  sleep 0.5
  if [ "$loaded" = loaded ]; then
    stress-ng --cpu "$(nproc)" --quiet &
    load=($!)
    sleep 1
  fi
  "$build/x_observer" "$count" 400 >"$file.txt" 2>/dev/null &
  local observer=$!
  sleep 0.5
  WAKE_TRACE_OUT="$work/$file.trace" LD_PRELOAD="$work/wake_trace.so" "$@" >/dev/null 2>&1
  sleep 1
  kill "$observer" 2>/dev/null
  wait "$observer" 2>/dev/null
  if ((${#load[@]})); then
    kill "${load[@]}" 2>/dev/null
    wait "${load[@]}" 2>/dev/null
    load=()
  fi
}

players=(kestrow plain)
[ -n "$other" ] && players+=(other)
for round in $(seq "$rounds"); do
  for i in $(seq 0 $((${#players[@]} - 1))); do
    player=${players[$(( (i + round - 1) % ${#players[@]} ))]}
    case $player in
      kestrow) run "kestrow-$round" "$build/kestrow" --play macro.mcr ;;
      plain) run "plain-$round" "$build/xtest_loop" macro.mcr --absolute ;;
      other) run "other-$round" "$other" --play macro.mcr ;;
    esac
  done
done

pairs() { for r in $(seq "$rounds"); do echo "$1-$r.txt $1-$r.trace"; done; }
echo "${loaded:+Under load, }$rounds rounds of $count events; median / 99th percentile, ms:"
echo
echo "| player | deadline after due | woke after deadline | wrote after waking | server stamp after write | error seen |"
echo "|---|---|---|---|---|---|"
# shellcheck disable=SC2046
python3 "$here/timing.py" breakdown "Kestrow (kestrow --play)" macro.mcr 1 $(pairs kestrow)
# shellcheck disable=SC2046
python3 "$here/timing.py" breakdown "plain XTEST loop (sleeps until each due time)" macro.mcr 1 $(pairs plain)
# shellcheck disable=SC2046
[ -n "$other" ] && python3 "$here/timing.py" breakdown "Kestrow, $other" macro.mcr 1 $(pairs other)
exit 0
