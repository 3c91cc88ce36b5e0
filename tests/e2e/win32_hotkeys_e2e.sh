#!/usr/bin/env bash
# End-to-end tests of the global hotkeys, pause, hands off and
# `kestrow --record` with the real kestrow.exe under Wine on an X display.
# Wine's hotkeys see the keys that reach its windows, so a Wine window (the
# target) has the focus whenever a hotkey is pressed.
# usage: win32_hotkeys_e2e.sh BUILD_DIR   (DISPLAY set; the build has
#   kestrow.exe, kestrow_target.exe and grab_hotkey.exe)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-win-hotkeys.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
app="$work/app"
mkdir -p "$app"
cp "$build/kestrow.exe" "$app/"
cp "$build/kestrow_target.exe" "$build/grab_hotkey.exe" "$work/"
printf '[Stat]\nStart=5\n' >"$app/kestrow.ini"  # no first start
cd "$work" || exit 1
wine wineboot -i >/dev/null 2>&1
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wineserver -k 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

start_kestrow() { wine "$app/kestrow.exe" "$@" >>"$work/wine.log" 2>&1 & pids+=($!); }
# Runs kestrow.exe in the background with its output in $1; PID is its pid.
start_cli() {
  local out=$1
  shift
  wine "$app/kestrow.exe" "$@" >"$out" 2>&1 &
  PID=$!
  pids+=($PID)
}
wait_exit() {  # wait_exit PID SECONDS: sets CODE, false when it did not end
  for _ in $(seq $(($2 * 10))); do
    if ! kill -0 "$1" 2>/dev/null; then wait "$1"; CODE=$?; return 0; fi
    sleep 0.1
  done
  CODE=-1
  return 1
}
wait_text() {  # wait_text FILE TEXT [SECONDS]
  for _ in $(seq $((${3:-10} * 10))); do [ "$(tr -d '\r' <"$1" 2>/dev/null)" = "$2" ] && return 0; sleep 0.1; done
  return 1
}
typed() { tr -d '\r' <"$work/typed.txt" 2>/dev/null; }
# The macro's key records, "down VK" and "up VK" (hex), one a line.
keys_of() {
  PYTHONPATH="$here/../tools" python3 - "$1" <<'PY'
import sys
import mcr
for e in mcr.read(sys.argv[1]):
    if e.message in (mcr.KEY_DOWN, mcr.SYS_KEY_DOWN, mcr.KEY_UP, mcr.SYS_KEY_UP):
        print(("down" if e.message in (mcr.KEY_DOWN, mcr.SYS_KEY_DOWN) else "up") + " %x" % (e.low & 0xFF))
PY
}
has_typed() {  # has_typed FILE LETTERS: a key-down of each letter
  local keys c
  keys=$(keys_of "$1") || return 1
  for c in $(echo "$2" | tr a-z A-Z | grep -o .); do
    echo "$keys" | grep -qx "down $(printf '%x' "'$c")" || return 1
  done
}
no_chord_in() {  # no_chord_in FILE LETTER: no Ctrl, Alt, Shift or the letter
  local keys
  keys=$(keys_of "$1") || return 1
  ! echo "$keys" | grep -Eqx "(down|up) (10|11|12|a0|a1|a2|a3|a4|a5|$(printf '%x' "'$(echo "$2" | tr a-z A-Z)"))"
}

wine "$work/kestrow_target.exe" "$(winpath "$work/typed.txt")" >>"$work/wine.log" 2>&1 & pids+=($!)
target=$(wait_window "Kestrow target" 60)
focus_target() { xdotool windowactivate --sync "$target" 2>/dev/null; xdotool mousemove --window "$target" 50 50 click 1; sleep 0.3; }

echo "== the window: record started and stopped by the hotkey"
: >"$work/rec.mcr"
start_kestrow "$(winpath "$work/rec.mcr")"
main=$(wait_window "Kestrow 1.00" 60)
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
check "nothing of the chord is in the file" no_chord_in "$work/rec.mcr" r

echo "== the window: play by the hotkey"
python3 "$here/make_macro.py" "$work/play.mcr" type xy
focus_target
: >"$work/typed.txt"
# The window's playlist is the macro just recorded: "hi".
xdotool key ctrl+alt+shift+p
check "Play/Stop plays the playlist while another window has the focus" wait_text "$work/typed.txt" hi 10
main=$(wait_window "Kestrow 1.00" 10)
check "the window shows again after the run" test -n "$main"
wineserver -k 2>/dev/null
sleep 1
wine "$work/kestrow_target.exe" "$(winpath "$work/typed.txt")" >>"$work/wine.log" 2>&1 & pids+=($!)
target=$(wait_window "Kestrow target" 60)

echo "== --record"
focus_target
start_cli "$work/record.out" --record "$(winpath "$work/cli.mcr")"
rec=$PID
sleep 2
xdotool type --delay 80 ab
sleep 0.3
xdotool key ctrl+alt+shift+r
wait_exit "$rec" 15
check "--record ends with exit 0 at the Record/Stop hotkey (exit $CODE)" test "$CODE" = 0
check "... and writes what was typed" has_typed "$work/cli.mcr" ab
check "... with nothing of the chord" no_chord_in "$work/cli.mcr" r

