#!/usr/bin/env bash
# End-to-end tests of the real Linux program on an X display: the scenarios
# both programs share (scenarios.sh), driven through this program's adapter,
# and those only this program has.
# usage: linux_e2e.sh BUILD_DIR [MACRO_RECORDED_ON_WINDOWS]
#   (DISPLAY set; SHOTS: where screenshots go)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/scenarios.sh"
. "$here/../xvfb.sh"
build=$(cd "$1" && pwd)
top=$(cd "$here/../.." && pwd)
windowsMacro=${2:-}
new_work linux-e2e
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
SHOTS=${SHOTS:-$work/shots}
mkdir -p "$SHOTS" "$work/Kestrow App" "$work/My Macros"
app="$work/Kestrow App/kestrow"
cp "$build/kestrow" "$app"
cd "$work" || exit 1

# ---- the adapter
PROGRAM=linux
FIRST_START_WAIT=30
app_ini="$work/Kestrow App/kestrow.ini"
start_kestrow() { "$app" "$@" >>"$work/kestrow.log" 2>&1 & pids+=($!); }
prog_path() { echo "$1"; }
run_player() { "$app" "$@"; }
run_to() { local out=$1; shift; "$app" "$@" 2>&1 >"$out"; }
HELP_SWITCHES=(-h)
start_target() { "$build/kestrow_x11_target" "$work/typed.txt" & pids+=($!); }
TWO_MACROS_HOW="a bare name and a full path"
start_with_two_macros() {  # the first by its bare name, from its folder
  (cd "$(dirname "$1")" && "$app" "$(basename "$1")" "$2" >>"$work/kestrow.log" 2>&1 &)
}
# A portable copy's desktop entry is its own: named after its class,
# mcrFile_Velmor.Portable. and eight hexadecimal digits from its path.
copy_entry() { tr -d '\r' <"$XDG_CONFIG_HOME/mimeapps.list" 2>/dev/null |
  sed -nE 's/^application\/x-mcrfile-velmor=(kestrow-mcrFile_Velmor\.Portable\.[0-9A-F]{8}\.desktop)$/\1/p'; }
check_association() {
  entry=$(copy_entry)
  check "OK makes this copy, by an entry of its own, the default for macro files (${entry:-none})" test -n "$entry"
  check "the desktop entry starts the program, path quoted" \
    grep -qF "Exec=\"$app\" %f" "$XDG_DATA_HOME/applications/${entry:-none}"
}
end_session() {  # the session manager's SIGTERM
  pkill -TERM -f "^$app $work/ending.mcr"
  wait_gone "Kestrow 1.00" 10
}

more_with_the_playlist() {  # Delete and Add
  local main=$1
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
}
more_after_cancel() {
  check "the window can be resized and maximised" \
    bash -c "xprop -id $1 _NET_WM_ALLOWED_ACTIONS | grep -q RESIZE && xprop -id $1 _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE"
}

# ---- the scenarios
echo "== --play on a folder"
mkdir -p "$work/folder" "$work/folder.mcr"
python3 "$here/make_macro.py" "$work/one.mcr" raw 0x200 5 5 0
# Its exit status and what it said, from the last run below.
said_folder() { [ "$code" -eq 1 ] && grep -q 'is a folder, not a macro file' <<<"$out"; }
ended_without_abort() { [ "$code" -eq 1 ] && ! grep -q terminate <<<"$out"; }
for args in "$work/folder" "$work/folder.mcr" "$work/one.mcr $work/folder"; do
  # shellcheck disable=SC2086
  out=$("$app" --play $args 2>&1)
  code=$?
  check "--play ${args//$work\//} ends with 1 and says it is a folder (exit $code)" said_folder
done
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" --play "$work/folder" 2>&1)
code=$?
check "... also without a display: exit 1, no abort (exit $code)" ended_without_abort

echo "== no display"
check "without a display the window says so and ends" \
  bash -c "out=\$(env -u DISPLAY -u WAYLAND_DISPLAY '$app' 2>&1); [ \$? -eq 1 ] && echo \"\$out\" | grep -q 'Cannot open a display'"

