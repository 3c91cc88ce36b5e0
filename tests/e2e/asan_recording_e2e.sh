#!/usr/bin/env bash
# The ways a recording ends, once with the Linux program built with
# AddressSanitizer and UndefinedBehaviorSanitizer: `kestrow --record` ended
# by SIGTERM, SIGINT, SIGHUP, the Record/Stop hotkey and Ctrl+Break; the
# window's recording stopped by Stop and by Ctrl+Break, then File > Exit;
# the session's end (SIGTERM) and the display going away during a
# recording. Each must end as it should, with the macro written, and with
# no word from a sanitizer (an error there ends the program at once, with
# exit status 1).
# usage: asan_recording_e2e.sh ASAN_BUILD_DIR   (DISPLAY set)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/../xvfb.sh"
build=$(cd "$1" && pwd)
new_work asan-recording-e2e
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" "$work/app" && chmod 700 "$XDG_RUNTIME_DIR"
app=$work/app/kestrow
cp "$build/kestrow" "$app"
printf '[Stat]\nStart=5\n' >"$work/app/kestrow.ini"  # past the first start
# The toolkit's and the X library's own allocations that live until the end
# are no fault of the program's: leaks are not looked for.
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
cd "$work" || exit 1

clean() {  # clean OUTPUT: nothing from a sanitizer in the program's output
  ! grep -E "runtime error|AddressSanitizer|pure virtual|terminate called" "$1"
}
typed_q() { "$app" --dump "$1" 2>/dev/null | grep -q 'key down Q$'; }
# Keys that go to Kestrow's own window are no part of a recording: the q of
# the window's cases goes to another program's (xedit).
xedit -geometry 400x300+800+600 "$work/typed.txt" >/dev/null 2>&1 &
pids+=($!)
editor=$(wait_window "xedit" 30)
key_q_elsewhere() {
  xdotool windowactivate --sync "$editor" 2>/dev/null
  sleep 0.3
  xdotool key q
}

echo "== kestrow --record"
end_record() {  # end_record HOW: record q, end the recording HOW
  local out=$work/record-$1.out
  "$app" --record "$work/record-$1.mcr" >"$out" 2>&1 &
  local rec=$!
  sleep 2
  xdotool key q
  sleep 0.3
  case $1 in
    hotkey) xdotool key ctrl+alt+shift+r ;;
    ctrl-break) xdotool key ctrl+Pause ;;
    *) kill -"$1" "$rec" ;;
  esac
  wait_exit "$rec" 20
  check "--record ended by $1: exit 0 (exit $CODE)" test "$CODE" = 0
  check "... the macro written" typed_q "$work/record-$1.mcr"
  check "... and no word from the sanitizers" clean "$out"
}
for how in TERM INT HUP hotkey ctrl-break; do end_record "$how"; done

echo "== the window"
window_record() {  # window_record HOW: Record, q, the recording ended HOW, then File > Exit
  local out=$work/window-$1.out
  "$app" "$work/window-$1.mcr" >"$out" 2>&1 &
  local kestrow=$! main
  main=$(wait_window "Kestrow 1.00" 60)
  click_main "$main" 568 10  # Record
  sleep 1
  key_q_elsewhere
  sleep 0.3
  case $1 in
    stop) click_main "$main" 567 31 ;;
    ctrl-break)
      click_main "$main" 200 60  # the window has the keyboard
      xdotool key ctrl+Pause
      ;;
  esac
  sleep 1
  exit_kestrow
  wait_exit "$kestrow" 20
  check "the window's recording ended by $1, then File > Exit: exit 0 (exit $CODE)" test "$CODE" = 0
  check "... the macro written" typed_q "$work/window-$1.mcr"
  check "... and no word from the sanitizers" clean "$out"
}
window_record stop
window_record ctrl-break

"$app" "$work/ending.mcr" >"$work/ending.out" 2>&1 &
kestrow=$!
main=$(wait_window "Kestrow 1.00" 60)
click_main "$main" 568 10  # Record
sleep 1
key_q_elsewhere
sleep 0.3
kill -TERM "$kestrow"
wait_exit "$kestrow" 20
check "the session ends during the window's recording: exit 0 (exit $CODE)" test "$CODE" = 0
check "... the macro written" typed_q "$work/ending.mcr"
check "... and no word from the sanitizers" clean "$work/ending.out"

(
  # A display of its own, which goes away under the program.
  start_xvfb || exit 1
  "$app" "$work/lost.mcr" >"$work/lost.out" 2>&1 &
  kestrow=$!
  main=$(wait_window "Kestrow 1.00" 60)
  click_main "$main" 568 10  # Record
  sleep 1
  # No window manager on this display: the editor is given the keys.
  xedit -geometry 400x300+800+600 "$work/lost-typed.txt" >/dev/null 2>&1 &
  lostEditor=$!
  xdotool windowfocus --sync "$(wait_window "xedit" 30)" 2>/dev/null
  sleep 0.3
  xdotool key q
  sleep 0.3
  stop_xvfb
  wait "$lostEditor" 2>/dev/null
  wait "$kestrow"
  echo "exit $?" >"$work/lost.code"
)
echo "the program said: $(cat "$work/lost.out")"
check "the display goes away during the window's recording: exit 1 ($(cat "$work/lost.code" 2>/dev/null))" \
  grep -qx "exit 1" "$work/lost.code"
check "... the recording saved, and said so" grep -q "events recorded so far were saved to $work/lost.mcr" "$work/lost.out"
check "... the macro written" typed_q "$work/lost.mcr"
check "... and no word from the sanitizers" clean "$work/lost.out"

summary "recording end-to-end asan"
