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
. "$here/copies_scenarios.sh"
build=$(cd "$1" && pwd)
new_work win-hotkeys
wine_program "$build" kestrow_target.exe grab_hotkey.exe tray_menu.exe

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
# The target notes every key going down or up in typed.txt.keys ("down 41"):
# keys.txt is that file, so that emptying one empties the other.
ln -sf "$work/typed.txt.keys" "$work/keys.txt"
: >"$work/typed.txt.keys"
# The keys pressed in the target as chords ("ctrl+alt+shift+p", "F9").
target_keys() {
  python3 - "$work/typed.txt.keys" <<'PY'
import sys
mods = {0x10: "shift", 0xA0: "shift", 0xA1: "shift", 0x11: "ctrl", 0xA2: "ctrl", 0xA3: "ctrl",
        0x12: "alt", 0xA4: "alt", 0xA5: "alt"}
held = set()
for line in open(sys.argv[1], errors="replace"):
    words = line.split()
    if len(words) < 2 or words[1].startswith("x"):
        continue
    down, vk = words[0] == "down", int(words[1], 16)
    if vk in mods:
        (held.add if down else held.discard)(mods[vk])
        continue
    if not down:
        continue
    name = (chr(vk).lower() if 0x41 <= vk <= 0x5A or 0x30 <= vk <= 0x39 else "space" if vk == 0x20
            else "F%d" % (vk - 0x6F) if 0x70 <= vk <= 0x87 else "%x" % vk)
    print("".join(m + "+" for m in ("ctrl", "alt", "shift") if m in held) + name)
PY
}
SETTINGS=$app/kestrow.ini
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
scenario_record_nothing_and_one_at_a_time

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

# A real hold of a for 1.5 s with the server's auto-repeat on, as the other
# systems play it (tests/e2e/held_keys_e2e.sh, the virtual machine).
echo "== a held key"
focus_target
: >"$work/typed.txt"
start_cli "$work/record-held.out" --record "$(winpath "$work/held.mcr")"
rec=$PID
sleep 2
xdotool keydown a
sleep 1.5
xdotool keyup a
sleep 0.5
hold_ctrl_break
wait_exit "$rec" 15
held_typed=$(typed | tr -cd a | wc -c) held_downs=$(a_presses "$work/held.mcr" 2>/dev/null || echo 0)
echo "holding a for 1.5 s typed $held_typed a's and recorded $held_downs key downs, the server's auto-repeat:"
show_autorepeat
check "holding a key records its repeats as key downs, as many as it typed ($held_downs)" \
  bash -c "[ $CODE = 0 ] && [ $held_downs -gt 5 ] && [ $held_downs -eq $held_typed ]"
note_held win32 win32 "$held_downs" "$held_typed"
[ -n "${KESTROW_SHARE:-}" ] && cp "$work/held.mcr" "$KESTROW_SHARE/win32-held.mcr"

scenario_play_hotkeys
scenario_played_chords
scenario_pause_hands_off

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

echo "== hands off with Shift, Ctrl and Alt by their general codes"
# The system names a key sent as Shift, Ctrl or Alt by its side, or (Wine)
# by the code it was sent as: either way it is the playback's own.
for mod in "Shift 10 2A 100" "Ctrl 11 1D 100" "Alt 12 38 104"; do
  set -- $mod
  python3 "$here/make_macro.py" "$work/general.mcr" gap 100 raw 0x$4 0x${3}$2 1 0 raw 0x$4 0x1E41 1 0 \
    raw $((0x$4 + 1)) 0x1E41 1 0 raw $((0x$4 + 1)) 0x${3}$2 1 0
  focus_target
  : >"$work/typed.txt"
  rm -f "$work/typed.txt.keys"
  start_cli "$work/general.out" --play --stop-on-input "$(winpath "$work/general.mcr")"
  wait_exit "$PID" 15
  check "--stop-on-input: $1 by its general code plays to its end (exit $CODE)" test "$CODE" = 0
  check "... and its chord with A reaches the target" \
    bash -c "grep -qix 'down $2' '$work/typed.txt.keys' && grep -qx 'down 41' '$work/typed.txt.keys'"
done
python3 "$here/make_macro.py" "$work/shift.mcr" gap 100 raw 0x100 0x2A10 1 0 type a raw 0x101 0x2A10 1 0
focus_target
: >"$work/typed.txt"
start_cli "$work/shift.out" --play --stop-on-input "$(winpath "$work/shift.mcr")"
wait_exit "$PID" 15
check "--stop-on-input: a Shift+letter as the Linux program records it types a capital (exit $CODE)" \
  bash -c "[ $CODE = 0 ] && [ \"\$(tr -d '\r' <'$work/typed.txt')\" = A ]"

