#!/usr/bin/env bash
# End-to-end tests of the real kestrow.exe under Wine on an X display.
# usage: win32_e2e.sh BUILD_DIR   (DISPLAY set; SHOTS: where screenshots go)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/kestrow-win-e2e.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
SHOTS=${SHOTS:-$work/shots}
mkdir -p "$SHOTS"
app="$work/Kestrow App"
mkdir -p "$app" "$work/My Macros"
cp "$build/kestrow.exe" "$app/"
cp "$build/kestrow_target.exe" "$build/end_session.exe" "$work/"
cd "$work"
wine wineboot -i >/dev/null 2>&1
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

start_kestrow() { wine "$app/kestrow.exe" "$@" >>"$work/wine.log" 2>&1 & }

echo "== first start"
start_kestrow
dialog=$(wait_window "Set file associations \\(shell integration\\)" 90)
check "the association dialog comes on the first start" test -n "$dialog"
check "kestrow.ini beside the program counts the first start" grep -q '^Start=1' "$app/kestrow.ini"
check "the main window waits until the dialog is closed" bash -c '! xdotool search --onlyvisible --name "Kestrow 1.00" >/dev/null'
shot win32-association-dialog
geometry "$dialog"
xdotool mousemove $((WX + 218 + 61)) $((WY + 78 + 12)) click 1  # OK
main=$(wait_window "Kestrow 1.00")
check "the main window opens after OK" test -n "$main"
check "OK binds .mcr to the program's class" bash -c "wine reg query 'HKCR\\.mcr' /ve | grep -q mcrFile_Velmor"
check "the open command quotes the program path" \
  bash -c "wine reg query 'HKCR\\mcrFile_Velmor\\shell\\Open\\Command' /ve | grep -qF '\"$(winpath "$app")\\kestrow.exe\" \"%1\"'"
shot win32-main-window
exit_kestrow

echo "== command-line files and Play"
python3 "$here/make_macro.py" "$work/My Macros/First macro.mcr" click 750 675 type ab
python3 "$here/make_macro.py" "$work/My Macros/Second macro.mcr" click 750 675 type cd
short=$(winpath "$(winepath -s "$work/My Macros/First macro.mcr")")
wine "$work/kestrow_target.exe" "$(winpath "$work/typed.txt")" >>"$work/wine.log" 2>&1 &
wait_window "Kestrow target" >/dev/null
start_kestrow "$short" "$(winpath "$work/My Macros/Second macro.mcr")"
main=$(wait_window "Kestrow 1.00")
check "a later start shows no dialog and counts 2" grep -q '^Start=2' "$app/kestrow.ini"
check "no association dialog on the second start" \
  bash -c '! xdotool search --onlyvisible --name "Set file associations" >/dev/null'
shot win32-command-line
click_main "$main" 567 52  # Play
for _ in $(seq 100); do [ "$(cat "$work/typed.txt" 2>/dev/null)" = abcd ] && break; sleep 0.1; done
check "Play plays both command-line macros, short alias and quoted path, in order" \
  test "$(cat "$work/typed.txt" 2>/dev/null)" = abcd
main=$(wait_window "Kestrow 1.00" 10)
check "the main window shows again after the run" test -n "$main"
sleep 0.3
check "... as the active window" bash -c "[ \"\$(xdotool getactivewindow)\" = '$main' ]"
exit_kestrow

echo "== New over an existing macro, Record, typing, Stop"
python3 "$here/make_macro.py" "$work/recorded.mcr" type q
start_kestrow
main=$(wait_window "Kestrow 1.00")
check "File, New asks for a name and takes it" new_macro "$main" recorded.mcr
check "New asks before naming an existing macro" test -n "$(wait_window "^Warning$" 10)"
xdotool key y
wait_gone "^Warning$" 5
record_typed "$main"
sleep 0.5
check "Stop writes the file New asked about" python3 "$here/check_typed.py" "$work/recorded.mcr"
check "a typed .mcr is not doubled" test ! -e "$work/recorded.mcr.mcr"
shot win32-after-recording
# The Linux program's tests replay this recording.
[ -n "${KESTROW_SHARE:-}" ] && cp "$work/recorded.mcr" "$KESTROW_SHARE/windows-recorded.mcr"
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
start_kestrow "$(winpath "$work/fast.mcr")"
main=$(wait_window "Kestrow 1.00")
click_main "$main" 567 52  # Play
sleep 0.8
hold_ctrl_break
main=$(wait_window "Kestrow 1.00" 10)
check "the playback stops within a few events of the press" stopped_soon_after_break "$work/typed.txt"
check "the window comes back after the cancelled run" test -n "$main"
exit_kestrow

echo "== Ctrl+Esc cancels a playback and lets go of all it held"
# Held: right Ctrl, right Alt, the Right arrow, both extra buttons; then a
# long wait.
python3 "$here/make_macro.py" "$work/held.mcr" click 750 675 raw 0x100 0x1D11 0x8001 0 raw 0x104 0x3812 0x8001 0 \
  raw 0x104 0x4D27 0x8001 0 raw 0x20B 750 675 1 raw 0x20B 750 675 2 gap 100 \
  $(for i in $(seq 60); do echo "raw 0x200 $((700 + i)) 675 0"; done)
rm -f "$work/typed.txt.keys"
start_kestrow "$(winpath "$work/held.mcr")"
main=$(wait_window "Kestrow 1.00")
click_main "$main" 567 52  # Play
sleep 1.5
xdotool key ctrl+Escape
main=$(wait_window "Kestrow 1.00" 10)
sleep 0.5
echo "keys seen by the target: $(tr '\n' ',' <"$work/typed.txt.keys" 2>/dev/null)"
for key in "11 ext" "12 ext" "27 ext" "x1" "x2"; do
  check "pressed and let go of again: $key" bash -c "grep -qx 'down $key' '$work/typed.txt.keys' && grep -qx 'up $key' '$work/typed.txt.keys'"
done
exit_kestrow
echo "== the session ends during a recording, and during a playback"
rm -f "$work/ending.mcr"
start_kestrow "$(winpath "$work/ending.mcr")"
main=$(wait_window "Kestrow 1.00")
click_main "$main" 568 10  # Record
xdotool mousemove 750 675 click 1
sleep 0.3
xdotool type --delay 120 xyz
sleep 0.5
check "the program lets the session end" wine "$work/end_session.exe" "Kestrow 1.00"
check "... having written the recording first" python3 "$here/check_typed.py" "$work/ending.mcr"
exit_kestrow
rm -f "$work/typed.txt.keys"
start_kestrow "$(winpath "$work/held.mcr")"
main=$(wait_window "Kestrow 1.00")
click_main "$main" 567 52  # Play
sleep 1.5
wine "$work/end_session.exe" "Kestrow 1.00" >/dev/null 2>&1
sleep 0.5
echo "keys seen by the target: $(tr '\n' ',' <"$work/typed.txt.keys" 2>/dev/null)"
check "... and lets go of what a playback held" \
  bash -c "grep -qx 'up 11 ext' '$work/typed.txt.keys' && grep -qx 'up x2' '$work/typed.txt.keys'"
exit_kestrow

echo "== the command-line player"
run_player() { wine "$app/kestrow.exe" "$@" 2>&1 | tr -d "\r"; return "${PIPESTATUS[0]}"; }
player_path() { winpath "$1"; }
player_scenarios "$work" "$work/typed.txt"

wineserver -k 2>/dev/null

summary "windows end-to-end"
