# shellcheck shell=bash
# The end-to-end scenarios both programs go through, written once. Each
# program's script (linux_e2e.sh, win32_e2e.sh) is a small adapter: it sets up
# a working folder, defines how to reach its program, and calls these
# scenarios in order, with its own in between.
#
# What an adapter gives (after sourcing lib.sh and this file):
#   PROGRAM               "linux" or "win32": names screenshots and kept files
#   work                  the working folder (the target's log is
#                         $work/typed.txt, the macros are made in here)
#   app_ini               the kestrow.ini beside the program
#   NEW_FILES_DIR         where File, New puts a name without a folder (the
#                         person's documents; $work, the current folder,
#                         when not set)
#   start_kestrow ARG...  starts the program in the background ($! is its
#                         process, or the one that ends with it)
#   prog_path FILE        FILE as the program takes it on its command line
#   run_player ARG...     runs the program in the foreground (its output and
#                         exit status)
#   start_target          starts the target window, which logs what it is
#                         typed into $work/typed.txt
#   start_with_two_macros FIRST SECOND
#                         starts the program with two macro files named on
#                         its command line in two different ways; TWO_MACROS_HOW
#                         says which, for the check's text
#   check_association     checks that OK in the association dialog bound
#                         macro files to the program
#   end_session           ends the desktop session while the program records
#   run_to OUT ARG...     runs the program in the foreground with its standard
#                         output into OUT, as it is, and its standard error
#                         on this one (its exit status)
#   HELP_SWITCHES         the short ways to ask for help ("-h", and "/?" on
#                         Windows)
# Hooks it may define, called when present:
#   more_with_the_playlist MAIN   after the command-line files were played
#   more_after_cancel MAIN        after a fast playback was cancelled
#   FIRST_START_WAIT      seconds the first start may take (20)

hook() {  # hook NAME ARG...: runs the adapter's hook NAME if it has one
  declare -F "$1" >/dev/null || return 0
  "$@"
}

scenario_first_start() {
  echo "== first start"
  start_kestrow
  local dialog
  dialog=$(wait_window "Set file associations \\(shell integration\\)" "${FIRST_START_WAIT:-20}")
  check "the association dialog comes on the first start" test -n "$dialog"
  check "kestrow.ini beside the program is made, the start not counted while the offer is open" \
    grep -q '^Start=0' "$app_ini"
  check "the main window waits until the dialog is closed" \
    bash -c '! xdotool search --onlyvisible --name "Kestrow 1.00" >/dev/null'
  shot "$PROGRAM-association-dialog"
  geometry "$dialog"
  xdotool mousemove $((WX + 218 + 61)) $((WY + 78 + 12)) click 1  # OK
  main=$(wait_window "Kestrow 1.00")
  check "the main window opens after OK" test -n "$main"
  check "... and the first start is counted" grep -q '^Start=1' "$app_ini"
  check_association
  shot "$PROGRAM-main-window"
  exit_kestrow
}

# Plays two macro files named on the command line into the target window,
# which stays open for the scenarios after this one.
scenario_command_line_play() {
  echo "== command-line files and Play"
  python3 "$e2e/make_macro.py" "$work/My Macros/First macro.mcr" click 750 675 type ab
  python3 "$e2e/make_macro.py" "$work/My Macros/Second macro.mcr" click 750 675 type cd
  start_target
  wait_window "Kestrow target" >/dev/null
  start_with_two_macros "$work/My Macros/First macro.mcr" "$work/My Macros/Second macro.mcr"
  main=$(wait_window "Kestrow 1.00")
  check "a later start shows no dialog and counts 2" grep -q '^Start=2' "$app_ini"
  check "no association dialog on the second start" \
    bash -c '! xdotool search --onlyvisible --name "Set file associations" >/dev/null'
  shot "$PROGRAM-command-line"
  click_main "$main" 567 52  # Play
  for _ in $(seq 100); do [ "$(cat "$work/typed.txt" 2>/dev/null)" = abcd ] && break; sleep 0.1; done
  echo "typed: $(cat "$work/typed.txt" 2>/dev/null)"
  check "Play plays both command-line macros, $TWO_MACROS_HOW, in order" \
    test "$(cat "$work/typed.txt" 2>/dev/null)" = abcd
  main=$(wait_window "Kestrow 1.00" 10)
  check "the main window shows again after the run" test -n "$main"
  sleep 0.3
  check "... as the active window" bash -c "[ \"\$(xdotool getactivewindow)\" = '$main' ]"
  hook more_with_the_playlist "$main"
  exit_kestrow
}