echo "== a signal while the first start's association dialog is open"
for sig in TERM INT; do
  mkdir -p "$work/first-$sig/app" "$work/first-$sig/config"
  cp "$app" "$work/first-$sig/app/kestrow"
  XDG_CONFIG_HOME="$work/first-$sig/config" "$work/first-$sig/app/kestrow" >>"$work/kestrow.log" 2>&1 &
  first=$!
  wait_window "Set file associations" 20 >/dev/null
  kill -"$sig" "$first"
  ended_soon() { for _ in $(seq 50); do kill -0 "$first" 2>/dev/null || return 0; sleep 0.1; done; return 1; }
  check "SIG$sig ends the program while the association dialog waits for the person" ended_soon
  kill -9 "$first" 2>/dev/null
  wait "$first" 2>/dev/null
  check "... and the start it ended is not counted, so the offer comes again" \
    grep -q '^Start=0' "$work/first-$sig/app/kestrow.ini"
done

scenario_first_start
scenario_command_line_play
scenario_new_record_stop
scenario_named_new_file
scenario_ctrl_break_cancels_playback
scenario_cancel_ends_a_time_wait

scenario_time_of_day_to_the_millisecond

echo "== Ctrl+Break on the window ends a recording"
start_kestrow "$work/recorded.mcr"
main=$(wait_window "Kestrow 1.00")
rm -f "$work/recorded.mcr"
click_main "$main" 568 10  # Record
click_main "$main" 200 60  # the window has the keyboard
xdotool key ctrl+Pause
check "Ctrl+Break writes the macro file without Stop" wait_file "$work/recorded.mcr" 5
exit_kestrow

scenario_session_ends_while_recording

echo "== the display goes away during a recording"
rm -f "$work/lost.mcr"
(
  # A display of its own, which goes away under the program.
  if ! start_xvfb; then
    echo "exit: no second X display" >"$work/lost.log"
    exit 1
  fi
  "$app" "$work/lost.mcr" >"$work/lost.log" 2>&1 &
  kestrow=$!
  # A program to type into: keys that go to Kestrow's own window are no
  # part of a recording.
  "$build/kestrow_x11_target" "$work/lost-typed.txt" &
  lostTarget=$!
  wait_window "Kestrow target" >/dev/null
  main=$(wait_window "Kestrow 1.00")
  click_main "$main" 568 10  # Record
  xdotool mousemove 700 700 click 1 sleep 0.3 type --delay 100 xyz
  sleep 0.5
  stop_xvfb
  wait "$kestrow"
  echo "exit $?" >>"$work/lost.log"
  wait "$lostTarget" 2>/dev/null
)
echo "the program said: $(cat "$work/lost.log")"
check "the program ends with a clear message when the display goes" \
  grep -q "^kestrow: .*; the [0-9]* events recorded so far were saved to $work/lost.mcr$" "$work/lost.log"
check "... having written the keys recorded so far" python3 "$here/check_typed.py" --keys-only "$work/lost.mcr"

echo "== the command-line player"
PLAYER_STARTS_AT_ONCE=1 player_scenarios "$work" "$work/typed.txt"
scenario_files_and_command_line "$work" "$work/typed.txt"

echo "== files only Linux has: FIFOs, links, /dev/stdin, modes, terminals"
mkfifo "$work/fifo.mcr"
for args in "--play $work/fifo.mcr" "--dump $work/fifo.mcr" "--edit --trim $work/fifo.mcr $work/out.mcr" \
  "--compile $work/fifo.mcr $work/out.mcr"; do
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  out=$(timeout -k 2 10 "$app" $args 2>&1)
  code=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  echo "${args%% *} on a FIFO: exit $code in $elapsed ms: $out"
  check "${args%% *} on a FIFO named *.mcr ends at once with 1 and says why (exit $code)" \
    bash -c '[ "$1" = 1 ] && [ "$2" -lt 5000 ] && grep -Eq "FIFO|holds no events" <<<"$3"' _ "$code" "$elapsed" "$out"
done
# The window's Play of a FIFO: the window stays, and says why.
start_kestrow "$work/fifo.mcr"
main=$(wait_window "Kestrow 1.00")
click_main "$main" 567 52  # Play
stayed=yes
for _ in $(seq 20); do
  xdotool search --onlyvisible --name "Kestrow 1.00" >/dev/null 2>&1 || stayed=""
  sleep 0.1
