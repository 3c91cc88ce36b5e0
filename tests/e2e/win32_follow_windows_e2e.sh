#!/usr/bin/env bash
# Clicks that follow their windows, with the real kestrow.exe under Wine. A
# calculator (calc_window.exe, whose buttons keep their place in its client
# area, and which notes the place of every press it gets) takes 7 * 9 =
# clicked and - 3 Enter typed while `kestrow --record --follow-windows`
# records, and a click on the bare desktop added. The macro then plays into
# the calculator opened elsewhere and bigger under another program's, opened
# after the playback began, beside a dialog of its own of the same class,
# minimised, as before without following. A click in the calculator's menu
# is recorded and played with it moved. The macro stops before any click,
# with exit 3 and a message that says why, where the calculator lies partly
# off the screen, is made smaller, lies under a window always on top, or
# never comes; a window that covers the whole desktop below the others
# ("the catcher") notes any click that would land beside the calculator.
# Then Kestrow's own window during a recording (its File menu, Tab, Space,
# Alt+Tab away, Alt+F4), with the window's Record and with --record beside
# it; hands off with the macro's own Alt+letter; and the time the window's
# message about a window that never came takes.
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
# Other programs with the same window: another identity.
cp "$work/calc_window.exe" "$work/other_calc.exe"
cp "$work/calc_window.exe" "$work/catcher.exe"
# settings [LINES]: the settings file, past the first start.
settings() { printf '[Stat]\nStart=5\n%b' "${1:-}" >"$app/kestrow.ini"; }
out=$work/calc.txt  # the calculator's display
display_is() { [ "$(cat "$out" 2>/dev/null)" = "$1" ]; }
# What a window noted: the buttons that acted, and the places of its presses.
log_of() { tr '\n' ' ' 2>/dev/null <"$1.log"; }
presses_of() { tr '\n' ' ' 2>/dev/null <"$1.presses" | sed 's/ $//'; }
no_presses() { [ ! -s "$1.presses" ]; }

