#!/usr/bin/env bash
# End-to-end tests of the global hotkeys and of `kestrow --record`, with the
# real Linux program on an X display with a window manager: the scenarios of
# hotkey_scenarios.sh, and the program's own in between.
# usage: hotkeys_e2e.sh BUILD_DIR   (DISPLAY set; the build has kestrow,
#   kestrow_x11_target and kestrow_x11_grab_key)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/hotkey_scenarios.sh"
. "$here/copies_scenarios.sh"
build=$(cd "$1" && pwd)
new_work hotkeys-e2e
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$work/app"
app="$work/app/kestrow"
cp "$build/kestrow" "$app"
printf '[Stat]\nStart=5\n' >"$work/app/kestrow.ini"  # no first start
cd "$work" || exit 1

START_WAIT=20 CLI_SETTLE=1.5 EXIT_WAIT=10 FIRST_KEY_WAIT=5 CANCEL_WAIT=5 GRAB_WAIT=5 WARNING_WAIT=20
start_kestrow() { "$app" "$@" >>"$work/kestrow.log" 2>&1 & pids+=($!); }
start_cli() {  # start_cli OUT ARG...
  local out=$1
  shift
  "$app" "$@" >"$out" 2>&1 &
  PID=$!
  pids+=($PID)
}
prog_path() { echo "$1"; }
text_of() { cat "$1"; }
start_target() { "$build/kestrow_x11_target" "$work/typed.txt" "$work/keys.txt" & pids+=($!); }
target_keys() { cat "$work/keys.txt"; }
SETTINGS=$work/app/kestrow.ini
start_grab() { "$build/kestrow_x11_grab_key" p >"$work/grab.out" & pids+=($!); }
has_typed() {  # has_typed FILE TEXT: the dump holds a key-down of each letter
  local dump c
  dump=$("$app" --dump "$1") || return 1
  for c in $(echo "$2" | grep -o .); do echo "$dump" | grep -Eiq "key down ${c}\$" || return 1; done
}
# True when the macro holds no record of the chord's keys (Ctrl, Alt, Shift
# and the key $2).
no_chord_in() {
  local dump
  dump=$("$app" --dump "$1") || return 1
  ! echo "$dump" | grep -Eiq "key (down|up) ((L|R)?(ctrl|control|alt|menu|shift)|$2)\b"
}
window_playlist() {  # the window again, with play.mcr for its playlist
  exit_kestrow
  start_kestrow "$work/play.mcr"
  main=$(wait_window "Kestrow 1.00")
  WINDOW_PLAYS=xy
}
close_window() { exit_kestrow; }

open_target
scenario_window_record
"$app" --dump "$work/rec.mcr" >"$work/rec.txt" 2>&1
scenario_window_play
scenario_record_hotkey
scenario_record_nothing_and_one_at_a_time

start_cli "$work/record-int.out" --record "$work/int.mcr"
rec=$PID
sleep 1.5
xdotool type --delay 80 q
sleep 0.3
kill -INT "$rec"
wait_exit "$rec" 10
check "--record ends with exit 0 at SIGINT (exit $CODE)" test "$CODE" = 0
check "... and writes the file" has_typed "$work/int.mcr" q

scenario_play_hotkeys
scenario_played_chords
scenario_pause_hands_off
scenario_second_start_hands_over
scenario_second_start_during_a_run
scenario_runs_beside_the_window
scenario_held_hotkey

summary "hotkeys end-to-end"
