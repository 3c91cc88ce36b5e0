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
cp "$build/kestrow_target.exe" "$work/"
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
check "the main window shows again after the run" test -n "$(wait_window "Kestrow 1.00" 10)"
exit_kestrow

echo "== New, Record, typing, Stop"
start_kestrow
main=$(wait_window "Kestrow 1.00")
check "File, New asks for a name and takes it" new_macro "$main" recorded
record_typed "$main"
check "Stop writes the macro file" wait_file "$work/recorded.mcr" 5
check "the macro holds the typed keys with times from the start" python3 "$here/check_typed.py" "$work/recorded.mcr"
shot win32-after-recording
# The Linux program's tests replay this recording.
[ -n "${KESTROW_SHARE:-}" ] && cp "$work/recorded.mcr" "$KESTROW_SHARE/windows-recorded.mcr"
exit_kestrow
wineserver -k 2>/dev/null

summary "windows end-to-end"
