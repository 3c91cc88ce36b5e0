#!/usr/bin/env bash
# End-to-end tests of the global hotkeys and of `kestrow --record`, with the
# real Linux program on an X display with a window manager.
# usage: hotkeys_e2e.sh BUILD_DIR   (DISPLAY set; the build has kestrow,
#   kestrow_x11_target and kestrow_x11_grab_key)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kestrow-hotkeys-e2e.XXXXXX)
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$work/app"
app="$work/app/kestrow"
cp "$build/kestrow" "$app"
printf '[Stat]\nStart=5\n' >"$work/app/kestrow.ini"  # no first start
cd "$work"
pids=()
skipped=0
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  sleep 1
  # A window with a message open does not end at SIGTERM.
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

# True when the macro holds no record of the chord's keys (Ctrl, Alt, Shift
# and the key $2).
no_chord_in() {
  local dump
  dump=$("$app" --dump "$1") || return 1
  ! echo "$dump" | grep -Eiq "key (down|up) ((L|R)?(ctrl|control|alt|menu|shift)|$2)\b"
}
has_typed() {  # has_typed FILE TEXT: the dump holds a key-down of each letter
  local dump c
  dump=$("$app" --dump "$1") || return 1
  for c in $(echo "$2" | grep -o .); do echo "$dump" | grep -Eiq "key down ${c}\$" || return 1; done
}
wait_text() {  # wait_text FILE TEXT [SECONDS]
  for _ in $(seq $((${3:-10} * 10))); do [ "$(cat "$1" 2>/dev/null)" = "$2" ] && return 0; sleep 0.1; done
  return 1
}
wait_exit() {  # wait_exit PID SECONDS: sets CODE, false when it did not end
  for _ in $(seq $(($2 * 10))); do
    if ! kill -0 "$1" 2>/dev/null; then wait "$1"; CODE=$?; return 0; fi
    sleep 0.1
  done
  CODE=-1
  return 1
}

"$build/kestrow_x11_target" "$work/typed.txt" & pids+=($!)
target=$(wait_window "Kestrow target")
focus_target() { xdotool windowactivate --sync "$target" 2>/dev/null; xdotool mousemove --window "$target" 50 50 click 1; sleep 0.3; }

echo "== the window: record started and stopped by the hotkey"
: >"$work/rec.mcr"
"$app" "$work/rec.mcr" >>"$work/kestrow.log" 2>&1 & pids+=($!)
main=$(wait_window "Kestrow 1.00")
check "the window opens without a message about the hotkeys" test -n "$main"
sleep 0.5
focus_target
: >"$work/typed.txt"
xdotool key ctrl+alt+shift+r
sleep 0.5
xdotool type --delay 80 hi
sleep 0.3
xdotool key ctrl+alt+shift+r
sleep 1
check "the person's keys reached the target while recording" wait_text "$work/typed.txt" hi 5
check "the recording holds what was typed" has_typed "$work/rec.mcr" hi
check "nothing of the chord is in the file" no_chord_in "$work/rec.mcr" R
"$app" --dump "$work/rec.mcr" >"$work/rec.txt" 2>&1

echo "== the window: play by the hotkey"
python3 "$here/make_macro.py" "$work/play.mcr" type xy
exit_kestrow
"$app" "$work/play.mcr" >>"$work/kestrow.log" 2>&1 & pids+=($!)
main=$(wait_window "Kestrow 1.00")
focus_target
: >"$work/typed.txt"
xdotool key ctrl+alt+shift+p
check "Play/Stop plays the playlist while another window has the focus" wait_text "$work/typed.txt" xy 10
main=$(wait_window "Kestrow 1.00" 10)
check "the window shows again after the run" test -n "$main"
exit_kestrow

