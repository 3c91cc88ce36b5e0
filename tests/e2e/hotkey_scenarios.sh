# shellcheck shell=bash
# The end-to-end scenarios of the global hotkeys and of `kestrow --record` and
# `kestrow --play` that both programs go through, written once. Each program's
# script (hotkeys_e2e.sh, win32_hotkeys_e2e.sh) is a small adapter: it sets up
# a working folder, defines how to reach its program, and calls these
# scenarios in order, with its own in between.
#
# What an adapter gives (after sourcing lib.sh and this file):
#   work                  the working folder (the target's log is
#                         $work/typed.txt, the macros are made in here)
#   start_kestrow ARG...  starts the program's window in the background
#   start_cli OUT ARG...  starts the program in the background with its
#                         output in OUT; sets PID to its process
#   prog_path FILE        FILE as the program takes it on its command line
#   text_of FILE          the text of a file the program or the target wrote,
#                         as lines without line-end marks of their own
#   start_target          starts the target window, which logs what it is
#                         typed into $work/typed.txt
#   target_keys           the keys pressed in the target since $work/keys.txt
#                         was emptied, a line each but for the modifiers:
#                         the modifiers held and the key, as
#                         "ctrl+alt+shift+p", "F9" or "a"
#   SETTINGS              the program's settings file, as the shell writes
#                         it (the [Hotkeys] section goes there)
#   start_grab            starts the program that takes Ctrl+Alt+Shift+P for
#                         itself; it writes "grabbed" into $work/grab.out
#                         when it holds it
#   has_typed FILE LETTERS
#                         true when the macro FILE holds a key-down of each
#                         of the (lower-case) letters
#   no_chord_in FILE LETTER
#                         true when the macro FILE holds no record of Ctrl,
#                         Alt, Shift or the (lower-case) letter
#   window_playlist       makes the window's playlist ready for Play/Stop
#                         (the window open, $work/play.mcr made) and sets
#                         WINDOW_PLAYS to what it types into the target
#   close_window          ends the program's window and leaves the target
#                         (and the program holding a hotkey, when it runs)
#                         ready for the next scenario
# How long things may take there, in seconds:
#   START_WAIT            for a window of the program or the target to show
#   CLI_SETTLE            for a `--record` to get ready for keys
#   EXIT_WAIT             for a `--record` or a resumed `--play` to end
#   FIRST_KEY_WAIT        for a `--play` to type its first key
#   CANCEL_WAIT           for a cancelled `--play` to end
#   GRAB_WAIT             for the other program to hold its hotkey
#   WARNING_WAIT          for the window's warning of a held hotkey
# What this gives the adapter: focus_target, typed, wait_typed, said,
# wait_exit, play_long, and target (the target's window).

