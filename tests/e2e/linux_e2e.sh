#!/usr/bin/env bash
# End-to-end tests of the real Linux program on an X display.
# usage: linux_e2e.sh BUILD_DIR [MACRO_RECORDED_ON_WINDOWS]
#   (DISPLAY set; SHOTS: where screenshots go)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$(cd "$1" && pwd)
windowsMacro=${2:-}
work=$(mktemp -d /tmp/kestrow-linux-e2e.XXXXXX)
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
SHOTS=${SHOTS:-$work/shots}
mkdir -p "$SHOTS" "$work/Kestrow App" "$work/My Macros"
app="$work/Kestrow App/kestrow"
cp "$build/kestrow" "$app"
cd "$work"
pids=()

start_kestrow() { "$app" "$@" >>"$work/kestrow.log" 2>&1 & pids+=($!); }

echo "== no display"
check "without an X display the program says so and ends" \
  bash -c "out=\$(env -u DISPLAY -u WAYLAND_DISPLAY '$app' 2>&1); [ \$? -eq 1 ] && echo \"\$out\" | grep -q 'Cannot open the X display'"

echo "== first start"
start_kestrow
dialog=$(wait_window "Set file associations \\(shell integration\\)" 30)
check "the association dialog comes on the first start" test -n "$dialog"
check "kestrow.ini beside the program counts the first start" grep -q '^Start=1' "$work/Kestrow App/kestrow.ini"
check "the main window waits until the dialog is closed" bash -c '! xdotool search --onlyvisible --name "Kestrow 1.00" >/dev/null'
shot linux-association-dialog
geometry "$dialog"
xdotool mousemove $((WX + 218 + 61)) $((WY + 78 + 12)) click 1  # OK
main=$(wait_window "Kestrow 1.00")
check "the main window opens after OK" test -n "$main"
check "OK makes the program the default for macro files" \
  grep -q '^application/x-mcrfile-velmor=kestrow-mcrFile_Velmor.desktop' "$XDG_CONFIG_HOME/mimeapps.list"
check "the desktop entry starts the program, path quoted" \
  grep -qF "Exec=\"$app\" %f" "$XDG_DATA_HOME/applications/kestrow-mcrFile_Velmor.desktop"
shot linux-main-window
exit_kestrow

echo "== command-line files, Play, Delete"
python3 "$here/make_macro.py" "$work/My Macros/First macro.mcr" click 750 675 type ab
python3 "$here/make_macro.py" "$work/My Macros/Second macro.mcr" click 750 675 type cd
"$build/kestrow_x11_target" "$work/typed.txt" & pids+=($!)
wait_window "Kestrow target" >/dev/null
(cd "$work/My Macros" && "$app" "First macro.mcr" "$work/My Macros/Second macro.mcr" >>"$work/kestrow.log" 2>&1 &)
main=$(wait_window "Kestrow 1.00")
check "a later start shows no dialog and counts 2" grep -q '^Start=2' "$work/Kestrow App/kestrow.ini"
shot linux-command-line
click_main "$main" 567 52  # Play
for _ in $(seq 100); do [ "$(cat "$work/typed.txt" 2>/dev/null)" = abcd ] && break; sleep 0.1; done
check "Play plays the command-line macros, a bare name and a full path, in order" \
  test "$(cat "$work/typed.txt" 2>/dev/null)" = abcd
main=$(wait_window "Kestrow 1.00" 10)
check "the main window shows again after the run" test -n "$main"
sleep 0.3
check "... as the active window" bash -c "[ \"\$(xdotool getactivewindow)\" = '$main' ]"
click_main "$main" 100 22  # the first entry
xdotool key Delete
sleep 0.3
click_main "$main" 567 52  # Play
for _ in $(seq 100); do [ "$(cat "$work/typed.txt" 2>/dev/null)" = abcdcd ] && break; sleep 0.1; done
check "Delete takes the entry out of the playlist" test "$(cat "$work/typed.txt" 2>/dev/null)" = abcdcd
main=$(wait_window "Kestrow 1.00" 10)
click_main "$main" 567 73  # Add
sleep 1  # the file dialog takes the typed path in its name field
xdotool type --delay 20 "$work/My Macros/First macro.mcr"
xdotool key Return
sleep 0.5
click_main "$main" 567 52  # Play
for _ in $(seq 100); do [ "$(cat "$work/typed.txt" 2>/dev/null)" = abcdcdcdab ] && break; sleep 0.1; done
check "Add appends a chosen file to the playlist" test "$(cat "$work/typed.txt" 2>/dev/null)" = abcdcdcdab
exit_kestrow

echo "== New over an existing macro, Record, typing, Stop"
python3 "$here/make_macro.py" "$work/recorded.mcr" type q
start_kestrow
main=$(wait_window "Kestrow 1.00")
check "File, New asks for a name and takes it" new_macro "$main" recorded.mcr
check "New asks before naming an existing macro" bash -c 'id=$(xdotool search --onlyvisible --name "^Warning$" | head -1) && [ -n "$id" ]'
xdotool key y
wait_gone "^Warning$" 5
record_typed "$main"
sleep 0.5
check "Stop writes the file New asked about" python3 "$here/check_typed.py" "$work/recorded.mcr"
check "a typed .mcr is not doubled" test ! -e "$work/recorded.mcr.mcr"
shot linux-after-recording
exit_kestrow