echo "== --record"
focus_target
"$app" --record "$work/cli.mcr" >"$work/record.out" 2>&1 &
rec=$!
pids+=($rec)
sleep 1.5
xdotool type --delay 80 ab
sleep 0.3
xdotool key ctrl+alt+shift+r
wait_exit "$rec" 10
check "--record ends with exit 0 at the Record/Stop hotkey (exit $CODE)" test "$CODE" = 0
check "... and writes what was typed" has_typed "$work/cli.mcr" ab
check "... with nothing of the chord" no_chord_in "$work/cli.mcr" R

"$app" --record "$work/int.mcr" >"$work/record-int.out" 2>&1 &
rec=$!
pids+=($rec)
sleep 1.5
xdotool type --delay 80 q
sleep 0.3
kill -INT "$rec"
wait_exit "$rec" 10
check "--record ends with exit 0 at SIGINT (exit $CODE)" test "$CODE" = 0
check "... and writes the file" has_typed "$work/int.mcr" q

echo "== --play and the hotkeys"
python3 "$here/make_macro.py" "$work/long.mcr" type a wait 4000 type b
# Plays long.mcr, its output in $1, until its first key has come; play is
# its pid.
play_long() {
  : >"$work/typed.txt"
  "$app" --play "$work/long.mcr" >"$1" 2>&1 &
  play=$!
  pids+=($play)
  wait_text "$work/typed.txt" a 5
}
focus_target
play_long "$work/play.out"
xdotool key ctrl+alt+shift+p
wait_exit "$play" 5
check "Play/Stop ends --play as cancelled (exit $CODE)" test "$CODE" = 2
check "... before the rest played" test "$(cat "$work/typed.txt")" = a

play_long "$work/pause.out"
xdotool key ctrl+alt+shift+space
sleep 0.5
check "Pause/Resume pauses --play and says so" grep -q '^kestrow: paused$' "$work/pause.out"
sleep 4
check "... nothing plays while paused" test "$(cat "$work/typed.txt")" = a
xdotool key ctrl+alt+shift+space
wait_exit "$play" 10
check "... and resumes it to its end (exit $CODE)" test "$CODE" = 0
check "... saying so" grep -q '^kestrow: resumed$' "$work/pause.out"
check "... with the rest played" test "$(cat "$work/typed.txt")" = ab

for chord in hold_ctrl_break "xdotool key ctrl+Escape"; do
  play_long "$work/pause.out"
  xdotool key ctrl+alt+shift+space
  sleep 0.5
  grep -q '^kestrow: paused' "$work/pause.out" || echo "(not paused)"
  $chord
  wait_exit "$play" 5
  check "${chord#xdotool key } ends a paused --play as cancelled (exit $CODE)" test "$CODE" = 2
done

echo "== a hotkey another program holds"
"$build/kestrow_x11_grab_key" p >"$work/grab.out" & pids+=($!)
for _ in $(seq 50); do grep -q grabbed "$work/grab.out" && break; sleep 0.1; done
"$app" >>"$work/kestrow.log" 2>&1 & pids+=($!)
warning=$(wait_window "Warning" 20)
check "the window warns of the held hotkey" test -n "$warning"
if [ -n "$warning" ]; then
  xdotool windowactivate --sync "$warning" 2>/dev/null
  xdotool key Return
fi
main=$(wait_window "Kestrow 1.00" 10)
check "... and opens all the same" test -n "$main"
[ -n "$main" ] && exit_kestrow
"$app" --record "$work/taken.mcr" >"$work/taken.out" 2>&1 &
rec=$!
pids+=($rec)
sleep 1.5
check "--record names the held hotkey on stderr" grep -q 'Ctrl+Alt+Shift+P (Play/Stop)' "$work/taken.out"
xdotool key ctrl+alt+shift+r
wait_exit "$rec" 10
check "... and its Record/Stop hotkey still works (exit $CODE)" test "$CODE" = 0

echo "hotkeys end-to-end: $passed passed, $skipped skipped, $failed failed"
[ "$failed" -eq 0 ]
