#!/usr/bin/env bash
# End-to-end tests of the real kestrow.exe under Wine on an X display: the
# scenarios both programs share (scenarios.sh), driven through this
# program's adapter, and those only this program has.
# usage: win32_e2e.sh BUILD_DIR   (DISPLAY set; SHOTS: where screenshots go)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/scenarios.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-win-e2e.XXXXXX")
# A prefix of its own, so a wineserver of its own.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
SHOTS=${SHOTS:-$work/shots}
mkdir -p "$SHOTS"
app="$work/Kestrow App"
mkdir -p "$app" "$work/My Macros"
cp "$build/kestrow.exe" "$app/"
cp "$build/kestrow_target.exe" "$build/end_session.exe" "$work/"
cd "$work" || exit 1
wine wineboot -i >/dev/null 2>&1
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

# ---- the adapter
PROGRAM=win32
FIRST_START_WAIT=90
app_ini="$app/kestrow.ini"
start_kestrow() { wine "$app/kestrow.exe" "$@" >>"$work/wine.log" 2>&1 & }
prog_path() { winpath "$1"; }
run_player() { wine "$app/kestrow.exe" "$@" 2>&1 | tr -d "\r"; return "${PIPESTATUS[0]}"; }
start_target() { wine "$work/kestrow_target.exe" "$(winpath "$work/typed.txt")" >>"$work/wine.log" 2>&1 & }
TWO_MACROS_HOW="short alias and quoted path"
start_with_two_macros() {  # the first by its short (8.3) alias
  start_kestrow "$(winpath "$(winepath -s "$1")")" "$(winpath "$2")"
}
check_association() {
  check "OK binds .mcr to the program's class" bash -c "wine reg query 'HKCR\\.mcr' /ve | grep -q mcrFile_Velmor"
  check "the open command quotes the program path" \
    bash -c "wine reg query 'HKCR\\mcrFile_Velmor\\shell\\Open\\Command' /ve | grep -qF '\"$(winpath "$app")\\kestrow.exe\" \"%1\"'"
}
end_session() {  # the system's query and end of the session; the program stays
  check "the program lets the session end" wine "$work/end_session.exe" "Kestrow 1.00"
}

# ---- the scenarios
scenario_first_start
scenario_command_line_play
scenario_new_record_stop
scenario_named_new_file
scenario_ctrl_break_cancels_playback
scenario_recording_never_lost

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

scenario_session_ends_while_recording
exit_kestrow

echo "== the session ends during a playback"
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
player_scenarios "$work" "$work/typed.txt"

wineserver -k 2>/dev/null

summary "windows end-to-end"