echo "== a new file named on the command line keeps its name"
start_kestrow newmacro.mcr
main=$(wait_window "Kestrow 1.00")
record_typed "$main"
check "Record and Stop write the file named on the command line" wait_file "$work/newmacro.mcr" 5
check "no nameless file is written" test ! -e "$work/.mcr"
exit_kestrow

echo "== Ctrl+Break held through a fast playback cancels it"
: >"$work/typed.txt"
fast_macro "$work/fast.mcr"
start_kestrow "$work/fast.mcr"
main=$(wait_window "Kestrow 1.00")
click_main "$main" 567 52  # Play
sleep 0.8
hold_ctrl_break
main=$(wait_window "Kestrow 1.00" 10)
check "the playback stops within a few events of the press" stopped_soon_after_break "$work/typed.txt"
check "the window comes back after the cancelled run" test -n "$main"
check "the window offers no maximise button" \
  bash -c "! xprop -id $main _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE"
exit_kestrow

echo "== Ctrl+Break on the window ends a recording"
start_kestrow "$work/recorded.mcr"
main=$(wait_window "Kestrow 1.00")
rm -f "$work/recorded.mcr"
click_main "$main" 568 10  # Record
click_main "$main" 200 60  # the window has the keyboard
xdotool key ctrl+Pause
check "Ctrl+Break writes the macro file without Stop" wait_file "$work/recorded.mcr" 5
exit_kestrow

echo "== the session ends during a recording"
rm -f "$work/ending.mcr"
start_kestrow "$work/ending.mcr"
main=$(wait_window "Kestrow 1.00")
record_typed_no_stop() {  # Record, a click into the target, x y z typed
  click_main "$1" 568 10
  xdotool mousemove 750 675 click 1
  sleep 0.3
  xdotool type --delay 120 xyz
  sleep 0.5
}
record_typed_no_stop "$main"
pkill -TERM -f "^$app $work/ending.mcr"
wait_gone "Kestrow 1.00" 10
check "the recording is written when the session ends" python3 "$here/check_typed.py" "$work/ending.mcr"

echo "== the display goes away during a recording"
rm -f "$work/lost.mcr"
(
  export DISPLAY=:${KESTROW_LOST_DISPLAY:-79}
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  "$app" "$work/lost.mcr" >"$work/lost.log" 2>&1 &
  kestrow=$!
  main=$(wait_window "Kestrow 1.00")
  click_main "$main" 568 10  # Record
  xdotool mousemove 700 700 type --delay 100 xyz
  sleep 0.5
  kill "$xvfb"
  wait "$kestrow"
  echo "exit $?" >>"$work/lost.log"
)
echo "the program said: $(cat "$work/lost.log")"
check "the program ends with a clear message when the display goes" \
  grep -q "^kestrow: .*; the [0-9]* events recorded so far were saved to $work/lost.mcr$" "$work/lost.log"
check "... having written the keys recorded so far" \
  python3 -c "
import struct, sys
d = open('$work/lost.mcr', 'rb').read()
keys = [struct.unpack('<5I', d[i:i + 20])[1] & 0xFF for i in range(0, len(d) - 19, 20) if struct.unpack('<5I', d[i:i + 20])[0] == 0x100]
print('key downs:', [chr(k) for k in keys])
sys.exit(0 if keys == [0x58, 0x59, 0x5A] else 1)"

echo "== the command-line player"
run_player() { "$app" "$@"; }
player_path() { echo "$1"; }
PLAYER_STARTS_AT_ONCE=1 player_scenarios "$work" "$work/typed.txt"
check "--play without a display ends with 1 and says so" \
  bash -c "out=\$(env -u DISPLAY -u WAYLAND_DISPLAY '$app' --play '$work/ab.mcr' 2>&1); [ \$? -eq 1 ] && echo \"\$out\" | grep -q 'Cannot open the X display'"

if [ -n "$windowsMacro" ] && [ -f "$windowsMacro" ]; then
  echo "== a macro recorded by the Windows program"
  : >"$work/typed.txt"
  cp "$windowsMacro" "$work/from-windows.mcr"
  start_kestrow "$work/from-windows.mcr"
  main=$(wait_window "Kestrow 1.00")
  click_main "$main" 567 52  # Play
  for _ in $(seq 100); do grep -q xyz "$work/typed.txt" 2>/dev/null && break; sleep 0.1; done
  check "a macro recorded on Windows types the same keys here" grep -q xyz "$work/typed.txt"
  wait_window "Kestrow 1.00" 10 >/dev/null
  exit_kestrow
fi

kill "${pids[@]}" 2>/dev/null
summary "linux end-to-end"