# The recording is kept in $KESTROW_SHARE (when set) as
# $PROGRAM-recorded.mcr, for the other program to replay.
scenario_new_record_stop() {
  echo "== New over an existing macro, Record, typing, Stop"
  local new=${NEW_FILES_DIR:-$work}
  python3 "$e2e/make_macro.py" "$new/recorded.mcr" type q
  start_kestrow
  main=$(wait_window "Kestrow 1.00")
  check "File, New asks for a name and takes it" new_macro "$main" recorded.mcr
  local warning
  warning=$(wait_window "^Warning$" 10)
  check "New asks before naming an existing macro" test -n "$warning"
  # The answer goes to the question, also when the box is slow to take the focus.
  [ -n "$warning" ] && xdotool windowactivate --sync "$warning" 2>/dev/null
  xdotool key y
  wait_gone "^Warning$" 5
  record_typed "$main"
  sleep 0.5
  check "Stop writes the file New asked about" python3 "$e2e/check_typed.py" "$new/recorded.mcr"
  check "a typed .mcr is not doubled" test ! -e "$new/recorded.mcr.mcr"
  shot "$PROGRAM-after-recording"
  [ -n "${KESTROW_SHARE:-}" ] && cp "$new/recorded.mcr" "$KESTROW_SHARE/$PROGRAM-recorded.mcr"
  exit_kestrow
}

scenario_named_new_file() {
  echo "== a new file named on the command line keeps its name"
  start_kestrow newmacro.mcr
  main=$(wait_window "Kestrow 1.00")
  record_typed "$main"
  check "Record and Stop write the file named on the command line" wait_file "$work/newmacro.mcr" 5
  check "no nameless file is written" test ! -e "$work/.mcr"
  exit_kestrow
}

scenario_ctrl_break_cancels_playback() {
  echo "== Ctrl+Break held through a fast playback cancels it"
  : >"$work/typed.txt"
  fast_macro "$work/fast.mcr"
  start_kestrow "$(prog_path "$work/fast.mcr")"
  main=$(wait_window "Kestrow 1.00")
  click_main "$main" 567 52  # Play
  sleep 0.8
  hold_ctrl_break
  main=$(wait_window "Kestrow 1.00" 10)
  check "the playback stops within a few events of the press" stopped_soon_after_break "$work/typed.txt"
  check "the window comes back after the cancelled run" test -n "$main"
  hook more_after_cancel "$main"
  exit_kestrow
}

# The playlist's first entry waits for a time of day: the Time cell typed
# and left, then Play.
wait_for_time() {  # wait_for_time MAIN HH:MM
  click_main "$1" 496 22  # the Time cell of the first entry
  xdotool type --delay 60 "$2"
  click_main "$1" 200 22  # the file cell: the Time is taken as it was typed
  click_main "$1" 567 52  # Play
}