echo "== a macro that holds the Play chord"
# Ctrl+Alt+Shift+P pressed by the playback is the macro's, never the hotkey.
python3 "$here/make_macro.py" "$work/chord.mcr" gap 80 raw 0x100 0x1D11 1 0 raw 0x104 0x3812 1 0 \
  raw 0x104 0x2A10 1 0 raw 0x104 0x1950 1 0 raw 0x105 0x1950 1 0 raw 0x105 0x2A10 1 0 raw 0x101 0x3812 1 0 \
  raw 0x101 0x1D11 1 0 type z
focus_target
: >"$work/typed.txt"
rm -f "$work/typed.txt.keys"
start_cli "$work/chord.out" --play "$(winpath "$work/chord.mcr")"
wait_exit "$PID" 15
check "the Play chord of a macro plays to its end (exit $CODE)" bash -c "[ $CODE = 0 ] && [ \"\$(tr -d '\r' <'$work/typed.txt')\" = z ]"
check "... and reaches the target" bash -c "grep -qx 'down 50' '$work/typed.txt.keys' && grep -qx 'up 50' '$work/typed.txt.keys'"
focus_target
: >"$work/typed.txt"
start_cli "$work/chord-after.out" --play "$(winpath "$work/slow.mcr")"
wait_typed a 15
xdotool key ctrl+alt+shift+p
wait_exit "$PID" 10
check "... and the person's chord still stops a playback after it (exit $CODE)" test "$CODE" != 0 -a "$CODE" != -1

echo "== the tray menu open during a run"
letters=abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh
python3 "$here/make_macro.py" "$work/tray.mcr" click 750 675 gap 75 type $letters
focus_target
: >"$work/typed.txt"
rm -f "$work/typed.txt.times"
start_kestrow "$(winpath "$work/tray.mcr")"
main=$(wait_window "Kestrow 1.00" "$START_WAIT")
click_main "$main" 567 52  # Play
for _ in $(seq 100); do [ -s "$work/typed.txt" ] && break; sleep 0.1; done
sleep 0.5
menu() { xdotool mousemove 300 300; sleep 0.2; wine "$work/tray_menu.exe" open "Kestrow 1.00"; sleep 0.8; }
menu_open() { wine "$work/tray_menu.exe" is-open; }
menu
check "the icon's menu opens during the run" menu_open
before=$(typed | wc -c)
sleep 2
check "... and the run goes on, into the focused window, while it is open ($before, then $(typed | wc -c) letters)" \
  test "$(typed | wc -c)" -ge $((before + 8))
xdotool mousemove 100 100 click 1
sleep 0.5
check "... a click off the menu closes it" bash -c "! wine '$work/tray_menu.exe' is-open"
menu
xdotool mousemove 330 310 click 1  # Pause
sleep 0.5
paused=$(typed | wc -c)
sleep 1
check "the menu's Pause pauses the run ($paused, then $(typed | wc -c) letters)" test "$(typed | wc -c)" -eq "$paused"
menu
xdotool mousemove 330 310 click 1  # Resume
# A letter held down at the pause is pressed again at the resume.
once() { [ "$(typed | tr -s a-z)" = $letters ]; }
for _ in $(seq 200); do once && break; sleep 0.1; done
check "... and after Resume every letter reaches the focused window" once
gaps=$(awk 'NR > 1 { print $1 - t } { t = $1 }' "$work/typed.txt.times" | sort -n | tr '\n' ' ')
echo "gaps between the letters (ms): $gaps"
check "... each on time: none bunched, none held up but the pause" python3 - "$work/typed.txt.times" ${#letters} <<'PY'
import sys
times = [int(line.split()[0]) for line in open(sys.argv[1]) if line.strip()]
gaps = sorted(b - a for a, b in zip(times, times[1:]))
sys.exit(0 if len(times) - int(sys.argv[2]) in (0, 1) and gaps[0] >= 60 and gaps[-2] <= 400 else 1)
PY
main=$(wait_window "Kestrow 1.00" 20)
exit_kestrow

close_window  # the hotkeys of the window before are Wine's until its server ends
scenario_second_start_hands_over
scenario_second_start_during_a_run
scenario_runs_beside_the_window
scenario_held_hotkey

summary "windows hotkeys end-to-end"