done
box=$(wait_window "^Kestrow$" 10)
check "the window's Play of a FIFO says why, the window never hidden" \
  bash -c '[ -n "$1" ] && [ -n "$2" ]' _ "$box" "$stayed"
shot linux-play-fifo
[ -n "$box" ] && xdotool windowactivate --sync "$box" key Return 2>/dev/null
wait_gone "^Kestrow$" 5
exit_kestrow
# SIGTERM ends a --play at once, also in a long wait.
python3 "$here/make_macro.py" "$work/wait.mcr" raw 0x200 700 600 0 wait 20000 raw 0x200 710 600 0
"$app" --play "$work/wait.mcr" >/dev/null 2>&1 &
player=$!
sleep 1.5
kill -TERM "$player"
wait_exit "$player" 3
check "SIGTERM ends a --play at once, as cancelled (exit $CODE)" test "$CODE" = 2
ln -s loop-b.mcr "$work/loop-a.mcr"
ln -s loop-a.mcr "$work/loop-b.mcr"
out=$("$app" --play "$work/loop-a.mcr" 2>&1)
check "a loop of links is told as such, not as a missing file" \
  bash -c 'grep -q "Too many levels of symbolic links" <<<"$1" && ! grep -q "File not found" <<<"$1"' _ "$out"
long="$work/$(printf 'x%.0s' $(seq 4000)).mcr"
out=$("$app" --play "$long" 2>&1)
echo "a 4,000-byte name: ${#out} bytes said: ${out:0:120}..."
check "a 4,000-byte name is told as too long, shortened" \
  bash -c 'grep -q "File name too long" <<<"$1" && [ "${#1}" -lt 600 ]' _ "$out"
"$app" --dump "$work/m.mcr" | "$app" --compile /dev/stdin "$work/stdin.mcr"
check "--dump | --compile /dev/stdin reads the whole pipe" cmp -s "$work/stdin.mcr" "$work/m.mcr"
rm -f "$work/mode.mcr"
(umask 022 && "$app" --compile "$work/m.txt" "$work/mode.mcr")
check "a new macro is its owner's alone, whatever the umask (mode $(stat -c %a "$work/mode.mcr" 2>/dev/null))" \
  test "$(stat -c %a "$work/mode.mcr" 2>/dev/null)" = 600
chmod 640 "$work/mode.mcr"
"$app" --compile "$work/m.txt" "$work/mode.mcr"
check "... and a macro replaced keeps its mode" test "$(stat -c %a "$work/mode.mcr")" = 640
if command -v script >/dev/null; then
  out=$(script -qec "'$app' --compile '$work/m.txt' -" /dev/null 2>&1)
  check "a macro is not written to a terminal" grep -q "A macro is not written to a terminal" <<<"$out"
else
  skip "a macro is not written to a terminal" "no script(1)"
fi

echo "== bash scripts/run.sh: the window at home, the settings where an installed program's are"
runhome=$work/runhome
mkdir -p "$runhome/.config/kestrow" "$work/run-build"
cp "$build/kestrow" "$work/run-build/kestrow"
printf '[Stat]\nStart=7\n' >"$runhome/.config/kestrow/kestrow.ini"
mkdir -p "$work/fakebin"
printf '#!/bin/sh\nexit 0\n' >"$work/fakebin/cmake"  # nothing to build: the program is there
chmod +x "$work/fakebin/cmake"
(cd "$work/My Macros" && HOME=$runhome XDG_CONFIG_HOME=$runhome/.config PATH=$work/fakebin:$PATH \
  KESTROW_RUN_BUILD=$work/run-build exec bash "$top/scripts/run.sh" "First macro.mcr" >>"$work/kestrow.log" 2>&1) &
runner=$!
pids+=("$runner")
main=$(wait_window "Kestrow 1.00" 20)
running=$(pgrep -f "^$work/run-build/kestrow" | head -1)
check "run.sh starts the window in the person's home folder" \
  test "$(readlink "/proc/${running:-0}/cwd" 2>/dev/null)" = "$runhome"