# start_window PROGRAM OUTPUT X Y WIDTH HEIGHT [OPTION...]: a calculator
# window of PROGRAM; waits until it says where its client area is (sets AX
# AY AW AH) and the window manager has placed it. A title of its own tells
# it from the others.
start_window() {
  local program=$1 output=$2 x=$3 y=$4 w=$5 h=$6 title
  shift 6
  title="Kestrow $(basename "$output")"
  rm -f "$output" "$output".*
  wine "$work/$program" "$(winpath "$output")" --at "$x" "$y" --size "$w" "$h" --title "$title" "$@" \
    >>"$work/wine.log" 2>&1 &
  pids+=($!)
  LAST=$!
  for _ in $(seq 200); do [ -s "$output.where" ] && break; sleep 0.1; done
  wait_window "^$title\$" 60 >/dev/null || return 1
  sleep 0.5  # placed by the window manager
  read -r AX AY AW AH <"$output.where"
}
calc="" other="" catcher=""
start_calc() {  # the calculator: its client area at CX CY, CW x CH
  start_window calc_window.exe "$out" "$@" || return 1
  calc=$LAST CX=$AX CY=$AY CW=$AW CH=$AH
}
stop() {  # stop PID: a window's program, ended
  [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null
  return 0
}
stop_calc() {
  stop "$calc"
  calc=""
  wait_gone "^Kestrow calc.txt" 10
}
# The catcher: a window as big as the screen, below the others.
start_catcher() {
  start_window catcher.exe "$work/catcher.txt" 0 0 1280 1024 || return 1
  catcher=$LAST
}
stop_catcher() {
  stop "$catcher"
  catcher=""
}
# A button's middle on the desktop, from a client area's top-left corner
# (the calculator's fixed layout: buttons 50x40, 5 apart, from 10,55).
button() {  # button LABEL [X Y]: of the calculator at X Y (CX CY)
  local labels="789/456*123-0C=+" before i x=${2:-$CX} y=${3:-$CY}
  before=${labels%%"$1"*}
  i=${#before}
  echo "$((x + 10 + (i % 4) * 55 + 25)) $((y + 55 + (i / 4) * 45 + 20))"
}
# The places of the macro's four clicks on the calculator at X Y.
clicks_at() { echo "$(button 7 "$1" "$2") $(button '*' "$1" "$2") $(button 9 "$1" "$2") $(button = "$1" "$2")"; }
# play OUT ARG...: `kestrow --play` to its end; sets CODE and TOOK (ms).
play() {
  local log=$1 start
  shift
  start=$(date +%s%N)
  wine "$app/kestrow.exe" --play "$@" >"$log" 2>&1 &
  PID=$!
  pids+=("$PID")
  wait_exit "$PID" "${PLAY_WAIT:-40}"
  TOOK=$((($(date +%s%N) - start) / 1000000))
}
# A macro's records, a line each: "window X Y PROGRAM CLASS KIND WIDTH
# HEIGHT" (a window record with its shape and names), "desktop", "press X
# Y" and "release X Y" of the left button, "key VK" of a key going down.
records() {
  PYTHONPATH="$here/../tools" python3 - "$1" <<'PY'
import struct
import sys
import mcr
events = mcr.read(sys.argv[1])
signed = lambda v: v - (1 << 32) if v & 0x80000000 else v
i = 0
while i < len(events):
    e = events[i]
    i += 1
    if e.message == 0xA000:
        shape = "- - -"
        if i < len(events) and events[i].message == 0xA002:
            shape = "%d %d %d" % (events[i].low, events[i].high, events[i].hwnd)
            i += 1
        text = b""
        while i < len(events) and events[i].message == 0xA001:
            text += struct.pack("<3I", events[i].low, events[i].high, events[i].hwnd)
            i += 1
        program, _, klass = text.rstrip(b"\0").decode().partition("\n")
        print("window", signed(e.high), signed(e.hwnd), program or "-", klass or "-", shape)
    elif e.message == 0xA003:
        print("desktop")
    elif e.message in (0x201, 0x202):
        print("press" if e.message == 0x201 else "release", e.low, e.high)
    elif e.message in (0x100, 0x104):
        print("key %#x" % e.vk)
PY
}
macro=$work/calc.mcr
desk="40 990"  # the bare desktop's place the recording clicks

echo "== recording 7 * 9 = clicked, - 3 Enter typed, and a click on the desktop"
settings
start_calc 100 100 300 330
check "the calculator opens and shows 0" display_is 0
rx=$CX ry=$CY rw=$CW rh=$CH
echo "the calculator's client area at $rx,$ry, $rw x $rh"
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
for key in minus 3 Return; do
  xdotool key "$key"
  sleep 0.3
done
hold_ctrl_break
wait_exit "$rec" 15
echo "recorded: $(tr -d '\r' <"$work/record.out")"
check "--record --follow-windows ends at Ctrl+Break with exit 0 (exit $CODE)" test "$CODE" = 0
check "... and the clicks and keys reached the calculator: 60 ($(log_of "$out"))" display_is 60
recorded=$(records "$macro" 2>&1)
echo "$recorded" | sed 's/^/  /'
expected="window $rx $ry calc_window.exe KestrowCalc 0 $rw $rh"
check "... a window record, the calculator's client corner, names, kind (no dialog) and size, before each press" \
  test "$(grep -E '^(window|desktop)' <<<"$recorded" | tr '\n' '|')" = "$expected|$expected|$expected|$expected|"
check "... none for the keys, which went to the same window; Ctrl+Break left out" \
  test "$(grep '^key' <<<"$recorded" | tr '\n' ' ')" = "key 0xbd key 0x33 key 0xd "
stop_calc
# The bare X desktop is no window of Wine's: a click there never reaches the
# hooks. The macro gets one as a recording on Windows has it: a desktop
# record, then the click.
PYTHONPATH="$here/../tools" python3 - "$macro" $desk <<'PY'
import sys
import mcr
events = mcr.read(sys.argv[1])
x, y, t = int(sys.argv[2]), int(sys.argv[3]), events[-1].time + 300
mcr.write(sys.argv[1], events + [(0xA003, 0, 0, t), (mcr.MOUSE_MOVE, x, y, t), (mcr.LEFT_DOWN, x, y, t + 50),
                                 (mcr.LEFT_UP, x, y, t + 100)])
PY

# Every click the macro has for the calculator, moved to the calculator at
# CX CY: the places its presses note.
landed_moved() { [ "$(presses_of "$out")" = "$(clicks_at "$CX" "$CY")" ]; }

echo "== the calculator 300 px further right and down, and bigger, under another program's; the desktop's click not moved"
start_catcher
echo "the catcher's client area at $AX,$AY, $AW x $AH"
start_calc 400 400 420 450
echo "the calculator's client area at $CX,$CY"
check "... it opened where it was asked ($CX,$CY against $rx,$ry)" test $((CX - rx)) = 300 -a $((CY - ry)) = 300
# The same window of another program (another identity) over it, active.
start_window other_calc.exe "$work/other.txt" 400 400 420 450
other=$LAST
play "$work/play-moved.out" --follow-windows "$(winpath "$macro")"
check "--play --follow-windows plays to its end (exit $CODE)" test "$CODE" = 0
check "... the calculator, brought forward, shows 60 ($(log_of "$out"))" display_is 60
check "... every click landed on its button, moved: $(presses_of "$out")" landed_moved
check "... the other program's got none" no_presses "$work/other.txt"
check "... and the desktop's click landed where it was recorded, not moved: $(presses_of "$work/catcher.txt")" \
  test "$(presses_of "$work/catcher.txt")" = "$desk"
stop "$other"
stop_calc
stop_catcher

echo "== the calculator opened 2 s after the playback began"
# The macro begins with the pointer's move to 7, just before the first
# click's window record: the playback has begun when the pointer leaves
# the corner it was put in.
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
check "... and the calculator shows 60 ($(log_of "$out"))" display_is 60
check "... every click on its button: $(presses_of "$out")" landed_moved
stop_calc

echo "== a dialog of the calculator's own, of the same class, where the calculator was recorded"
# Above the calculator among the windows of its program and class, and just
# where the recorded clicks were: a player that took the topmost would
# click into it.
start_calc 400 400 420 450 --dialog 100 100
read -r dx dy _ <"$out.dialog.where"
echo "the calculator at $CX,$CY, its dialog at $dx,$dy"
play "$work/play-dialog.out" --follow-windows "$(winpath "$macro")"
check "--play --follow-windows plays to its end (exit $CODE)" test "$CODE" = 0
check "... into the calculator, not its dialog: 60 ($(log_of "$out"))" display_is 60
check "... every click on its button: $(presses_of "$out")" landed_moved
check "... the dialog got no click ($(presses_of "$out.dialog")) and no key ($(log_of "$out.dialog"))" \
  bash -c "[ ! -s '$out.dialog.presses' ] && [ ! -s '$out.dialog.log' ]"
stop_calc

echo "== minimised by the window manager"
start_calc 400 400 420 450
xdotool windowminimize "$(wait_window "^Kestrow calc.txt$" 1)"
for _ in $(seq 50); do read -r mx _ <"$out.where"; [ "$mx" -le -32000 ] 2>/dev/null && break; sleep 0.1; done
check "... the calculator is minimised (Wine puts it at $mx)" test "$mx" -le -32000 2>/dev/null
play "$work/play-minimised.out" --follow-windows "$(winpath "$macro")"
read -r CX CY _ <"$out.where"
echo "restored at $CX,$CY"
check "--play --follow-windows restores it and plays to its end (exit $CODE)" test "$CODE" = 0
check "... the clicks landed on its buttons, where it is restored: $(presses_of "$out")" landed_moved
check "... and the keys after them reached it: 60 ($(log_of "$out"))" display_is 60
stop_calc

echo "== without following"
start_calc 400 400 420 450
play "$work/play-unfollowed-moved.out" "$(winpath "$macro")"
check "--play without --follow-windows plays the recorded places: the moved calculator gets no click (exit $CODE)" \
  bash -c "[ $CODE = 0 ] && [ ! -s '$out.presses' ]"
stop_calc
start_calc 100 100 300 330
play "$work/play-unfollowed.out" "$(winpath "$macro")"
check "... and one at its recorded place shows 60, as before (exit $CODE, $(log_of "$out"))" \
  bash -c "[ $CODE = 0 ] && [ \"\$(cat '$out')\" = 60 ]"
stop_calc

echo "== a click in the calculator's menu"
# A menu is a window of its own: the click on its item gets the menu's
# window record, and follows the menu where it opens.
menu=$work/menu.mcr
start_calc 100 100 300 330 --menu
mx=$CX my=$CY
wine "$app/kestrow.exe" --record --follow-windows "$(winpath "$menu")" >"$work/record-menu.out" 2>&1 &
rec=$!
pids+=("$rec")
sleep 3
xdotool mousemove $((mx + 15)) $((my - 10)) click 1  # Keys, on the menu bar
sleep 0.8
xdotool mousemove $((mx + 20)) $((my + 9)) click 1  # its first item, 7
sleep 0.6
hold_ctrl_break
wait_exit "$rec" 15
recorded=$(records "$menu")
echo "$recorded" | sed 's/^/  /'
check "--record --follow-windows: the calculator took 7 from its menu ($(log_of "$out"))" test "$(log_of "$out")" = "menu 7 "
check "... the press on the menu bar has the calculator's window record, the one on the item the menu's" \
  test "$(grep '^window' <<<"$recorded" | cut -d' ' -f4-6 | tr '\n' '|')" = "calc_window.exe KestrowCalc 0|calc_window.exe #32768 1|"
stop_calc
start_calc 400 300 300 330 --menu
play "$work/play-menu.out" --follow-windows "$(winpath "$menu")"
check "--play --follow-windows with the calculator 300 px right and 200 px down chooses 7 from its menu (exit $CODE, $(log_of "$out"))" \
  bash -c "[ $CODE = 0 ] && [ \"\$(tr '\n' ' ' 2>/dev/null <'$out.log')\" = 'menu 7 ' ]"
stop_calc

# The cases where no click may go: each ends before it, with exit 3, the
# message that names why, in WindowWait's time.
settings '[Playback]\nWindowWait=2\n'
# The time (ms) of the macro's window record N (1, 2, ...): where a wait
# for that window begins.
record_ms() {
  PYTHONPATH="$here/../tools" python3 -c '
import sys, mcr
print([e.time for e in mcr.read(sys.argv[1]) if e.message == 0xA000][int(sys.argv[2]) - 1])' "$macro" "$1"
}
# refused WHAT MESSAGE [N]: the last --play ended with exit 3 and MESSAGE
# about 2 s after window record N (1) was due, and no click reached the
# calculator or the catcher (beyond those listed in $LANDED).
refused() {
  local message due
  message=$(tr -d '\r' <"$work/play-$1.out")
  due=$(record_ms "${3:-1}")
  echo "exit $CODE after $TOOK ms, the wait from $due ms on: $message"
  check "--play --follow-windows stops with exit 3 ($1, exit $CODE)" test "$CODE" = 3
  check "... the message says why: $2" grep -qF -- "$2" <<<"$message"
  check "... WindowWait, 2 s, after the wait began ($((TOOK - due)) ms, Wine's start included)" \
    test $((TOOK - due)) -ge 2000 -a $((TOOK - due)) -lt 3500
  check "... the clicks that landed: ${LANDED:-none} (the calculator's: $(presses_of "$out"), the catcher's: $(presses_of "$work/catcher.txt"))" \
    bash -c "[ \"\$(tr '\n' ' ' 2>/dev/null <'$out.presses' | sed 's/ \$//')\" = '${LANDED:-}' ] && [ ! -s '$work/catcher.txt.presses' ]"
  LANDED=""
}
moved_to() {  # moved_to X Y: the calculator's window put there (the window manager would not)
  xdotool windowmove "$(wait_window "^Kestrow calc.txt$" 1)" "$1" "$2"
  for _ in $(seq 50); do read -r CX CY _ <"$out.where"; [ "$CX $CY" = "$1 $2" ] && break; sleep 0.1; done
  sleep 0.3
}

echo "== partly off the screen, on the left"
start_catcher
start_calc 400 300 300 330
moved_to -150 300
echo "the calculator at $CX,$CY: its 7 at $(button 7)"
play "$work/play-off-left.out" --follow-windows "$(winpath "$macro")"
refused off-left "the place $(button 7 | sed 's/ /, /') of its click lies off the screen"
stop_calc

echo "== partly off the screen, on the right"
start_calc 400 300 300 330
moved_to 1150 300
echo "the calculator at $CX,$CY: its 7 at $(button 7), its * at $(button '*')"
play "$work/play-off-right.out" --follow-windows "$(winpath "$macro")"
LANDED=$(button 7)
refused off-right "the place $(button '*' | sed 's/ /, /') of its click lies off the screen" 2
stop_calc

echo "== made smaller: its buttons outside the window"
start_calc 400 400 300 90
echo "the calculator at $CX,$CY, $CW x $CH: its 7 at $(button 7)"
play "$work/play-smaller.out" --follow-windows "$(winpath "$macro")"
refused smaller "the place $(button 7 | sed 's/ /, /') of its click lies outside the window"
stop_calc
stop_catcher

echo "== under a window always on top"
start_calc 400 400 420 450
start_window other_calc.exe "$work/other.txt" 380 380 460 490 --topmost
other=$LAST
play "$work/play-covered.out" --follow-windows "$(winpath "$macro")"
refused covered "is covered by program \"other_calc.exe\", class \"KestrowCalc\""
check "... and the window on top got none either" no_presses "$work/other.txt"
stop "$other"
stop_calc

echo "== no calculator at all"
play "$work/play-missing.out" --follow-windows "$(winpath "$macro")"
refused missing "The window of program \"calc_window.exe\", class \"KestrowCalc\" did not appear within 2 s"

# A macro's presses that went anywhere but the calculator's buttons, and
# its window records of any program but the calculator's: what of
# Kestrow's own a recording kept.
kestrows_in() {
  local recorded
  recorded=$(records "$1")
  grep '^window' <<<"$recorded" | grep -v "^window .* calc_window.exe KestrowCalc "
  grep '^press' <<<"$recorded" | while read -r _ x y; do
    for b in 7 '*' 9 =; do [ "$x $y" = "$(button "$b")" ] && continue 2; done
    echo "press $x $y"
  done
}
# The person, during a recording, with Kestrow's window WIN open: 7 on the
# calculator, Kestrow's File menu opened and closed, a click into its list,
# Space and Tab there, Alt+Tab away, * 9 = and Alt+D on the calculator, and
# Alt+F4 on Kestrow's window, which closes it.
use_kestrow_between() {
  local win=$1 b
  xdotool mousemove $(button 7) click 1
  sleep 0.4
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool mousemove $(client_point "$win" 15 -10) click 1  # File
  sleep 0.6
  xdotool key Escape
  sleep 0.3
  click_main "$win" 200 60  # the list
  xdotool key space
  sleep 0.2
  xdotool key Tab
  sleep 0.2
  xdotool key alt+Tab
  sleep 0.6
  for b in '*' 9 =; do
    xdotool mousemove $(button "$b") click 1
    sleep 0.4
  done
  xdotool key alt+d
  sleep 0.3
  xdotool windowactivate --sync "$win" 2>/dev/null
  sleep 0.3
  xdotool key alt+F4
  wait_gone "Kestrow 1.00" 15
}

echo "== Kestrow's own window during its own recording"
settings '[Playback]\nFollowWindows=1\n'
start_calc 700 100 300 330
own=$work/own.mcr
wine "$app/kestrow.exe" "$(winpath "$own")" >>"$work/wine.log" 2>&1 &
gui=$!
pids+=("$gui")
main=$(wait_window "Kestrow 1.00" 60)
sleep 1
click_main "$main" 568 10  # Record
use_kestrow_between "$main"
wait_exit "$gui" 15
shot follow-own-recording
echo "recorded:"; records "$own" | sed 's/^/  /'
check "Alt+F4 on Kestrow's window ends its recording and writes the file (exit $CODE)" test -s "$own"
check "... the calculator got every click: 63 ($(log_of "$out"))" display_is 63
check "... the file holds the calculator's four presses, each with its window record" \
  test "$(records "$own" | grep -cE "^press|^window .* calc_window.exe KestrowCalc ")" = 8
check "... and the calculator's Alt+D, after the Alt+Tab away from Kestrow: $(records "$own" | grep '^key' | tr '\n' ' ')" \
  grep -qE '^key 0x(12|a4) key 0x44 $' <<<"$(records "$own" | grep '^key' | tr '\n' ' ')"
check "... and nothing of Kestrow's: no other key, no press and no window record of its ($(kestrows_in "$own" | tr '\n' ' '))" \
  test -z "$(kestrows_in "$own")"
stop_calc

echo "== Kestrow's window beside --record"
start_calc 700 100 300 330
beside=$work/beside.mcr
wine "$app/kestrow.exe" >>"$work/wine.log" 2>&1 &
gui=$!
pids+=("$gui")
main=$(wait_window "Kestrow 1.00" 60)
wine "$app/kestrow.exe" --record --follow-windows "$(winpath "$beside")" >"$work/beside.out" 2>&1 &
rec=$!
pids+=("$rec")
sleep 3
use_kestrow_between "$main"
wait_exit "$gui" 15
xdotool windowactivate --sync "$(wait_window "^Kestrow calc.txt$" 1)" 2>/dev/null  # for the Ctrl+Break
hold_ctrl_break
wait_exit "$rec" 15
echo "recorded:"; records "$beside" | sed 's/^/  /'
check "--record ends at Ctrl+Break (exit $CODE); the calculator got every click: 63 ($(log_of "$out"))" \
  bash -c "[ $CODE = 0 ] && [ \"\$(cat '$out')\" = 63 ]"
check "... the file holds the calculator's four presses, each with its window record" \
  test "$(records "$beside" | grep -cE "^press|^window .* calc_window.exe KestrowCalc ")" = 8
check "... and the calculator's Alt+D: $(records "$beside" | grep '^key' | tr '\n' ' ')" \
  grep -qE '^key 0x(12|a4) key 0x44 $' <<<"$(records "$beside" | grep '^key' | tr '\n' ' ')"
check "... and nothing of Kestrow's window ($(kestrows_in "$beside" | tr '\n' ' '))" test -z "$(kestrows_in "$beside")"
stop_calc

echo "== hands off: the macro's own Alt+letter, with the pointer elsewhere"
# The calculator's Alt+D hides its dialog and shows it again, under the
# pointer, which the person left over the dialog, far from where the
# playback puts Wine's pointer.
settings
start_calc 100 500 300 330 --dialog 700 250
hands=$work/hands.mcr
python3 "$here/make_macro.py" "$hands" gap 100 click $(button 7) \
  raw 0x104 0x3812 1 0 raw 0x104 0x2044 1 0 raw 0x105 0x2044 1 0 raw 0x101 0x3812 1 0 wait 400 \
  raw 0x104 0x3812 1 0 raw 0x104 0x2044 1 0 raw 0x105 0x2044 1 0 raw 0x101 0x3812 1 0 wait 400 type 8 \
  raw 0x100 0x1C0D 1 0 raw 0x101 0x1C0D 1 0
xdotool mousemove 780 300
sleep 0.3
play "$work/hands.out" --stop-on-input "$(winpath "$hands")"
check "--play --stop-on-input plays the macro's Alt+D twice to its end (exit $CODE)" test "$CODE" = 0
check "... and every key after it reached the calculator ($(log_of "$out"))" test "$(log_of "$out")" = "7 key 8 key = "
dialog_shown() { wait_window "^Kestrow calc.txt dialog$" 2 >/dev/null; }
check "... the dialog is shown again, as the macro left it" dialog_shown
python3 "$here/make_macro.py" "$hands" click $(button 7) wait 4000 type 8
: >"$out.log"
(sleep 1.5; for i in $(seq 10); do xdotool mousemove $((780 + 4 * i)) $((300 + 3 * i)); sleep 0.03; done) &
play "$work/hands-moved.out" --stop-on-input "$(winpath "$hands")"
check "... and the person's own move over a window still cancels (exit $CODE; $(log_of "$out"))" \
  bash -c "[ $CODE = 2 ] && [ \"\$(tr '\n' ' ' 2>/dev/null <'$out.log')\" = '7 ' ]"
stop_calc

echo "== the window's message about a window that never came"
settings '[Playback]\nFollowWindows=1\nWindowWait=2\n'
wine "$app/kestrow.exe" "$(winpath "$macro")" >>"$work/wine.log" 2>&1 &
gui=$!
pids+=("$gui")
main=$(wait_window "Kestrow 1.00" 60)
sleep 1
geometry "$main"
xdotool mousemove $(client_point "$main" 567 52)  # Play
sleep 0.3
start=$(date +%s%N)
xdotool click 1
box=$(wait_window "^Kestrow$" 20)
took=$((($(date +%s%N) - start) / 1000000))
due=$(record_ms 1)
echo "the message after $took ms, the wait from $due ms on"
shot follow-window-message
check "Play stops with a message when the calculator never comes" test -n "$box"
check "... WindowWait, 2 s, after the wait began ($((took - due)) ms)" test $((took - due)) -ge 2000 -a $((took - due)) -lt 3000
[ -n "$box" ] && xdotool windowactivate --sync "$box" 2>/dev/null && xdotool key Return
exit_kestrow

summary "windows follow windows end-to-end"