scenario_cancel_ends_a_time_wait() {
  echo "== Ctrl+Break and Ctrl+Esc end a wait for an entry's time of day"
  local chord main
  python3 "$e2e/make_macro.py" "$work/at-time.mcr" click 750 675 type ab
  for chord in Pause Escape; do
    : >"$work/typed.txt"
    start_kestrow "$(prog_path "$work/at-time.mcr")"
    main=$(wait_window "Kestrow 1.00")
    wait_for_time "$main" "$(date -d '+5 min' +%H:%M)"
    check "the window hides to wait for the entry's time ($chord)" wait_gone "Kestrow 1.00" 5
    hook focus_for_cancel
    xdotool keydown ctrl
    sleep 0.1
    xdotool keydown "$chord"
    sleep 0.1
    xdotool keyup "$chord" keyup ctrl
    main=$(wait_window "Kestrow 1.00" 5)
    check "Ctrl+$chord ends the wait: the window is back at once" test -n "$main"
    check "... and the entry did not play" bash -c "! grep -q '[ab]' '$work/typed.txt'"
    exit_kestrow
  done
}

# An entry waits for the next whole minute; the first event of its macro
# moves the pointer to a place of its own, and the wall clock is read the
# moment the pointer stands there.
scenario_time_of_day_to_the_millisecond() {
  echo "== an entry's time of day, to the millisecond"
  local main due reached late
  python3 "$e2e/make_macro.py" "$work/on-time.mcr" raw 0x200 123 321 0
  start_kestrow "$(prog_path "$work/on-time.mcr")"
  main=$(wait_window "Kestrow 1.00")
  due=$((($(date +%s) + 10 + 59) / 60 * 60))  # the next whole minute at least 10 s away
  wait_for_time "$main" "$(date -d "@$due" +%H:%M)"
  reached=$(python3 "$e2e/pointer_at.py" 123 321 $((due - $(date +%s) + 10)))
  late=$(python3 -c "print(round(($reached - $due) * 1000))" 2>/dev/null)
  echo "the entry for $(date -d "@$due" +%H:%M:%S) moved the pointer at ${reached:-never}: ${late:-?} ms after"
  check "the entry starts at its time of day, never before it (${late:-never} ms after)" \
    bash -c "[ -n '$late' ] && [ '$late' -ge 0 ] && [ '$late' -lt 250 ]"
  wait_window "Kestrow 1.00" 10 >/dev/null
  exit_kestrow
}

# Record, a click into the target, x y z typed, and no Stop.
record_typed_no_stop() {  # record_typed_no_stop WIN
  click_main "$1" 568 10
  xdotool mousemove 750 675 click 1
  sleep 0.3
  xdotool type --delay 120 xyz
  sleep 0.5
}

scenario_session_ends_while_recording() {
  echo "== the session ends during a recording"
  rm -f "$work/ending.mcr"
  start_kestrow "$(prog_path "$work/ending.mcr")"
  main=$(wait_window "Kestrow 1.00")
  record_typed_no_stop "$main"
  end_session
  check "the recording is written when the session ends" python3 "$e2e/check_typed.py" "$work/ending.mcr"
}

# Record, x y z into a folder that does not exist, ended by Ctrl+Break on
# the window (the recording's own end, inside the engine): the error box
# comes, has the focus, and the recording is kept.
stop_into_missing_folder() {  # stop_into_missing_folder MAIN
  record_typed_no_stop "$1" || return 1
  xdotool windowactivate --sync "$1" 2>/dev/null || return 1  # the window has the keyboard, without a click
  sleep 0.3
  xdotool key ctrl+Pause
  local box
  box=$(wait_window "^Kestrow$" 10) || return 1
  shot "$PROGRAM-recording-not-written"
  xdotool windowactivate --sync "$box" 2>/dev/null
}
# Record, x y z into a folder that does not exist, Stop: a warning says
# why, and OK to it brings the save dialog.
stop_and_answer_warning() {  # stop_and_answer_warning MAIN
  record_typed "$1" || return 1
  local w
  w=$(wait_window "^Warning$" 10) || return 1
  xdotool windowactivate --sync "$w" 2>/dev/null
  xdotool key Return
  wait_window "Save the recording as" 15 >/dev/null
}
# The close box (openbox's Alt+F4), OK to the warning: the save dialog comes.
close_and_answer_warning() {
  local w
  w=$(wait_window "Kestrow 1.00") || return 1
  xdotool windowactivate --sync "$w" 2>/dev/null
  xdotool key alt+F4
  w=$(wait_window "^Warning$" 10) || return 1
  xdotool windowactivate --sync "$w" 2>/dev/null
  xdotool key Return
  wait_window "Save the recording as" 15 >/dev/null
}
ended_within() {  # ended_within PID SECONDS: false (and the program killed) when it is still running
  for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null; return 0; }; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 1
}

