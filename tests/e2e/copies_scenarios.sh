# shellcheck shell=bash
# Copies of the program that meet in one desktop session, written once for
# both programs: a second start of the window hands its files to the window
# open, also during a run, and a run from the command line beside the
# window knows the window's hotkeys as Kestrow's and is left alone by them.
# Sourced by the hotkey adapters (hotkeys_e2e.sh, win32_hotkeys_e2e.sh)
# after hotkey_scenarios.sh, whose helpers and adapter these use:
# start_kestrow, start_cli, prog_path, text_of, has_typed, focus_target,
# typed, wait_typed, play_long, close_window, target, START_WAIT,
# CLI_SETTLE, EXIT_WAIT, CANCEL_WAIT, FIRST_KEY_WAIT.

windows_named() {  # windows_named NAME: how many visible windows are named so
  xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l
}
# A second start of the window with ARGS, as the shell's open command
# starts it: sets CODE to its exit status once it ended (-1: it did not end
# within START_WAIT), SECOND_MS to how long it took.
second_start() {
  local started
  started=$(date +%s%N)
  start_cli "$work/second.out" "$@"
  wait_exit "$PID" "$START_WAIT"
  SECOND_MS=$((($(date +%s%N) - started) / 1000000))
}
no_box() { [ "$(windows_named '^(Warning|Kestrow)$')" -eq 0 ]; }
no_window_in_front() { no_box && [ "$(windows_named 'Kestrow 1.00')" -eq 0 ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# The window's Play/Stop plays its playlist (WHAT it types) into the
# target, and nothing more.
window_plays() {
  focus_target
  : >"$work/typed.txt"
  xdotool key ctrl+alt+shift+p
  wait_typed "$1" 15
  sleep 1
  echo "typed: $(typed)"
  [ "$(typed)" = "$1" ]
}

scenario_second_start_hands_over() {
  echo "== a second start with a file while the window is open"
  python3 "$e2e/make_macro.py" "$work/handed.mcr" type zq
  start_kestrow
  local main window_pid=${pids[-1]}
  main=$(wait_window "Kestrow 1.00" "$START_WAIT")
  check "the window opens with an empty playlist" test -n "$main"
  focus_target
  second_start "$(prog_path "$work/handed.mcr")"
  echo "the second start ended with $CODE after $SECOND_MS ms: $(text_of "$work/second.out" 2>/dev/null)"
  check "the second start hands its file over and ends at once (exit $CODE)" test "$CODE" = 0
  sleep 1.5  # time for a second window, were there one
  shot "copies-second-start"
  check "one window: no second one opened ($(windows_named 'Kestrow 1.00'))" test "$(windows_named 'Kestrow 1.00')" -eq 1
  check "... and no box warns of held hotkeys" no_box
  check "... the open window came forward" active_is "$main"
  check "the Play/Stop hotkey plays the file handed over, from the window's playlist" window_plays zq
  main=$(wait_window "Kestrow 1.00" 10)
  focus_target
  second_start
  check "a second start without files ends at once (exit $CODE)" test "$CODE" = 0
  sleep 1
  check "... and brings the window forward" active_is "$main"
  check "... still one window" test "$(windows_named 'Kestrow 1.00')" -eq 1

  # The window crashes: its place is taken over by the next start.
  kill -KILL "$window_pid" 2>/dev/null
  check "the window is killed" wait_gone "Kestrow 1.00" 10
  start_kestrow "$(prog_path "$work/handed.mcr")"
  main=$(wait_window "Kestrow 1.00" "$START_WAIT")
  check "after the window crashed, the next start opens a window of its own" test -n "$main"
  check "... which plays its file at the Play/Stop hotkey" window_plays zq
  wait_window "Kestrow 1.00" 10 >/dev/null
  second_start
  check "... and takes the next start's hand-over (exit $CODE, $(windows_named 'Kestrow 1.00') window)" \
    bash -c '[ "$1" = 0 ] && [ "$2" -eq 1 ]' _ "$CODE" "$(sleep 1; windows_named 'Kestrow 1.00')"
  close_window
}

scenario_second_start_during_a_run() {
  echo "== a second start during a run"
  python3 "$e2e/make_macro.py" "$work/during.mcr" type a wait 2500 type b wait 1500 type c
  python3 "$e2e/make_macro.py" "$work/joins.mcr" type d
  start_kestrow "$(prog_path "$work/during.mcr")"
  wait_window "Kestrow 1.00" "$START_WAIT" >/dev/null
  focus_target
  : >"$work/typed.txt"
  xdotool key ctrl+alt+shift+p
  wait_typed a "$FIRST_KEY_WAIT"
  second_start "$(prog_path "$work/joins.mcr")"
  check "a second start during the run ends at once (exit $CODE)" test "$CODE" = 0
  check "... no box, no window comes in front of the run" no_window_in_front
  check "... the target keeps the focus" active_is "$target"
  check "... and the run goes on to its end, no key lost" wait_typed abc 15
  local main
  main=$(wait_window "Kestrow 1.00" 10)
  check "the window is back after the run" test -n "$main"
  check "the file handed over during the run joined the playlist after it" window_plays abcd
  wait_window "Kestrow 1.00" 10 >/dev/null
  close_window
}

# The window open with a playlist that would type xy: --doctor, --record
# and --play beside it know its hotkeys as Kestrow's, and its hotkeys start
# nothing into them.
scenario_runs_beside_the_window() {
  echo "== --doctor, --record and --play beside the window"
  python3 "$e2e/make_macro.py" "$work/window.mcr" type xy
  start_kestrow "$(prog_path "$work/window.mcr")"
  wait_window "Kestrow 1.00" "$START_WAIT" >/dev/null
  local doctor
  start_cli "$work/doctor.out" --doctor
  wait_exit "$PID" "$EXIT_WAIT"
  doctor=$(text_of "$work/doctor.out")
  echo "$doctor" | grep -E "Record/Stop|Play/Stop|Pause/Resume|Nothing to fix" -A1
  local flat held
  flat=$(echo "$doctor" | tr '\n' ' ' | tr -s ' ')
  held=$(grep -o "held by Kestrow's window (process [0-9]*)" <<<"$flat" | wc -l)
  check "--doctor tells the three hotkeys held by Kestrow's window ($held)" \
    bash -c '[ "$2" -eq 3 ] && ! grep -q "another program holds" <<<"$1" && grep -q "Nothing to fix" <<<"$1"' _ "$flat" "$held"
  check "... and still says recording and playing work" bash -c 'grep -q "^Playing: works" <<<"$1"' _ "$doctor"

  focus_target
  : >"$work/typed.txt"
  start_cli "$work/beside-record.out" --record "$(prog_path "$work/beside.mcr")"
  local rec=$PID
  sleep "$CLI_SETTLE"
  text_of "$work/beside-record.out"
  check "--record names Kestrow's window as the hotkeys' holder" \
    grep -q "Kestrow's window (process [0-9]*) holds the hotkeys .*this run goes on without them" "$work/beside-record.out"
  check "... and no menu it does not have" bash -c "! grep -q 'View >' '$work/beside-record.out'"
  xdotool type --delay 80 ab
  xdotool key ctrl+alt+shift+p
  sleep 1.5
  check "the window's Play/Stop starts no run into the recording ($(typed))" test "$(typed)" = ab
  hold_ctrl_break
  wait_exit "$rec" "$EXIT_WAIT"
  check "Ctrl+Break ends the --record beside the window (exit $CODE)" test "$CODE" = 0
  check "... which holds what was typed" has_typed "$work/beside.mcr" ab

  python3 "$e2e/make_macro.py" "$work/long.mcr" type a wait 4000 type b
  play_long "$work/beside-play.out"
  local play=$PLAY
  xdotool key ctrl+alt+shift+p
  sleep 1.5
  check "--play names Kestrow's window as the hotkeys' holder" \
    grep -q "Kestrow's window (process [0-9]*) holds the hotkeys" "$work/beside-play.out"
  check "the window's Play/Stop starts no second run into the --play ($(typed))" test "$(typed)" = a
  check "... which goes on" kill -0 "$play"
  hold_ctrl_break
  wait_exit "$play" "$CANCEL_WAIT"
  check "Ctrl+Break ends the --play beside the window as cancelled (exit $CODE)" test "$CODE" = 2
  # The target marks the person's Ctrl+Break with "|".
  check "... before the rest played ($(typed))" test "$(typed | tr -d '|')" = a
  sleep 0.5
  check "... and the window's Play/Stop plays its own playlist again once the run is over" window_plays xy
  wait_window "Kestrow 1.00" 10 >/dev/null
  close_window
}