check "... with the files named by their full names" \
  grep -qa "$work/My Macros/First macro.mcr" "/proc/${running:-0}/cmdline"
check "... and its settings where an installed program keeps them" grep -q '^Start=8' "$runhome/.config/kestrow/kestrow.ini"
exit_kestrow
wait_exit "$runner" 10
# Without a display --play goes through the kernel's devices: here there is
# no /dev/uinput to play through (the virtual machine's tests play there).
check "--play without a display and without /dev/uinput ends with 1 and says so" \
  bash -c "out=\$(env -u DISPLAY -u WAYLAND_DISPLAY '$app' --play '$work/ab.mcr' 2>&1); [ \$? -eq 1 ] && echo \"\$out\" | grep -q '/dev/uinput'"

echo "== a macro recorded by the Windows program"
if [ -n "$windowsMacro" ] && [ -f "$windowsMacro" ]; then
  : >"$work/typed.txt"
  cp "$windowsMacro" "$work/from-windows.mcr"
  start_kestrow "$work/from-windows.mcr"
  main=$(wait_window "Kestrow 1.00")
  click_main "$main" 567 52  # Play
  for _ in $(seq 100); do grep -q xyz "$work/typed.txt" 2>/dev/null && break; sleep 0.1; done
  check "a macro recorded on Windows types the same keys here" grep -q xyz "$work/typed.txt"
  wait_window "Kestrow 1.00" 10 >/dev/null
  exit_kestrow
else
  skip "a macro recorded on Windows types the same keys here" "no macro from the Windows program's tests"
fi

scenario_recording_never_lost

# A signal while the error box is open: a recovery file, named on standard
# error.
rm -rf "$XDG_CONFIG_HOME/kestrow"/y-recovered-*.mcr
"$app" "$work/nodir/y.mcr" >"$work/recovered.log" 2>&1 &
kept=$!
main=$(wait_window "Kestrow 1.00")
stop_into_missing_folder "$main"
kill -TERM "$kept"
check "SIGTERM while the error box is open ends the program" ended_within "$kept" 10
echo "the program said: $(cat "$work/recovered.log")"
recovered=$(ls "$XDG_CONFIG_HOME"/kestrow/y-recovered-*.mcr 2>/dev/null | head -1)
check "SIGTERM while the error box is open writes a recovery file" test -n "$recovered"
check "... named on standard error" grep -qF "saved to the recovery file $recovered" "$work/recovered.log"
check "... holding the recording" python3 "$here/check_typed.py" "${recovered:-none}"

echo "== the first start's choice holds"
fresh="$work/Fresh App"
mkdir -p "$fresh" "$work/person/config"
cp "$app" "$fresh/kestrow"
printf '[Default Applications]\napplication/x-mcrfile-velmor=mine.desktop\n' >"$work/person/config/mimeapps.list"
XDG_CONFIG_HOME=$work/person/config XDG_DATA_HOME=$work/person/data "$fresh/kestrow" >>"$work/kestrow.log" 2>&1 &
pids+=($!)
dialog=$(wait_window "Set file associations \\(shell integration\\)" "$FIRST_START_WAIT")
geometry "$dialog"
xdotool mousemove $((WX + 30)) $((WY + 36)) click 1  # MCR: unticked
sleep 0.3
shot linux-association-unticked
xdotool mousemove $((WX + 218 + 61)) $((WY + 78 + 12)) click 1  # OK
wait_window "Kestrow 1.00" >/dev/null
check "with MCR unticked, OK leaves the person's default for macro files" \
  test "$(cat "$work/person/config/mimeapps.list")" = "$(printf '[Default Applications]\napplication/x-mcrfile-velmor=mine.desktop')"
check "... and makes no desktop entry" bash -c "! ls '$work/person/data/applications/' 2>/dev/null | grep -q kestrow-"
exit_kestrow
# The first start of all bound macro files where there was no default.
"$app" --unregister
check "--unregister without a previous default takes the default out of mimeapps.list" \
  bash -c "! grep -q kestrow-mcrFile_Velmor '$XDG_CONFIG_HOME/mimeapps.list'"
check "... with the desktop entry it named" test ! -e "$XDG_DATA_HOME/applications/${entry:-none}"

