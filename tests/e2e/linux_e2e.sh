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
windowsMacro=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-linux-e2e.XXXXXX")
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
SHOTS=${SHOTS:-$work/shots}
mkdir -p "$SHOTS" "$work/Kestrow App" "$work/My Macros"
app="$work/Kestrow App/kestrow"
cp "$build/kestrow" "$app"
cd "$work" || exit 1
pids=()

# ---- the adapter
PROGRAM=linux
FIRST_START_WAIT=30
app_ini="$work/Kestrow App/kestrow.ini"
start_kestrow() { "$app" "$@" >>"$work/kestrow.log" 2>&1 & pids+=($!); }
prog_path() { echo "$1"; }
run_player() { "$app" "$@"; }
start_target() { "$build/kestrow_x11_target" "$work/typed.txt" & pids+=($!); }
TWO_MACROS_HOW="a bare name and a full path"
start_with_two_macros() {  # the first by its bare name, from its folder
  (cd "$(dirname "$1")" && "$app" "$(basename "$1")" "$2" >>"$work/kestrow.log" 2>&1 &)
}
check_association() {
  check "OK makes the program the default for macro files" \
    grep -q '^application/x-mcrfile-velmor=kestrow-mcrFile_Velmor.desktop' "$XDG_CONFIG_HOME/mimeapps.list"
  check "the desktop entry starts the program, path quoted" \
    grep -qF "Exec=\"$app\" %f" "$XDG_DATA_HOME/applications/kestrow-mcrFile_Velmor.desktop"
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
echo "== no display"
check "without an X display the program says so and ends" \
  bash -c "out=\$(env -u DISPLAY -u WAYLAND_DISPLAY '$app' 2>&1); [ \$? -eq 1 ] && echo \"\$out\" | grep -q 'Cannot open the X display'"

scenario_first_start
scenario_command_line_play
scenario_new_record_stop
scenario_named_new_file
scenario_ctrl_break_cancels_playback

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
  main=$(wait_window "Kestrow 1.00")
  click_main "$main" 568 10  # Record
  xdotool mousemove 700 700 type --delay 100 xyz
  sleep 0.5
  stop_xvfb
  wait "$kestrow"
  echo "exit $?" >>"$work/lost.log"
)
echo "the program said: $(cat "$work/lost.log")"
check "the program ends with a clear message when the display goes" \
  grep -q "^kestrow: .*; the [0-9]* events recorded so far were saved to $work/lost.mcr$" "$work/lost.log"
check "... having written the keys recorded so far" python3 "$here/check_typed.py" --keys-only "$work/lost.mcr"

echo "== the command-line player"
PLAYER_STARTS_AT_ONCE=1 player_scenarios "$work" "$work/typed.txt"
check "--play without a display ends with 1 and says so" \
  bash -c "out=\$(env -u DISPLAY -u WAYLAND_DISPLAY '$app' --play '$work/ab.mcr' 2>&1); [ \$? -eq 1 ] && echo \"\$out\" | grep -q 'Cannot open the X display'"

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

kill "${pids[@]}" 2>/dev/null
summary "linux end-to-end"