# A recording whose file cannot be written is never lost, and the window
# never stays recording: Stop says why and asks where to save it, and
# cancelled, a recovery file takes it; a recording whose own end
# (Ctrl+Break) could not write it is kept, and closing the window asks where
# to save it, the window staying while that is cancelled. Needs the target
# window.
scenario_recording_never_lost() {
  echo "== a recording whose file cannot be written is never lost"
  rm -rf "$work/nodir" "$work/kept.mcr" "$work/saved.mcr"
  local kestrow main recovery
  start_kestrow "$(prog_path "$work/nodir/y.mcr")"
  kestrow=$!
  main=$(wait_window "Kestrow 1.00")
  check "Stop into a missing folder says why and offers a save dialog" stop_and_answer_warning "$main"
  shot "$PROGRAM-stop-save-the-recording"
  xdotool type --delay 20 "$(prog_path "$work/saved.mcr")"
  xdotool key Return
  check "... which saves it where it says" bash -c 'for _ in $(seq 50); do [ -s "$1" ] && break; sleep 0.1; done
    python3 "$2" "$1"' _ "$work/saved.mcr" "$e2e/check_typed.py"
  check "... and the window is no longer recording: it closes without a question" exit_kestrow
  check "... and the program ends" ended_within "$kestrow" 15

  find "$work" -name 'y-recovered-*.mcr' -delete 2>/dev/null
  start_kestrow "$(prog_path "$work/nodir/y.mcr")"
  kestrow=$!
  main=$(wait_window "Kestrow 1.00")
  stop_and_answer_warning "$main"
  xdotool key Escape  # no place chosen
  wait_gone "Save the recording as" 5
  check "the save dialog cancelled, the program says where it saved the recording" \
    bash -c 'w=$(xdotool search --sync --onlyvisible --name "^Information$" 2>/dev/null | head -1); [ -n "$w" ]'
  shot "$PROGRAM-recovery-file-named"
  xdotool key Return
  recovery=$(find "$work" -name 'y-recovered-*.mcr' 2>/dev/null | head -1)
  echo "recovery file: $recovery"
  check "... a recovery file that holds the recording" python3 "$e2e/check_typed.py" "${recovery:-none}"
  check "... and the window closes without a question" exit_kestrow
  check "... and the program ends" ended_within "$kestrow" 15

  start_kestrow "$(prog_path "$work/nodir/y.mcr")"
  kestrow=$!
  main=$(wait_window "Kestrow 1.00")
  check "Ctrl+Break into a missing folder says so" stop_into_missing_folder "$main"
  xdotool key Return
  wait_gone "^Kestrow$" 5
  check "closing the window then offers a save dialog" close_and_answer_warning
  shot "$PROGRAM-save-the-recording"
  xdotool key Escape
  sleep 1
  check "... and the window stays when it is cancelled" test -n "$(wait_window "Kestrow 1.00" 5)"
  check "... and again at the next close" close_and_answer_warning
  # The dialog's name field holds the name, selected: typing replaces it.
  xdotool type --delay 20 "$(prog_path "$work/kept.mcr")"
  xdotool key Return
  check "the program ends once the recording is saved" ended_within "$kestrow" 15
  check "... where the dialog says" python3 "$e2e/check_typed.py" "$work/kept.mcr"
}