echo "== a held key replays as recorded"
autorepeat="$build/kestrow_x11_autorepeat"
a_keycode=38
typed_as() { tr -cd a <"$work/typed.txt" | wc -c; }
xdotool mousemove 750 675 click 1  # the target takes the keys
sleep 0.3
: >"$work/typed.txt"
"$app" --record "$work/held.mcr" >>"$work/kestrow.log" 2>&1 &
recorder=$!
sleep 1
xdotool keydown a
sleep 1.5
xdotool keyup a
sleep 0.5
kill -INT "$recorder"
wait "$recorder"
held_typed=$(typed_as)
held_downs=$("$app" --dump "$work/held.mcr" | grep -c 'key down A')
echo "holding a for 1.5 s typed $held_typed a's and recorded $held_downs key downs, the server's auto-repeat:"
show_autorepeat
check "holding a key records its repeats" bash -c "[ $held_downs -gt 5 ] && [ $held_downs -eq $held_typed ]"
# For the other systems (the Windows program, the kernel's devices).
note_held x11 x11 "$held_downs" "$held_typed"
[ -n "${KESTROW_SHARE:-}" ] && cp "$work/held.mcr" "$KESTROW_SHARE/x11-held.mcr"
for how in "1" "2" "0.5" "1 repeat-off" "1 repeat-fast"; do
  set -- $how
  case "${2:-}" in
    repeat-off) "$autorepeat" off ;;
    repeat-fast) "$autorepeat" rate 200 50 ;;
  esac
  : >"$work/typed.txt"
  "$app" --play --speed "$1" "$work/held.mcr"
  sleep 0.3
  played=$(typed_as)
  repeats=$("$autorepeat" query $a_keycode)
  "$autorepeat" on
  "$autorepeat" rate 660 25  # the server's defaults
  check "the held key types $held_downs a's played at $how (typed $played)" test "$played" -eq "$held_downs"
  [ -z "${2:-}" ] && check "... and the key repeats again after the playback" test "$repeats" = on
done
: >"$work/typed.txt"
"$app" --play --stop-on-input "$work/held.mcr"
code=$?
check "with hands off, the playback's own repeats do not cancel it (exit $code)" \
  bash -c "[ $code -eq 0 ] && [ \$(tr -cd a <'$work/typed.txt' | wc -c) -eq $held_downs ]"

echo "== a held key recorded by the Windows program"
if [ -n "${KESTROW_SHARE:-}" ] && [ -f "$KESTROW_SHARE/win32-held.mcr" ]; then
  : >"$work/typed.txt"
  "$app" --play "$KESTROW_SHARE/win32-held.mcr"
  sleep 0.3
  played=$(typed_as) presses=$(a_presses "$KESTROW_SHARE/win32-held.mcr")
  note_held win32 x11 "$presses" "$played"
  check "a 1.5 s hold recorded on Windows types its $presses a's here (typed $played)" \
    bash -c "[ $presses -gt 5 ] && [ $played -eq $presses ]"
else
  skip "a 1.5 s hold recorded on Windows types as many a's here" "no hold from the Windows program's tests"
fi

echo "== a key without a PC scan code plays back as itself"
keys_of() { "$app" --dump "$1" | grep -o 'key [a-z]* .*'; }
record_while() {  # record_while FILE COMMAND...: what COMMAND does, recorded
  "$app" --record "$1" >>"$work/kestrow.log" 2>&1 &
  local recorder=$!
  sleep 1
  "${@:2}"
  sleep 0.5
  kill -INT "$recorder"
  wait "$recorder"
}
record_while "$work/level3.mcr" xdotool key ISO_Level3_Shift
record_while "$work/level3-again.mcr" "$app" --play "$work/level3.mcr"
recorded=$(keys_of "$work/level3.mcr" | tr '\n' ' ')
replayed=$(keys_of "$work/level3-again.mcr" | tr '\n' ' ')
echo "recorded: $recorded; played back: $replayed"
check "ISO_Level3_Shift (key code 92) is recorded and played back as the same key" \
  bash -c "[ -n '$recorded' ] && [ '$recorded' = '$replayed' ]"

kill "${pids[@]}" 2>/dev/null
summary "linux end-to-end"
