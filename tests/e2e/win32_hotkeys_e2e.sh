#!/usr/bin/env bash
# End-to-end tests of the global hotkeys, pause, hands off and
# `kestrow --record` with the real kestrow.exe under Wine on an X display:
# the scenarios of hotkey_scenarios.sh, and the program's own in between.
# Wine's hotkeys see the keys that reach its windows, so a Wine window (the
# target) has the focus whenever a hotkey is pressed.
# usage: win32_hotkeys_e2e.sh BUILD_DIR   (DISPLAY set; the build has
#   kestrow.exe, kestrow_target.exe and grab_hotkey.exe)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/hotkey_scenarios.sh"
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
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wineserver -k 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# Wine starts slowly; a program it runs ends a while after its work.
START_WAIT=60 CLI_SETTLE=2 EXIT_WAIT=15 FIRST_KEY_WAIT=15 CANCEL_WAIT=10 GRAB_WAIT=10 WARNING_WAIT=30
start_kestrow() { wine "$app/kestrow.exe" "$@" >>"$work/wine.log" 2>&1 & pids+=($!); }
start_cli() {  # start_cli OUT ARG...
  local out=$1
  shift
  wine "$app/kestrow.exe" "$@" >"$out" 2>&1 &
  PID=$!
  pids+=($PID)
}
prog_path() { winpath "$1"; }
text_of() { tr -d '\r' <"$1"; }
start_target() { wine "$work/kestrow_target.exe" "$(winpath "$work/typed.txt")" >>"$work/wine.log" 2>&1 & pids+=($!); }
start_grab() {
  wine "$work/grab_hotkey.exe" p >"$work/grab.out" 2>&1 & pids+=($!)
  grabbing=1
}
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
# The window's playlist is the macro just recorded: "hi".
window_playlist() { WINDOW_PLAYS=hi; }
# The window's hotkeys stay Wine's until its server ends: all of Wine is
# ended, and the target (and the program holding a hotkey) started again.
close_window() {
  wineserver -k 2>/dev/null
  sleep 1
  [ -n "${grabbing:-}" ] && grab_play_hotkey
  open_target
  return 0
}

open_target
scenario_window_record
scenario_window_play
scenario_record_hotkey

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

scenario_play_hotkeys

echo "== hands off"
python3 "$here/make_macro.py" "$work/slow.mcr" type a wait 3000 type b
focus_target
: >"$work/typed.txt"
start_cli "$work/handsoff.out" --play --stop-on-input "$(winpath "$work/slow.mcr")"
play=$PID
wait_typed a 15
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

scenario_held_hotkey

summary "windows hotkeys end-to-end"
