#!/usr/bin/env bash
# Clicks that follow their windows, with the real kestrow.exe under Wine: a
# calculator (calc_window.exe, whose buttons keep their place in its client
# area) takes 7 * 9 = while `kestrow --record --follow-windows` records;
# the macro then plays into the calculator opened elsewhere and bigger, into
# one opened after the playback began, as before without following, and
# ends with exit 3 naming the window when no calculator comes.
# usage: win32_follow_windows_e2e.sh BUILD_DIR   (the build has kestrow.exe
#   and calc_window.exe). It runs on a private display of its own with
#   openbox (tests/with_display.sh) unless that is already where it runs.
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KESTROW_FOLLOW_DISPLAY:-}" ]; then
  KESTROW_FOLLOW_DISPLAY=1 exec bash "$here/../with_display.sh" bash "$0" "$@"
fi
. "$here/lib.sh"
build=$(cd "$1" && pwd)
new_work win-follow
wine_program "$build" calc_window.exe
out=$work/calc.txt  # the calculator's display
display_is() { [ "$(cat "$out" 2>/dev/null)" = "$1" ]; }
presses() { tr '\n' ' ' 2>/dev/null <"$out.log"; }

# start_calc X Y WIDTH HEIGHT: the calculator's window at X Y, that big;
# waits until it says where its client area is (sets CX CY).
calc=""
start_calc() {
  rm -f "$out" "$out.where" "$out.log"
  wine "$work/calc_window.exe" "$(winpath "$out")" --at "$1" "$2" --size "$3" "$4" >>"$work/wine.log" 2>&1 &
  calc=$!
  pids+=("$calc")
  wait_window "Kestrow calc" 60 >/dev/null || return 1
  for _ in $(seq 100); do [ -s "$out.where" ] && break; sleep 0.1; done
  sleep 0.5  # placed by the window manager
  read -r CX CY <"$out.where"
}
stop_calc() {
  [ -n "$calc" ] && kill "$calc" 2>/dev/null && wait "$calc" 2>/dev/null
  calc=""
  wait_gone "Kestrow calc" 10
}
# A button's middle, from the client area's top-left corner (the
# calculator's fixed layout: buttons 50x40, 5 apart, from 10,55).
button() {
  local labels="789/456*123-0C=+" before i
  before=${labels%%"$1"*}
  i=${#before}
  echo "$((CX + 10 + (i % 4) * 55 + 25)) $((CY + 55 + (i / 4) * 45 + 20))"
}
# play OUT ARG...: `kestrow --play` to its end; sets CODE.
play() {
  local log=$1
  shift
  wine "$app/kestrow.exe" --play "$@" >"$log" 2>&1 &
  PID=$!
  pids+=("$PID")
  wait_exit "$PID" "${PLAY_WAIT:-40}"
}
# The macro's window records: "X Y PROGRAM CLASS" a line, and the message
# of the record after each one's names.
window_records() {
  PYTHONPATH="$here/../tools" python3 - "$1" <<'PY'
import struct
import sys
import mcr
events = mcr.read(sys.argv[1])
i = 0
while i < len(events):
    e = events[i]
    i += 1
    if e.message != 0xA000:
        continue
    text = b""
    while i < len(events) and events[i].message == 0xA001:
        text += struct.pack("<3I", events[i].low, events[i].high, events[i].hwnd)
        i += 1
    program, _, klass = text.rstrip(b"\0").decode().partition("\n")
    after = "%#x" % events[i].message if i < len(events) else "end"
    signed = lambda v: v - (1 << 32) if v & 0x80000000 else v
    print(signed(e.high), signed(e.hwnd), program, klass, after)
PY
}
macro=$work/calc.mcr

echo "== recording 7 * 9 = into the calculator"
start_calc 100 100 300 330
check "the calculator opens and shows 0" display_is 0
rx=$CX ry=$CY
echo "the calculator's client area at $rx,$ry"
wine "$app/kestrow.exe" --record --follow-windows "$(winpath "$macro")" >"$work/record.out" 2>&1 &
rec=$!
pids+=("$rec")
sleep 3  # the recording has begun
for key in 7 '*' 9 =; do
  xdotool mousemove $(button "$key")
  sleep 0.2
  xdotool click 1
  sleep 0.4
done
sleep 0.3
hold_ctrl_break
wait_exit "$rec" 15
echo "recorded: $(tr -d '\r' <"$work/record.out")"
check "--record --follow-windows ends at Ctrl+Break with exit 0 (exit $CODE)" test "$CODE" = 0
check "... and the clicks reached the calculator: 63 (presses: $(presses))" display_is 63
records=$(window_records "$macro" 2>&1)
echo "window records:"
echo "$records"
calc_records=$(grep -c "^$rx $ry calc_window.exe KestrowCalc 0x201$" <<<"$records")
check "... a window record, the calculator's client corner and names, just before each of the four presses" \
  test "$calc_records" = 4
stop_calc

echo "== the calculator 300 px further right and down, and bigger, under another program's"
start_calc 400 400 420 450
echo "the calculator's client area at $CX,$CY"
check "... it opened where it was asked ($CX,$CY against $rx,$ry)" test $((CX - rx)) = 300 -a $((CY - ry)) = 300
# The same window of another program (another identity) over it, active.
cp "$work/calc_window.exe" "$work/other_calc.exe"
wine "$work/other_calc.exe" "$(winpath "$work/other.txt")" --at 400 400 --size 420 450 >>"$work/wine.log" 2>&1 &
other=$!
pids+=("$other")
for _ in $(seq 100); do [ -s "$work/other.txt.where" ] && break; sleep 0.1; done
sleep 1
play "$work/play-moved.out" --follow-windows "$(winpath "$macro")"
check "--play --follow-windows plays to its end (exit $CODE)" test "$CODE" = 0
check "... and the calculator, brought forward, shows 63 (presses: $(presses))" display_is 63
check "... and the other program's got no click" test ! -s "$work/other.txt.log"
kill "$other" 2>/dev/null
wait "$other" 2>/dev/null
stop_calc

echo "== the calculator opened 2 s after the playback began"
# The macro begins with the pointer's move to 7, just before the first
# click's window record: the playback has begun when the pointer leaves
# the corner it was put in.
rm -f "$out" "$out.where" "$out.log"
xdotool mousemove 3 3
wine "$app/kestrow.exe" --play --follow-windows "$(winpath "$macro")" >"$work/play-late.out" 2>&1 &
PID=$!
pids+=("$PID")
pointer_moved() { [ "$(xdotool getmouselocation | cut -d' ' -f1-2)" != "x:3 y:3" ]; }
for _ in $(seq 300); do pointer_moved && break; sleep 0.1; done
begun_without_calc() { pointer_moved && ! xdotool search --name "Kestrow calc" >/dev/null 2>&1; }
check "... the playback began with no calculator there" begun_without_calc
sleep 2
start_calc 400 400 420 450
wait_exit "$PID" 40
check "--play --follow-windows waits for it and plays to its end (exit $CODE)" test "$CODE" = 0
check "... and the calculator shows 63 (presses: $(presses))" display_is 63
stop_calc

echo "== without following"
start_calc 400 400 420 450
play "$work/play-unfollowed-moved.out" "$(winpath "$macro")"
check "--play without --follow-windows plays the recorded places: the moved calculator gets no click (exit $CODE)" \
  bash -c "[ $CODE = 0 ] && [ ! -s '$out.log' ]"
stop_calc
start_calc 100 100 300 330
play "$work/play-unfollowed.out" "$(winpath "$macro")"
check "... and one at its recorded place shows 63, as before (exit $CODE, presses: $(presses))" \
  bash -c "[ $CODE = 0 ] && [ \"\$(cat '$out')\" = 63 ]"
stop_calc

echo "== no calculator at all"
printf '[Playback]\nWindowWait=2\n' >>"$app/kestrow.ini"
play "$work/play-missing.out" --follow-windows "$(winpath "$macro")"
message=$(tr -d '\r' <"$work/play-missing.out")
echo "exit $CODE: $message"
check "--play --follow-windows ends with exit 3 when the window never comes (exit $CODE)" test "$CODE" = 3
check "... and the message names the program and the class" \
  bash -c 'grep -qF calc_window.exe <<<"$1" && grep -qF KestrowCalc <<<"$1"' _ "$message"
check "... and the wait of the settings file, 2 s" grep -qF "2 s" <<<"$message"

summary "windows follow windows end-to-end"