# The command-line player's scenarios, for both programs: run_player is the
# program with its arguments (a Windows path for a file where it needs one:
# prog_path FILE), typed the target's log.
player_scenarios() {
  local dir=$1 typed=$2 out code start elapsed
  python3 "$e2e/make_macro.py" "$dir/ab.mcr" click 750 675 type a wait 3000 type b
  : >"$typed"
  start=$(date +%s%N)
  out=$(run_player --play --speed 2 "$(prog_path "$dir/ab.mcr")" 2>&1)
  code=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  echo "--play --speed 2: exit $code in $elapsed ms: $out"
  check "--play --speed 2 types the macro into the target and ends with 0" \
    bash -c "[ $code -eq 0 ] && [ \"\$(cat '$typed')\" = ab ]"
  # At 1x the macro's events span 3.1 seconds, at 2x half of that (where the
  # program starts at once: not under Wine).
  [ -n "${PLAYER_STARTS_AT_ONCE:-}" ] && check "... in about half the recorded time" test "$elapsed" -lt 2800
  : >"$typed"
  run_player --play --repeat 3 --speed 4 "$(prog_path "$dir/ab.mcr")" >/dev/null 2>&1
  check "--repeat 3 plays it three times" test "$(cat "$typed")" = ababab
  out=$(run_player --play "$(prog_path "$dir/ab.mcr")" "$(prog_path "$dir/none.mcr")" 2>&1)
  code=$?
  echo "missing file: exit $code: $out"
  check "a missing file ends with 1 and says which" bash -c "[ $code -eq 1 ] && grep -q 'File not found: .*none.mcr' <<<'$out'"
  : >"$typed"
  fast_macro "$dir/fast.mcr"
  run_player --play "$(prog_path "$dir/fast.mcr")" >/dev/null 2>&1 &
  local player=$!
  sleep 2
  hold_ctrl_break
  wait $player
  code=$?
  check "a cancelled playback ends with 2" test $code -eq 2
  check "... soon after the press" stopped_soon_after_break "$typed"
  cancel_scenarios "$dir" "$typed"
  # A macro read as text, edited by hand and compiled back types the edit.
  python3 "$e2e/make_macro.py" "$dir/text.mcr" click 750 675 type ab
  run_player --dump "$(prog_path "$dir/text.mcr")" >"$dir/text.txt"
  sed -i 's/key \(down\|up\) B\b/key \1 C/' "$dir/text.txt"
  : >"$typed"
  run_player --compile "$(prog_path "$dir/text.txt")" "$(prog_path "$dir/edited.mcr")" >/dev/null 2>&1 &&
    run_player --play "$(prog_path "$dir/edited.mcr")" >/dev/null 2>&1
  check "a dumped macro, edited by hand and compiled, types the edited text" test "$(cat "$typed")" = ac
  out=$(run_player --play --speed 20 x.mcr 2>&1)
  code=$?
  check "a bad option ends with 1 and says why" bash -c "[ $code -eq 1 ] && grep -q 'from 0.1 to 10' <<<'$out'"
  out=$(run_player --version 2>&1)
  check "--version prints the version" bash -c "grep -q 'Kestrow 1.00' <<<'$out'"
}