focus_target
start_cli "$work/record-break.out" --record "$(winpath "$work/break.mcr")"
rec=$PID
sleep 2
xdotool type --delay 80 q
sleep 0.3
hold_ctrl_break
wait_exit "$rec" 15
check "--record ends with exit 0 at Ctrl+Break (exit $CODE)" test "$CODE" = 0
check "... and writes what was typed" has_typed "$work/break.mcr" q
check "... without the chord" bash -c "! grep -q 'down 3$' <<<'$(keys_of "$work/break.mcr")'"

echo "== --play: the hotkeys, pause and a cancel while paused"
python3 "$here/make_macro.py" "$work/long.mcr" type a wait 4000 type b
# Plays long.mcr into the focused target, its output in $1, until its first
# key has come; PLAY is its pid.
play_long() {
  focus_target
  : >"$work/typed.txt"
  start_cli "$1" --play "$(winpath "$work/long.mcr")"
  PLAY=$PID
  wait_text "$work/typed.txt" a 15
}
play_long "$work/play.out"
xdotool key ctrl+alt+shift+p
wait_exit "$PLAY" 10
check "Play/Stop ends --play as cancelled (exit $CODE)" test "$CODE" = 2
check "... before the rest played" test "$(typed)" = a

play_long "$work/pause.out"
xdotool key ctrl+alt+shift+space
sleep 0.5
check "Pause/Resume pauses --play and says so" grep -q '^kestrow: paused' "$work/pause.out"
sleep 4
check "... nothing plays while paused" test "$(typed)" = a
xdotool key ctrl+alt+shift+space
wait_exit "$PLAY" 10
check "... and resumes it to its end (exit $CODE)" test "$CODE" = 0
check "... saying so" grep -q '^kestrow: resumed' "$work/pause.out"
check "... with the rest played" test "$(typed)" = ab

for chord in hold_ctrl_break "xdotool key ctrl+Escape"; do
  play_long "$work/pause.out"
  xdotool key ctrl+alt+shift+space
  sleep 0.5
  grep -q '^kestrow: paused' "$work/pause.out" || echo "(not paused)"
  $chord
  wait_exit "$PLAY" 10
  check "${chord#xdotool key } ends a paused --play as cancelled (exit $CODE)" test "$CODE" = 2
done

echo "== hands off"
python3 "$here/make_macro.py" "$work/slow.mcr" type a wait 3000 type b
focus_target
: >"$work/typed.txt"
start_cli "$work/handsoff.out" --play --stop-on-input "$(winpath "$work/slow.mcr")"
play=$PID
wait_text "$work/typed.txt" a 15
xdotool click 1
wait_exit "$play" 10
check "--stop-on-input: the person's click cancels (exit $CODE)" test "$CODE" = 2
check "... before the rest played" test "$(typed)" = a
focus_target
: >"$work/typed.txt"
start_cli "$work/handsoff2.out" --play --stop-on-input "$(winpath "$work/play.mcr")"
wait_exit "$PID" 15
check "... and the playback's own keys never do (exit $CODE)" test "$CODE" = 0
check "... which all play" test "$(typed)" = xy

echo "== a hotkey another program holds"
wine "$work/grab_hotkey.exe" p >"$work/grab.out" 2>&1 & pids+=($!)
for _ in $(seq 100); do grep -q grabbed "$work/grab.out" && break; sleep 0.1; done
check "the other program holds Ctrl+Alt+Shift+P" grep -q grabbed "$work/grab.out"
start_kestrow
warning=$(wait_window "Warning" 30)
check "the window warns of the held hotkey" test -n "$warning"
if [ -n "$warning" ]; then
  xdotool windowactivate --sync "$warning" 2>/dev/null
  xdotool key Return
fi
main=$(wait_window "Kestrow 1.00" 10)
check "... and opens all the same" test -n "$main"
wineserver -k 2>/dev/null
sleep 1
wine "$work/grab_hotkey.exe" p >"$work/grab.out" 2>&1 & pids+=($!)
for _ in $(seq 100); do grep -q grabbed "$work/grab.out" && break; sleep 0.1; done
wine "$work/kestrow_target.exe" "$(winpath "$work/typed.txt")" >>"$work/wine.log" 2>&1 & pids+=($!)
target=$(wait_window "Kestrow target" 60)
focus_target
start_cli "$work/taken.out" --record "$(winpath "$work/taken.mcr")"
rec=$PID
sleep 2
check "--record names the held hotkey on stderr" grep -q 'Ctrl+Alt+Shift+P (Play/Stop)' "$work/taken.out"
xdotool key ctrl+alt+shift+r
wait_exit "$rec" 15
check "... and its Record/Stop hotkey still works (exit $CODE)" test "$CODE" = 0

summary "windows hotkeys end-to-end"