# Clicks into the target so that it has the focus and takes the keys.
focus_target() {
  [ -n "${target:-}" ] || { echo "no target window to click" >&2; return 1; }
  xdotool windowactivate --sync "$target" 2>/dev/null
  xdotool mousemove --window "$target" 50 50 click 1
  sleep 0.3
}
open_target() {  # starts the target and waits for its window
  start_target
  target=$(wait_window "Kestrow target" "$START_WAIT")
}
typed() { text_of "$work/typed.txt" 2>/dev/null; }  # what the target was typed
wait_typed() {  # wait_typed TEXT SECONDS: until the target was typed TEXT
  for _ in $(seq $(($2 * 10))); do [ "$(typed)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}
said() { text_of "$1" | grep -qx "$2"; }  # said FILE LINE: the output has LINE
# Starts the program that holds Ctrl+Alt+Shift+P and waits until it does.
grab_play_hotkey() {
  start_grab
  for _ in $(seq $((GRAB_WAIT * 10))); do grep -q grabbed "$work/grab.out" && break; sleep 0.1; done
}

scenario_window_record() {
  echo "== the window: record started and stopped by the hotkey"
  : >"$work/rec.mcr"
  start_kestrow "$(prog_path "$work/rec.mcr")"
  main=$(wait_window "Kestrow 1.00" "$START_WAIT")
  check "the window opens without a message about the hotkeys" test -n "$main"
  sleep 0.5
  focus_target
  : >"$work/typed.txt"
  xdotool key ctrl+alt+shift+r
  sleep 0.5
  xdotool type --delay 80 hi
  sleep 0.3
  xdotool key ctrl+alt+shift+r
  sleep 1
  check "the person's keys reached the target while recording" wait_typed hi 5
  check "the recording holds what was typed" has_typed "$work/rec.mcr" hi
  check "nothing of the chord is in the file" no_chord_in "$work/rec.mcr" r
}

scenario_window_play() {
  echo "== the window: play by the hotkey"
  python3 "$e2e/make_macro.py" "$work/play.mcr" type xy
  window_playlist
  focus_target
  : >"$work/typed.txt"
  xdotool key ctrl+alt+shift+p
  check "Play/Stop plays the playlist while another window has the focus" wait_typed "$WINDOW_PLAYS" 10
  main=$(wait_window "Kestrow 1.00" 10)
  check "the window shows again after the run" test -n "$main"
  close_window
}

scenario_record_hotkey() {
  echo "== --record"
  focus_target
  start_cli "$work/record.out" --record "$(prog_path "$work/cli.mcr")"
  local rec=$PID
  sleep "$CLI_SETTLE"
  xdotool type --delay 80 ab
  sleep 0.3
  xdotool key ctrl+alt+shift+r
  wait_exit "$rec" "$EXIT_WAIT"
  check "--record ends with exit 0 at the Record/Stop hotkey (exit $CODE)" test "$CODE" = 0
  check "... and writes what was typed" has_typed "$work/cli.mcr" ab
  check "... with nothing of the chord" no_chord_in "$work/cli.mcr" r
}

said_within() {  # said_within FILE PATTERN SECONDS: until the output has a line matching PATTERN
  for _ in $(seq $(($3 * 10))); do text_of "$1" 2>/dev/null | grep -q -- "$2" && return 0; sleep 0.1; done
  return 1
}

# A --record says as it starts how it ends; ended before its first event
# it keeps the macro it would have replaced (exit 1, and says so); and a
# second --record into the file one is recording into is refused.
scenario_record_nothing_and_one_at_a_time() {
  echo "== --record: how it ends, nothing recorded, one at a time"
  python3 "$e2e/make_macro.py" "$work/kept.mcr" click 750 675 type k
  cp "$work/kept.mcr" "$work/kept.before"
  focus_target
  start_cli "$work/nothing.out" --record "$(prog_path "$work/kept.mcr")"
  local rec=$PID
  check "--record says on standard error, as it starts, how it ends" \
    said_within "$work/nothing.out" '^kestrow: recording into ".*kept.mcr" until .*Ctrl+Break, Ctrl+Esc, or Ctrl+C' "$START_WAIT"
  start_cli "$work/second.out" --record "$(prog_path "$work/kept.mcr")"
  wait_exit "$PID" "$EXIT_WAIT"
  text_of "$work/second.out"
  check "a second --record into the same file is refused (exit $CODE)" \
    bash -c '[ "$1" = 1 ] && grep -q "^kestrow: Another recording into .*kept.mcr.* is running" <<<"$2"' _ "$CODE" "$(text_of "$work/second.out")"
  sleep "$CLI_SETTLE"
  hold_ctrl_break
  wait_exit "$rec" "$EXIT_WAIT"
  text_of "$work/nothing.out"
  check "Ctrl+Break before any event ends --record with exit 1 (exit $CODE)" test "$CODE" = 1
  check "... saying nothing was recorded and the macro is kept" \
    said_within "$work/nothing.out" '^kestrow: Nothing was recorded: ".*kept.mcr" is kept as it was' 1
  check "... and the macro it would have replaced is as it was" cmp -s "$work/kept.mcr" "$work/kept.before"
}

# Plays long.mcr into the focused target, its output in $1, until its first
# key has come; PLAY is its pid.
play_long() {
  focus_target
  : >"$work/typed.txt"
  start_cli "$1" --play "$(prog_path "$work/long.mcr")"
  PLAY=$PID
  wait_typed a "$FIRST_KEY_WAIT"
}

scenario_play_hotkeys() {
  echo "== --play: the hotkeys, pause and a cancel while paused"
  python3 "$e2e/make_macro.py" "$work/long.mcr" type a wait 4000 type b
  play_long "$work/play.out"
  xdotool key ctrl+alt+shift+p
  wait_exit "$PLAY" "$CANCEL_WAIT"
  check "Play/Stop ends --play as cancelled (exit $CODE)" test "$CODE" = 2
  check "... before the rest played" test "$(typed)" = a

  play_long "$work/pause.out"
  xdotool key ctrl+alt+shift+space
  sleep 0.5
  check "Pause/Resume pauses --play and says so" said "$work/pause.out" 'kestrow: paused'
  sleep 4
  check "... nothing plays while paused" test "$(typed)" = a
  xdotool key ctrl+alt+shift+space
  wait_exit "$PLAY" 10
  check "... and resumes it to its end (exit $CODE)" test "$CODE" = 0
  check "... saying so" said "$work/pause.out" 'kestrow: resumed'
  check "... with the rest played" test "$(typed)" = ab

  local chord
  for chord in hold_ctrl_break "xdotool key ctrl+Escape"; do
    play_long "$work/pause.out"
    xdotool key ctrl+alt+shift+space
    sleep 0.5
    grep -q '^kestrow: paused' "$work/pause.out" || echo "(not paused)"
    $chord
    wait_exit "$PLAY" "$CANCEL_WAIT"
    check "${chord#xdotool key } ends a paused --play as cancelled (exit $CODE)" test "$CODE" = 2
  done
}

scenario_held_hotkey() {
  echo "== a hotkey another program holds"
  grab_play_hotkey
  check "the other program holds Ctrl+Alt+Shift+P" grep -q grabbed "$work/grab.out"
  start_kestrow
  local warning
  warning=$(wait_window "Warning" "$WARNING_WAIT")
  check "the window warns of the held hotkey" test -n "$warning"
  if [ -n "$warning" ]; then
    xdotool windowactivate --sync "$warning" 2>/dev/null
    xdotool key Return
  fi
  main=$(wait_window "Kestrow 1.00" 10)
  check "... and opens all the same" test -n "$main"
  close_window
  focus_target
  start_cli "$work/taken.out" --record "$(prog_path "$work/taken.mcr")"
  local rec=$PID
  sleep "$CLI_SETTLE"
  check "--record names the held hotkey on stderr" grep -q 'Ctrl+Alt+Shift+P (Play/Stop)' "$work/taken.out"
  xdotool key ctrl+alt+shift+r
  wait_exit "$rec" "$EXIT_WAIT"
  check "... and its Record/Stop hotkey still works (exit $CODE)" test "$CODE" = 0
}

not_said() { ! said "$@"; }
running() { kill -0 "$1" 2>/dev/null; }  # running PID: the process has not ended

# The keys pressed in the target, on one line.
keys_typed() { target_keys 2>/dev/null | tr -d '\r' | paste -sd ' ' -; }

# Ctrl, Alt, Shift and KEY (a virtual key and its scan code) down, KEY up,
# the modifiers up, as make_macro.py's raw steps.
chord_steps() {
  local key=$1 up
  echo raw 0x100 0x1D11 1 0 raw 0x104 0x3812 1 0 raw 0x104 0x2A10 1 0 raw 0x104 "$key" 1 0
  for up in "$key" 0x2A10 0x3812 0x1D11; do echo raw 0x105 "$up" 1 0; done
}

scenario_played_chords() {
  echo "== --play: a macro that holds the hotkeys' chords plays them to its end"
  # shellcheck disable=SC2046
  python3 "$e2e/make_macro.py" "$work/own.mcr" type a $(chord_steps 0x1950) type b $(chord_steps 0x3920) type c
  local mode
  for mode in "" --stop-on-input; do
    focus_target
    : >"$work/keys.txt"
    start_cli "$work/own.out" --play $mode "$(prog_path "$work/own.mcr")"
    wait_exit "$PID" "$EXIT_WAIT"
    check "a macro holding Ctrl+Alt+Shift+P and Ctrl+Alt+Shift+Space plays to its end ${mode:+with $mode }(exit $CODE)" \
      test "$CODE" = 0
    check "... without pausing" not_said "$work/own.out" 'kestrow: paused'
    check "... and the chords reach the target as played ($(keys_typed))" \
      test "$(keys_typed)" = "a ctrl+alt+shift+p b ctrl+alt+shift+space c"
  done

  echo "== --play: a macro that presses the Play/Stop hotkey F9 plays to its end"
  cp "$SETTINGS" "$work/settings.saved"
  printf '[Hotkeys]\nPlay=F9\n' >>"$SETTINGS"
  python3 "$e2e/make_macro.py" "$work/f9.mcr" type a raw 0x100 0x4378 1 0 raw 0x101 0x4378 1 0 type b
  python3 "$e2e/make_macro.py" "$work/long.mcr" type a wait 4000 type b
  focus_target
  : >"$work/keys.txt"
  start_cli "$work/f9.out" --play "$(prog_path "$work/f9.mcr")"
  wait_exit "$PID" "$EXIT_WAIT"
  check "with Play=F9, a macro pressing F9 plays to its end (exit $CODE)" test "$CODE" = 0
  check "... and F9 reaches the target ($(keys_typed))" test "$(keys_typed)" = "a F9 b"
  play_long "$work/f9-person.out"
  xdotool key F9
  wait_exit "$PLAY" "$CANCEL_WAIT"
  check "... while the person's F9 still stops a --play (exit $CODE)" test "$CODE" = 2
  cp "$work/settings.saved" "$SETTINGS"
}

scenario_pause_hands_off() {
  echo "== --play --stop-on-input: the Pause hotkey pauses, the person's other keys cancel"
  python3 "$e2e/make_macro.py" "$work/long.mcr" type a wait 4000 type b
  focus_target
  : >"$work/typed.txt"
  start_cli "$work/hands.out" --play --stop-on-input "$(prog_path "$work/long.mcr")"
  PLAY=$PID
  wait_typed a "$FIRST_KEY_WAIT"
  xdotool key ctrl+alt+shift+space
  sleep 0.5
  check "Pause/Resume pauses a --play with hands off" said "$work/hands.out" 'kestrow: paused'
  check "... which is not cancelled" running "$PLAY"
  sleep 4
  xdotool key ctrl+alt+shift+space
  wait_exit "$PLAY" "$EXIT_WAIT"
  check "... and resumes it to its end (exit $CODE)" test "$CODE" = 0
  check "... with the rest played" test "$(typed)" = ab

  focus_target
  : >"$work/typed.txt"
  start_cli "$work/hands2.out" --play --stop-on-input "$(prog_path "$work/long.mcr")"
  PLAY=$PID
  wait_typed a "$FIRST_KEY_WAIT"
  xdotool key ctrl+shift+x
  wait_exit "$PLAY" "$CANCEL_WAIT"
  check "a chord that is no hotkey still ends a --play with hands off (exit $CODE)" test "$CODE" = 2
}