# The command line's habits and the files' traps, for both programs: output
# that cannot be written, standard input and output for "-", -h and
# --option=value, options that do not go together, one size rule, names as
# a terminal shows them, names up to the longest a folder takes, and what
# killed writes leave behind.
scenario_files_and_command_line() {
  echo "== the command line and the files"
  local dir=$1 typed=$2 out code switch name
  python3 "$e2e/make_macro.py" "$dir/m.mcr" click 750 675 type ab
  for args in "--dump $(prog_path "$dir/m.mcr")" --help --version; do
    # shellcheck disable=SC2086
    out=$(run_to /dev/full $args 2>&1)
    code=$?
    check "${args%% *} into a full disk (/dev/full) says so and ends with 1 (exit $code)" \
      bash -c '[ "$1" = 1 ] && grep -q "^kestrow: Cannot write standard output: " <<<"$2"' _ "$code" "$out"
  done
  run_player --dump "$(prog_path "$dir/m.mcr")" >"$dir/m.txt"
  run_to "$dir/piped.mcr" --compile - - <"$dir/m.txt"
  check "--compile - - reads the text on standard input and writes the macro on standard output" \
    cmp -s "$dir/piped.mcr" "$dir/m.mcr"
  run_to "$dir/dumped.txt" --dump - <"$dir/m.mcr"
  check "--dump - dumps the macro on standard input" bash -c 'diff <(tr -d "\r" <"$1") <(tr -d "\r" <"$2")' _ "$dir/dumped.txt" "$dir/m.txt"
  check "... and no file named - or -.mcr is made" test ! -e "$dir/-" -a ! -e "$dir/-.mcr"
  for switch in "${HELP_SWITCHES[@]}"; do
    run_within 30 "$dir/help.out" "$switch"
    check "$switch prints the usage and ends with 0, without a window (exit $CODE)" \
      bash -c '[ "$1" = 0 ] && grep -q "^Usage: kestrow" "$2"' _ "$CODE" "$dir/help.out"
  done
  : >"$typed"
  run_player --play --speed=4 --repeat=2 "$(prog_path "$dir/m.mcr")" >/dev/null 2>&1
  check "--speed=4 --repeat=2 are taken as --speed 4 --repeat 2" test "$(cat "$typed")" = abab
  out=$(run_player --play --doctor "$(prog_path "$dir/m.mcr")" 2>&1)
  code=$?
  check "--play --doctor is refused, not half obeyed (exit $code)" \
    bash -c '[ "$1" = 1 ] && grep -q "^kestrow: --play and --doctor do not go together" <<<"$2"' _ "$code" "$out"
  # One size rule: 100,001 events are more than a macro holds, for --play
  # as for --dump, and nothing plays.
  python3 -c 'import struct, sys; open(sys.argv[1], "wb").write(struct.pack("<5I", 0x200, 10, 10, 0, 0) * 100001)' \
    "$dir/big.mcr"
  for mode in --play --dump; do
    out=$(run_player "$mode" "$(prog_path "$dir/big.mcr")" 2>&1)
    code=$?
    check "$mode refuses 100,001 events as more than a macro holds (exit $code)" \
      bash -c '[ "$1" = 1 ] && grep -q "has more than 100,000 events, the most a macro holds" <<<"$2"' _ "$code" "$out"
  done
  # A name with an escape sequence and a newline: told, escaped, on one line.
  name="$dir/a"$'\e'"]0;owned"$'\a'"b"$'\n'"kestrow: done.mcr"
  out=$(run_player --play "$(prog_path "$name")" 2>&1)
  code=$?
  echo "a name with control characters: exit $code: ${out//$'\e'/<ESC>}"
  check "a name's control characters are escaped in the message, on one line (exit $code)" \
    one_escaped_line "$code" "$out"
  # Names up to the longest a folder takes (255 bytes), and a write's
  # temporary beside it.
  name="$dir/$(printf 'n%.0s' $(seq 251)).mcr"
  run_player --compile "$(prog_path "$dir/m.txt")" "$(prog_path "$name")" >/dev/null 2>&1
  code=$?
  check "a macro named with 255 bytes is written (exit $code)" bash -c '[ "$1" = 0 ] && cmp -s "$2" "$3"' _ "$code" "$name" "$dir/m.mcr"
  # What a write killed part way leaves goes with the next write.
  printf 'half' >"$dir/m.mcr.kestrow-0badf00d.tmp"
  touch -d '-1 hour' "$dir/m.mcr.kestrow-0badf00d.tmp"
  run_player --compile "$(prog_path "$dir/m.txt")" "$(prog_path "$dir/m.mcr")" >/dev/null 2>&1
  check "a temporary a killed write left goes with the next write of its macro" \
    bash -c '! ls "$1"/*.kestrow-*.tmp >/dev/null 2>&1' _ "$dir"
}

