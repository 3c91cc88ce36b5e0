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
new_work win-e2e
# A prefix of its own, so a wineserver of its own.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine makes the person's Documents a link to $HOME: a home of the test's
# own, apart from the current folder ($work), takes the new macros.
export HOME=$work/home
SHOTS=${SHOTS:-$work/shots}
mkdir -p "$SHOTS" "$HOME"
# Names beyond the ANSI code page (Wine's is 1252 here): the program's own
# folder, hence its settings file and the open command it registers, and
# macros below.
app="$work/Kestrow App déjà 日本"
mkdir -p "$app" "$work/My Macros"
cp "$build/kestrow.exe" "$app/"
cp "$build/kestrow_target.exe" "$build/end_session.exe" "$work/"
cd "$work" || exit 1
wine wineboot -i >/dev/null 2>&1

# ---- the adapter
PROGRAM=win32
FIRST_START_WAIT=90
app_ini="$app/kestrow.ini"
NEW_FILES_DIR=$HOME  # the person's Documents
start_kestrow() { wine "$app/kestrow.exe" "$@" >>"$work/wine.log" 2>&1 & }
prog_path() { winpath "$1"; }
run_player() { wine "$app/kestrow.exe" "$@" 2>&1 | tr -d "\r"; return "${PIPESTATUS[0]}"; }
run_to() {
  local out=$1
  shift
  wine "$app/kestrow.exe" "$@" 2>&1 >"$out" | tr -d "\r"
  return "${PIPESTATUS[0]}"
}
HELP_SWITCHES=(-h "/?")
start_target() { wine "$work/kestrow_target.exe" "$(winpath "$work/typed.txt")" >>"$work/wine.log" 2>&1 & }
TWO_MACROS_HOW="short alias and quoted path"
start_with_two_macros() {  # the first by its short (8.3) alias
  start_kestrow "$(winpath "$(winepath -s "$1")")" "$(winpath "$2")"
}
check_association() {
  # A portable copy's class is its own: mcrFile_Velmor.Portable. and eight
  # hexadecimal digits from its path.
  class=$(reg_default 'HKCR\.mcr')
  check "OK binds .mcr to this copy's own class ($class)" \
    bash -c '[[ $1 =~ ^mcrFile_Velmor\.Portable\.[0-9A-F]{8}$ ]]' _ "$class"
  check "the open command quotes the program path, spelt as it is" \
    default_is "HKCR\\$class\\shell\\Open\\Command" "\"$(winpath "$app")\\kestrow.exe\" \"%1\""
}
# Wine's hooks see the keys that reach its own windows: the target has the
# focus for the person's cancel while the window is hidden.
focus_for_cancel() {
  local target
  target=$(wait_window "Kestrow target" 1) || { start_target; target=$(wait_window "Kestrow target" 60); }
  xdotool windowactivate --sync "$target" 2>/dev/null
  xdotool mousemove --window "$target" 50 50 click 1
  sleep 0.3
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
scenario_cancel_ends_a_time_wait
scenario_time_of_day_to_the_millisecond
scenario_recording_never_lost

echo "== names beyond the code page: command line, playlist, the shell's open command, New, Add, --play"
uni="$work/My Macros/démo ü 日本.mcr"
python3 "$here/make_macro.py" "$uni" click 750 675 type ef
python3 "$here/make_macro.py" "$HOME/docs ü 日本.mcr" click 750 675 type gh
# xdotool types a character the keyboard lacks by giving a spare key its
# symbol for a moment, and Wine, reading the key later, may find it taken back
# and drop the character: on this private display the characters get keys
# of their own for good.
keys_for() {  # keys_for TEXT
  command -v xmodmap >/dev/null || return 0
  local free syms i
  free=($(xmodmap -pke | awk 'NF == 3 { print $2 }'))
  syms=($(python3 -c 'import sys; print(" ".join(sorted({"U%04X" % ord(c) for c in sys.argv[1] if ord(c) > 126})))' "$1"))
  for i in "${!syms[@]}"; do xmodmap -e "keycode ${free[$i]} = ${syms[$i]}"; done
  sleep 0.5
}
keys_for "nouveau ü 日本"
plays() {  # plays MAIN TEXT: Play types TEXT into the target
  : >"$work/typed.txt"
  click_main "$1" 567 52  # Play
  for _ in $(seq 100); do [ "$(cat "$work/typed.txt" 2>/dev/null)" = "$2" ] && break; sleep 0.1; done
  echo "typed: $(cat "$work/typed.txt" 2>/dev/null)"
  [ "$(cat "$work/typed.txt" 2>/dev/null)" = "$2" ]
}
start_kestrow "$(winpath "$uni")"
main=$(wait_window "Kestrow 1.00")
shot win32-name-beyond-code-page
check "a name beyond the code page, from the command line, plays from the playlist" plays "$main" ef
exit_kestrow
wine start /unix "$uni" >>"$work/wine.log" 2>&1
main=$(wait_window "Kestrow 1.00")
check "the shell's open command (the registry's) hands over the whole name" plays "$main" ef
exit_kestrow

start_kestrow
main=$(wait_window "Kestrow 1.00")
check "File, New takes a name typed beyond the code page" new_macro "$main" "nouveau ü 日本" 150
record_typed "$main"
sleep 0.5
check "... Record and Stop write it into Documents, not the current folder, under that name" \
  python3 "$here/check_typed.py" "$HOME/nouveau ü 日本.mcr"
main=$(wait_window "Kestrow 1.00")
click_main "$main" 567 95  # Clear
click_main "$main" 567 73  # Add
dialog=$(wait_window "^Open$" 10)
check "Add opens the file dialog" test -n "$dialog"
shot win32-add-starts-in-documents
xdotool type --delay 150 "docs ü 日本.mcr"
xdotool key Return
wait_gone "^Open$" 5 || xdotool key Escape  # not found: the dialog stays
check "Add starts in Documents: a name typed there alone is found and plays" plays "$main" gh
exit_kestrow

: >"$work/typed.txt"
out=$(run_player --play "$(winpath "$uni")")
code=$?
check "--play plays a name beyond the code page (exit $code)" bash -c "[ $code -eq 0 ] && [ \"\$(cat '$work/typed.txt')\" = ef ]"
absent="$work/My Macros/absent ü 日本.mcr"
out=$(run_player --play "$(winpath "$absent")")
code=$?
echo "missing file: exit $code: $out"
check "... and names a missing one as it is spelt" \
  bash -c '[ "$1" -eq 1 ] && grep -qF "File not found: $2" <<<"$3"' _ "$code" "$(winpath "$absent")" "$out"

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
scenario_files_and_command_line "$work" "$work/typed.txt"

wineserver -k 2>/dev/null

summary "windows end-to-end"
