#!/usr/bin/env bash
# A long run of the real program on a private X display, to see whether
# anything creeps: memory, descriptors, lost events, timing, keys left down.
#
# usage: scripts/soak.sh MINUTES [play|record]
#
#   play (the default): one `kestrow --play --repeat 1000000` process plays a
#     100,000-event macro (letter keys and pointer moves, 1 to 5 ms apart,
#     about five minutes) over and over into a window of our own, watched by
#     an independent RECORD client. One line per pass: events seen against
#     sent, the timing error (median and 99th percentile of |seen - due|, due
#     being the pass's first event's server time plus the event's stored time)
#     and the drift (the error of the pass's last event) in ms, the player's
#     resident memory and open descriptors, and whatever key or button the
#     server holds down at the pass's end. The run ends at the end of the pass
#     nearest to MINUTES, with a summary; then Ctrl+Break cancels the player.
#   record: the program's window records bursts of XTEST moves until its
#     capacity stop (100,000 events, a warning), again and again until MINUTES
#     have passed, and after every cycle tells what the file holds and the
#     program's resident memory and open descriptors.
#
# Builds into build-soak (SOAK_BUILD), runs on a private display of its own.
# SOAK_PROGRAM soaks another kestrow binary instead of the one built here;
# SOAK_EVENTS makes the playback macro shorter (quicker passes for a try);
# SOAK_KEEP=1 keeps the working folder (the observer's log, the macro).
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
usage() { echo "usage: scripts/soak.sh MINUTES [play|record]" >&2; exit 1; }
minutes=${1:-}
mode=${2:-play}
[[ $minutes =~ ^[0-9]+([.][0-9]+)?$ ]] || usage
[[ $mode == play || $mode == record ]] || usage
build=${SOAK_BUILD:-build-soak}
[[ $build == /* ]] || build=$root/$build
tools=$build/soak
program=${SOAK_PROGRAM:-$build/kestrow}

if [ "${SOAK_ON_DISPLAY:-}" != 1 ]; then
  bash scripts/deps.sh cmake make g++ qt6-base-dev libx11-dev libxtst-dev libxi-dev pkg-config libinput-dev libevdev-dev libudev-dev xvfb xdotool x11-utils openbox python3
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
  cmake --build "$build" -j2 --target kestrow kestrow_x11_target >/dev/null || exit 1
  mkdir -p "$tools"
  g++ -std=c++20 -O2 -Wall -Wextra -o "$tools/soak_observer" bench/soak/soak_observer.cpp -lXtst -lX11 || exit 1
  g++ -std=c++20 -O2 -Wall -Wextra -o "$tools/soak_state" bench/soak/soak_state.cpp -lXi -lX11 || exit 1
  g++ -std=c++20 -O2 -Wall -Wextra -o "$tools/soak_sender" bench/soak/soak_sender.cpp -lXtst -lX11 || exit 1
  SOAK_ON_DISPLAY=1 exec bash tests/with_display.sh bash scripts/soak.sh "$@"
fi

# ---- on the private display
. tests/e2e/lib.sh
work=$(mktemp -d /tmp/kestrow-soak.XXXXXX)
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pids=()
alive() { grep -qs '^State:[[:space:]]*[^Z[:space:]]' "/proc/$1/status"; }
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 30); do alive "$pid" || break; sleep 0.1; done
    if alive "$pid"; then
      echo "process $pid did not end on SIGTERM: killed"
      kill -9 "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
  done
  wait 2>/dev/null
  if [ "${SOAK_KEEP:-}" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

figures() {  # figures PID: "rss N KiB fds M" of a running process
  local rss
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null)
  echo "rss ${rss:-?} KiB fds $(ls "/proc/$1/fd" 2>/dev/null | wc -l)"
}

# Where a program that does not answer waits: its main thread's kernel wait
# and, where gdb is at hand, the innermost frames of its stack.
stuck_where() {
  echo "  main thread: $(ps -o stat=,time= -p "$1") waiting in $(cat "/proc/$1/wchan" 2>/dev/null)"
  command -v gdb >/dev/null || return 0
  timeout 60 gdb -p "$1" -batch -ex "thread 1" -ex "bt 14" 2>/dev/null |
    sed -n 's/^#[0-9]* *\(0x[0-9a-f]* in \)\{0,1\}//p' |
    sed 's/ (.*//; s/(anonymous namespace)/{anon}/g; s/non-virtual thunk to //; s/(.*//' |
    paste -sd'<' | sed 's/</ < /g; s/^/  stack (innermost first): /'
}

# Runs a command with no descriptor but 0, 1 and 2, so that what the program
# holds open is its own (this shell may have inherited others).
bare() {
  local fd
  for fd in $(ls "/proc/$BASHPID/fd"); do
    [ "$fd" -gt 2 ] && [ "$fd" != 255 ] && eval "exec $fd>&-"
  done
  exec "$@"
}

minutes_since() { awk -v s="$1" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", (n - s) / 60 }'; }

play_mode() {
  local events=${SOAK_EVENTS:-100000}
  python3 bench/soak/soak.py make "$work/soak.mcr" "$events"
  # The played keys go to a window of our own, which logs what it is typed.
  "$build/kestrow_x11_target" "$work/typed.txt" & pids+=($!)
  wait_window "Kestrow target" >/dev/null || { echo "the target window did not come"; return 1; }
  xdotool mousemove 700 700 click 1
  sleep 0.5
  "$tools/soak_observer" >"$work/observed.txt" 2>"$work/observer.err" & pids+=($!)
  for _ in $(seq 50); do grep -q observing "$work/observer.err" && break; sleep 0.1; done
  grep -q observing "$work/observer.err" || { cat "$work/observer.err"; return 1; }
  echo "playback soak on $DISPLAY: $events events a pass, $(awk '{ print $1 / 1000 }' <<<"$(python3 tests/tools/mcr.py last-time "$work/soak.mcr")") s long; about $1 minutes; $(date '+%F %T')"
  (bare "$program" --play --repeat 1000000 "$work/soak.mcr" >"$work/player.log" 2>&1) &
  local player=$!
  pids+=($player)
  python3 bench/soak/soak.py watch "$work/soak.mcr" "$work/observed.txt" "$player" "$1" "$tools/soak_state"
  # Ctrl+Break held as a person does cancels the player; whatever the macro
  # held at that moment must be let go of.
  local code=none
  if alive "$player"; then
    hold_ctrl_break
    for _ in $(seq 100); do alive "$player" || break; sleep 0.1; done
    if alive "$player"; then
      echo "Ctrl+Break did not end the player; killed"
      kill "$player"
    fi
  fi
  wait "$player"
  code=$?
  sleep 0.3
  echo "player ended with $code (2: cancelled) $(cat "$work/player.log" | tr '\n' ' ')"
  echo "held after it: $("$tools/soak_state" | cut -d' ' -f2-)"
  echo "the target window was typed $(wc -c <"$work/typed.txt") characters"
}

record_mode() {
  local app=$work/app/kestrow deadline main box start cycle=0 completed=0 good=0 size first="" last="" hung=0
  mkdir -p "$work/app"
  cp "$program" "$app"
  printf '[Stat]\nStart=1\n' >"$work/app/kestrow.ini"  # not the first start: no file type dialog
  cd "$work"
  (bare "$app" rec.mcr >"$work/kestrow.log" 2>&1) &
  local pid=$!
  pids+=($pid)
  main=$(wait_window "Kestrow 1.00") || { echo "the main window did not come"; return 1; }
  start=$(date +%s.%N)
  deadline=$(awk -v s="$start" -v m="$1" 'BEGIN { printf "%d", s + m * 60 }')
  echo "recording soak on $DISPLAY: capacity stops until $1 minutes have passed; $(date '+%F %T'); $(figures "$pid") at the start"
  while [ "$(date +%s)" -lt "$deadline" ]; do
    cycle=$((cycle + 1))
    rm -f rec.mcr
    click_main "$main" 568 10  # Record
    "$tools/soak_sender" 100500
    if ! box=$(wait_window "^Warning$" 60); then
      echo "cycle $cycle: no capacity warning came within a minute; $(python3 "$root/bench/soak/soak.py" recorded rec.mcr 2>/dev/null || echo "no file"); $(figures "$pid")"
      stuck_where "$pid"
      hung=1
      break
    fi
    xdotool windowactivate --sync "$box" 2>/dev/null
    xdotool key Return
    wait_gone "^Warning$" 10 || { echo "cycle $cycle: the warning did not go"; break; }
    size=$(stat -c %s rec.mcr 2>/dev/null || echo 0)
    completed=$((completed + 1))
    [ "$size" = 2000000 ] && good=$((good + 1))
    last=$(figures "$pid")
    [ -z "$first" ] && first=$last
    echo "cycle $cycle @$(minutes_since "$start") min: $(python3 "$root/bench/soak/soak.py" recorded rec.mcr 2>/dev/null || echo "no file"); $last"
    # Record stays off after a recording until New, Open or Add: File, Open.
    pointer_on_main "$main"
    xdotool key alt+f
    sleep 0.4
    xdotool key o
    sleep 1  # the file dialog takes the typed path in its name field
    xdotool type --delay 10 "$work/rec.mcr"
    xdotool key Return
    sleep 0.5
  done
  echo "summary: $completed cycles completed in $(minutes_since "$start") min; files of exactly 100000 events: $good; first cycle: ${first:--}; last: ${last:--}"
  [ "$hung" = 1 ] || exit_kestrow >/dev/null
}

if [ "$mode" = play ]; then play_mode "$minutes"; else record_mode "$minutes"; fi
