# shellcheck shell=bash
# Helpers for the end-to-end tests: assertions with a running count, waiting
# for windows, screenshots.
passed=0
skipped=0
failed=0
e2e=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)  # this folder

check() {  # check "what" command...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}

# Waits up to $2 seconds (default 20) for a visible window named $1; prints its id.
wait_window() {
  local name=$1 timeout=${2:-20} id=""
  for _ in $(seq $((timeout * 10))); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits until no visible window is named $1.
wait_gone() {
  local name=$1 timeout=${2:-20}
  for _ in $(seq $((timeout * 10))); do
    xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for the process $1 (a child of the shell) to end:
# sets CODE to its exit status, or -1 and false when it did not end.
wait_exit() {
  for _ in $(seq $(($2 * 10))); do
    if ! kill -0 "$1" 2>/dev/null; then wait "$1"; CODE=$?; return 0; fi
    sleep 0.1
  done
  CODE=-1
  return 1
}

# Waits for a file to exist.
wait_file() {
  local file=$1 timeout=${2:-20}
  for _ in $(seq $((timeout * 10))); do
    [ -e "$file" ] && return 0
    sleep 0.1
  done
  return 1
}

# Window position on the screen and size: sets WX WY WW WH. (xwininfo gives
# absolute positions also for windows a window manager has framed.) Fails,
# with nothing set, when there is no such window: every helper below that
# acts on a window fails then too, rather than act on the screen.
geometry() {
  local info
  WX="" WY="" WW="" WH=""
  [ -n "${1:-}" ] || return 1
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  WX=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
  WY=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
  WW=$(echo "$info" | sed -n 's/.*Width: *//p')
  WH=$(echo "$info" | sed -n 's/.*Height: *//p')
  [ -n "$WX" ] && [ -n "$WY" ] && [ -n "$WW" ] && [ -n "$WH" ]
}

# The programs' main window: the X window holds the menu bar and the client
# area, whose height is fixed.
mainClientHeight=129
client_point() {  # client_point WIN X Y: a point of the main window's client area
  geometry "$1" || return 1
  echo "$((WX + $2)) $((WY + WH - mainClientHeight + $3))"
}
click_main() {  # click_main WIN X Y
  local at
  at=$(client_point "$1" "$2" "$3") || { echo "no window to click: \"$1\"" >&2; return 1; }
  xdotool mousemove $at click 1
  sleep 0.3
}
pointer_on_main() {  # pointer_on_main WIN
  local at
  at=$(client_point "$1" 200 60) || { echo "no window to point at: \"$1\"" >&2; return 1; }
  xdotool mousemove $at
  sleep 0.2
}

exit_kestrow() {  # File, Exit
  local w
  w=$(wait_window "Kestrow 1.00") || return 1
  xdotool windowactivate --sync "$w" 2>/dev/null
  pointer_on_main "$w" || return 1
  xdotool key alt+f
  sleep 0.4
  xdotool key e
  wait_gone "Kestrow 1.00" || return 1
  sleep 0.5
}

# File, New with a typed name; DELAY_MS between keys (40 by default; more for
# characters beyond the keyboard's, which xdotool types by remapping a key).
new_macro() {  # new_macro WIN NAME [DELAY_MS]
  pointer_on_main "$1" || return 1
  xdotool key alt+f
  sleep 0.4
  xdotool key n
  local box
  box=$(wait_window "New macro") || return 1
  geometry "$box" || return 1
  xdotool mousemove $((WX + 40)) $((WY + 40))
  xdotool type --delay "${3:-40}" "$2"
  xdotool key Return
  wait_gone "New macro"
}

# Record, a click into the target window (which takes the keys), x y z
# typed, Stop.
record_typed() {  # record_typed WIN
  click_main "$1" 568 10 || return 1  # Record
  xdotool mousemove 750 675 click 1
  sleep 0.3
  xdotool type --delay 120 xyz
  sleep 0.3
  click_main "$1" 567 31  # Stop
}

# A macro that clicks into the target window and types 150 a's, its events
# 10 ms apart (three seconds in all).
fast_macro() {  # fast_macro FILE
  python3 "$e2e/make_macro.py" "$1" click 750 675 gap 10 type "$(printf 'a%.0s' $(seq 150))"
}

# Holds Ctrl+Break for 250 ms, as a person does.
hold_ctrl_break() {
  xdotool keydown ctrl keydown Pause
  sleep 0.25
  xdotool keyup Pause keyup ctrl
}

# The typed log of a cancelled fast playback: few events came after the
# Ctrl+Break mark, and the playback did not run to its end. The cancel acts
# as the key goes down, so the mark may be missing: the program's window,
# back at once, can take the key before the target sees it.
stopped_soon_after_break() {  # stopped_soon_after_break TYPED_FILE
  local typed after
  typed=$(cat "$1" 2>/dev/null)
  echo "typed: ${#typed} characters: $typed"
  [[ $typed == *"|"* ]] || { [ "${#typed}" -lt 140 ]; return; }
  after=${typed#*|}
  after=${after//|/}
  [ "${#after}" -le 6 ] && [ "${#typed}" -lt 140 ]
}

# Held keys across the systems: a 1.5 s hold of the letter a, recorded on
# one system and played on the others. The key-downs of A in a macro (the
# press and its repeats):
a_presses() {  # a_presses FILE
  PYTHONPATH="$e2e/../tools" python3 -c '
import sys, mcr
print(sum(1 for e in mcr.read(sys.argv[1]) if e.message == mcr.KEY_DOWN and (e.low >> 8) & 0xFF == 0x1E))' "$1"
}
# A line of the table the held keys stage shows, in $KESTROW_SHARE/held-keys.txt:
# the system that recorded, the one that played (the same: what the person's
# hold typed while it was recorded), the macro's presses and the a's typed.
note_held() {  # note_held RECORDED_ON PLAYED_ON PRESSES TYPED
  [ -n "${KESTROW_SHARE:-}" ] && echo "$1 $2 $3 $4" >>"$KESTROW_SHARE/held-keys.txt"
  return 0
}
# The server's auto-repeat, as the recordings of a hold count on (xset q).
show_autorepeat() { xset q | grep -E '^ *auto repeat(:| delay:)' | tr -s ' ' | sed 's/^ */   /'; }

# Wine: a Linux path as the Windows programs take it, on drive Z:.
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
# The default value of a registry key, read whole: "reg query" prints in the
# console's code page, "reg export" writes UTF-16.
reg_default() {  # reg_default KEY
  local file=$work/export.reg
  rm -f "$file"
  wine reg export "$1" "$(winpath "$file")" /y >/dev/null 2>&1 || return 1
  python3 - "$file" <<'EOF_PY'
import sys
lines = open(sys.argv[1], encoding="utf-16").read().splitlines()
sections = 0
for line in lines:
    sections += line.startswith("[")
    if sections == 1 and line.startswith('@="'):
        print(line[3:-1].replace("\\\\", "\0").replace('\\"', '"').replace("\0", "\\"))
EOF_PY
}
default_is() { [ "$(reg_default "$1")" = "$2" ]; }  # default_is KEY DATA

shot() {  # shot NAME: a screenshot of the whole display into $SHOTS
  [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/$1.png" 2>/dev/null || true
}

skip() {  # skip "what" "why": a check that cannot be made here
  skipped=$((skipped + 1))
  echo "skipped: $1 ($2)"
}

summary() {  # summary STAGE: the closing line the test command adds up
  echo "$1: $passed passed, $skipped skipped, $failed failed"
  [ "$failed" -eq 0 ]
}

# The test's scratch folder: new_work NAME makes $work in $TMPDIR (else
# /tmp) and empties pids. At the script's end, end_work ends every process in
# pids (killed after 5 s: a window with a message open does not end at
# SIGTERM) and Wine; then the folder goes. A Wine prefix takes some 700 MB,
# so it always goes; the rest stays to be looked at when a check failed (or
# KESTROW_KEEP=1), and the path is shown.
new_work() {  # new_work NAME
  work=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-$1.XXXXXX") || exit 1
  pids=()
  trap end_work EXIT
}
end_work() {
  local pid left
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for _ in $(seq 50); do  # up to 5 s to end, then killed
    left=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && left=1; done
    [ $left -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  [ ${#pids[@]} -gt 0 ] && wait "${pids[@]}" 2>/dev/null
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
  fi
  cd / || return
  case ${WINEPREFIX:-} in "$work"/*) rm -rf "$WINEPREFIX" ;; esac
  if [ "${failed:-0}" -eq 0 ] && [ "${KESTROW_KEEP:-}" != 1 ]; then
    rm -rf "$work"
  else
    echo "kept: $work"
  fi
}

# The Windows program in a Wine prefix of the test's own ($work/prefix, so a
# wineserver of its own): kestrow.exe in $work/app with its settings past the
# first start, and the build's FILEs beside the work. Sets app; at the
# script's end (end_work) its processes and Wine are ended.
wine_program() {  # wine_program BUILD_DIR FILE...
  local build=$1 file
  shift
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  app="$work/app"
  mkdir -p "$app"
  cp "$build/kestrow.exe" "$app/"
  for file in "$@"; do cp "$build/$file" "$work/"; done
  printf '[Stat]\nStart=5\n' >"$app/kestrow.ini"  # no first start
  cd "$work" || exit 1
  wine wineboot -i >/dev/null 2>&1
}