# The program's message for a name with an escape sequence and a newline in
# it: one line, with them escaped.
one_escaped_line() {  # one_escaped_line CODE OUTPUT
  [ "$1" = 1 ] && [ "$(printf '%s\n' "$2" | wc -l)" = 1 ] && [[ $2 != *$'\e'* && $2 != *$'\a'* ]] &&
    [[ $2 == *'\x1B]0;owned\x07b\nkestrow: done.mcr'* ]]
}
# Runs the player with its output into OUT, waiting SECONDS at most for its
# end: CODE is its exit status, and false (the player left to end_work)
# when it did not end.
run_within() {  # run_within SECONDS OUT ARG...
  local seconds=$1 out=$2
  shift 2
  run_player "$@" >"$out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  wait_exit "$pid" "$seconds"
}

# Runs the player in the background; player_exit then waits at most SECONDS
# for its exit status (124 and the player stopped when it is still going).
start_player() {
  run_player "$@" >/dev/null 2>&1 &
  player=$!
}
player_exit() {  # player_exit SECONDS
  local i
  for ((i = 0; i < $1 * 10; i++)); do
    kill -0 "$player" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$player" 2>/dev/null; then
    pkill -f -- "--play --repeat 1000000" 2>/dev/null
    pkill -f -- "cancel-waits.mcr" 2>/dev/null
    wait "$player" 2>/dev/null
    return 124
  fi
  wait "$player"
}

# The person's cancel, as it was found to fail: a short macro played over
# and over with Ctrl pressed before a pass begins, a Ctrl+Break that waited
# for the next event, and macros ending with their own cancel chord.
cancel_scenarios() {
  local dir=$1 typed=$2 code chord pressed elapsed
  local moves=()
  for x in 700 710 720 730 740 750 760; do moves+=(raw 0x200 "$x" 600 0); done
  python3 "$e2e/make_macro.py" "$dir/short.mcr" gap 10 "${moves[@]}"
  for chord in Escape Pause; do
    start_player --play --repeat 1000000 "$(prog_path "$dir/short.mcr")"
    sleep 3
    # Ctrl first, the second key 50 ms later, held 120 ms.
    xdotool keydown ctrl
    sleep 0.05
    xdotool keydown "$chord"
    sleep 0.12
    xdotool keyup "$chord" keyup ctrl
    player_exit 8
    code=$?
    check "Ctrl, then $chord 50 ms later, cancels a short macro played again and again (exit $code)" test $code -eq 2
  done

  python3 "$e2e/make_macro.py" "$dir/cancel-waits.mcr" raw 0x200 700 600 0 wait 12000 raw 0x200 710 600 0 \
    wait 12000 raw 0x200 720 600 0
  start_player --play "$(prog_path "$dir/cancel-waits.mcr")"
  sleep 3
  pressed=$(date +%s%N)
  hold_ctrl_break
  player_exit 8
  code=$?
  elapsed=$((($(date +%s%N) - pressed) / 1000000))
  echo "Ctrl+Break during a 12 s wait: exit $code, $elapsed ms after the press"
  check "Ctrl+Break ends the run at once, not when the next event falls due" \
    bash -c "[ $code -eq 2 ] && [ $elapsed -lt 3000 ]"

  # Macros ended the way docs/window.md says, recorded before their chord was
  # left out: Ctrl down, then Break (or Esc) down, at the very end.
  python3 "$e2e/make_macro.py" "$dir/ends-break.mcr" click 750 675 type a raw 0x100 0x1DA2 1 0 raw 0x100 0x4603 0x8001 0
  python3 "$e2e/make_macro.py" "$dir/ends-esc.mcr" click 750 675 type a raw 0x100 0x1DA2 1 0 raw 0x100 0x011B 1 0
  for macro in ends-break ends-esc; do
    : >"$typed"
    start_player --play --repeat 3 "$(prog_path "$dir/$macro.mcr")"
    player_exit 30
    code=$?
    check "a macro ending with its own cancel chord ($macro) plays every pass and ends with 0 (exit $code)" \
      bash -c "[ $code -eq 0 ] && [ \"\$(tr -cd a <'$typed')\" = aaa ]"
  done
}
