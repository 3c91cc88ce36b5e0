#!/usr/bin/env bash
# End-to-end tests of following windows with the real Linux program on an X
# display with a window manager. A macro of clicks on the test calculator
# (7, one on the bare desktop, then * 9 =) recorded with --follow-windows is
# played where the calculator opened elsewhere and larger, under another
# window, only after the playback began, without following, and where it
# never comes; then where no click may go: the calculator partly off the
# screen, under a panel (trayer), under a window that stays on top, made
# smaller, and minimised (and xedit minimised elsewhere). A macro recorded
# in a text editor (mousepad) plays into its main window while a dialog of
# the same program and class lies on top. Recordings made while Kestrow's
# own windows are used (its File menu, Tab and Space, Alt+Tab away, File,
# Exit or Alt+F4), from the window's Record and from --record beside it,
# hold nothing of Kestrow's.
#
# Every press on the display is watched (kestrow_x11_presses): each case
# checks where each one went, and that none went where none may.
# usage: follow_windows_e2e.sh BUILD_DIR   (DISPLAY set; the build has
#   kestrow, kestrow_x11_calc, kestrow_x11_target and kestrow_x11_presses)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$(cd "$1" && pwd)
new_work follow-e2e
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$work/app"
app="$work/app/kestrow"
cp "$build/kestrow" "$app"
# Beside the program, the settings it reads (no first start).
settings() { printf '[Stat]\nStart=5\n%s' "${1:-}" >"$work/app/kestrow.ini"; }
settings
cd "$work" || exit 1

# Every button press on the display, "BUTTON X Y" a line, from here on.
"$build/kestrow_x11_presses" "$work/presses.txt" &
watcher=$!
pids+=("$watcher")
for _ in $(seq 50); do grep -q ready "$work/presses.txt" 2>/dev/null && break; sleep 0.1; done
check "every press on the display is watched" grep -q ready "$work/presses.txt"
mark() { MARK=$(wc -l <"$work/presses.txt"); }  # presses_since lists what comes after
presses_since() { tail -n +$((MARK + 1)) "$work/presses.txt" | tr '\n' ' ' | sed 's/ $//'; }
pressed() {  # pressed "B X Y B X Y ...": exactly these presses since the mark, seen by a watcher still there
  kill -0 "$watcher" 2>/dev/null && [ "$(presses_since)" = "$1" ]
}

# The calculator, its display's text in $work/calc.txt; $calc is its PID.
calc=""
start_calc() {  # start_calc [OPTION...]
  rm -f "$work/calc.txt"
  "$build/kestrow_x11_calc" "$@" "$work/calc.txt" >/dev/null &
  calc=$!
  pids+=("$calc")
}
open_calc() {  # open_calc [OPTION...]: started and on the screen; sets CALC (its window) and WX WY WW WH (its client area)
  start_calc "$@"
  CALC=$(wait_window "Kestrow calc") && wait_file "$work/calc.txt" && geometry "$CALC"
}
close_calc() {
  [ -n "$calc" ] || return 0
  kill "$calc" 2>/dev/null
  wait "$calc" 2>/dev/null
  calc=""
  wait_gone "Kestrow calc" 5
}
reads() { [ "$(cat "$work/calc.txt" 2>/dev/null)" = "$1" ]; }
reads_not() { [ -e "$work/calc.txt" ] && ! reads "$1"; }
calc_reads() { cat "$work/calc.txt" 2>/dev/null; }

# The keys' centres from the calculator's client corner (x_calc.cpp).
key_7="40 80" key_times="250 130" key_9="180 80" key_equals="180 230"
click_at() {  # click_at X Y
  xdotool mousemove "$1" "$2"
  sleep 0.15
  xdotool click 1
  sleep 0.25
}
click_key() { set -- $1; click_at $((WX + $1)) $((WY + $2)); }  # click_key "DX DY": on the calculator at WX, WY
# The presses the macro makes on a calculator whose client corner is X Y:
# its 7, the desktop's place (never moved), then * 9 =.
desk_x=900 desk_y=150
calc_presses() {  # calc_presses X Y [COUNT]
  local x=$1 y=$2 count=${3:-5} all="" key
  for key in "$key_7" "desk" "$key_times" "$key_9" "$key_equals"; do
    if [ "$key" = desk ]; then all+="1 $desk_x $desk_y "; else set -- $key; all+="1 $((x + $1)) $((y + $2)) "; fi
  done
  echo "$all" | cut -d' ' -f1-$((3 * count))
}

# The window or desktop record before each button press of a macro, one a
# line ("window PROGRAM CLASS X Y WIDTH HEIGHT [dialog] [role ROLE]",
# "desktop" or "none"), from its text form.
press_windows() {  # press_windows FILE
  "$app" --dump "$1" | python3 -c '
import re, shlex, sys
last = "none"
for line in sys.stdin:
    if line.startswith("#"):
        continue
    words = shlex.split(line)[1:]
    if not words:
        continue
    if words[0] == "window":
        size = dict(w.split("=") for w in words if "=" in w)
        last = " ".join(["window"] + words[1:5] + [size.get("width", "?"), size.get("height", "?")] +
                        [w for w in words[5:] if "=" not in w])
    elif words[0] == "desktop":
        last = "desktop"
    elif words[:2] == ["button", "down"]:
        print(last)
        last = "none"
' 2>&1
}

play() {  # play OUT ARG...: kestrow --play ARG..., sets CODE and PLAY_SECONDS
  local out=$1 start
  shift
  start=$(date +%s.%N)
  "$app" --play "$@" >"$out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  wait_exit "$pid" 40 || kill "$pid" 2>/dev/null
  PLAY_SECONDS=$(echo "$(date +%s.%N) - $start" | bc)
}
said() { tr '\n\r' '  ' <"$1"; }

# a. Recording: clicks on the calculator at (100, 100), one on the bare
# desktop among them.
open_calc --at 100,100
recX=$WX recY=$WY recW=$WW recH=$WH
"$app" --record --follow-windows "$work/calc.mcr" >"$work/record.out" 2>&1 &
rec=$!
pids+=("$rec")
sleep 1.5
click_key "$key_7"
click_at $desk_x $desk_y
for key in "$key_times" "$key_9" "$key_equals"; do click_key "$key"; done
kill -INT "$rec"
wait_exit "$rec" 10
check "--record --follow-windows ends with exit 0 at SIGINT (exit $CODE)" test "$CODE" = 0
check "... the clicks reached the calculator: it reads 63" reads 63
calcRecord="window kestrow-calc KestrowCalc $recX $recY $recW $recH"
expected=$(printf '%s\n' "$calcRecord" desktop "$calcRecord" "$calcRecord" "$calcRecord")
check "... each press on the calculator has a window record naming it, its corner ($recX, $recY) and size (${recW}x$recH); the desktop's a desktop record: $(press_windows "$work/calc.mcr" | tr '\n' ';')" \
  test "$(press_windows "$work/calc.mcr")" = "$expected"
close_calc
# When the playback comes to the first window record, in seconds.
lead=$(python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import mcr
print(next((e.time for e in mcr.read(sys.argv[2]) if e.message == 0xA000), 0) / 1000)" "$here/../tools" "$work/calc.mcr")

# b. The calculator 300 px further right and down, and larger.
open_calc --at 400,400 --size 520,420
check "the calculator opened elsewhere ($WX, $WY)" test "$((WX - recX)),$((WY - recY))" = "300,300"
mark
play "$work/play-moved.out" --follow-windows "$work/calc.mcr"
check "--play --follow-windows with the calculator moved and larger: exit 0 (exit $CODE)" test "$CODE" = 0
check "... and it reads 63 (it reads $(calc_reads))" reads 63
check "... each click moved with it, the desktop's not: $(presses_since)" pressed "$(calc_presses "$WX" "$WY")"
close_calc

# Another program's window over the calculator's keys, with the focus: the
# playback brings the calculator forward before its clicks.
open_calc --at 400,400 --size 520,420
"$build/kestrow_x11_target" "$work/typed.txt" &
target=$!
pids+=("$target")
cover=$(wait_window "Kestrow target") && xdotool windowmove --sync "$cover" 380 450 && sleep 0.3
xdotool windowactivate --sync "$cover" 2>/dev/null
sleep 0.3
covered() {  # the other window, on top, holds the calculator's 7
  local x=$((WX + 40)) y=$((WY + 80)) calcX=$WX calcY=$WY inside
  geometry "$cover"
  inside=$(( x >= WX && x < WX + WW && y >= WY && y < WY + WH ))
  WX=$calcX WY=$calcY
  [ "$inside" = 1 ] && [ "$(xdotool getactivewindow)" = "$cover" ]
}
check "another window covers the calculator's 7" covered
play "$work/play-covered.out" --follow-windows "$work/calc.mcr"
check "--play --follow-windows with the calculator under another window: exit 0 (exit $CODE)" test "$CODE" = 0
check "... and it reads 63 (it reads $(calc_reads))" reads 63
kill "$target" 2>/dev/null
wait "$target" 2>/dev/null
wait_gone "Kestrow target" 5
close_calc

# c. The calculator starts two seconds after the playback came to its first
# click: it waits for it.
"$app" --play --follow-windows "$work/calc.mcr" >"$work/play-late.out" 2>&1 &
late=$!
pids+=("$late")
sleep "$(echo "$lead + 2" | bc)"
start_calc --at 400,400 --size 520,420
wait_exit "$late" 30
check "--play --follow-windows waits for a calculator started late: exit 0 (exit $CODE)" test "$CODE" = 0
check "... and it reads 63 (it reads $(calc_reads))" reads 63
close_calc

# d. Without following, the clicks go to the screen positions recorded.
open_calc --at 100,100
play "$work/play-plain.out" "$work/calc.mcr"
check "--play without following, the calculator where it was: exit 0 (exit $CODE)" test "$CODE" = 0
check "... and it reads 63 (it reads $(calc_reads))" reads 63
close_calc
open_calc --at 400,400 --size 520,420
play "$work/play-plain-moved.out" "$work/calc.mcr"
check "--play without following, the calculator moved: exit 0 (exit $CODE)" test "$CODE" = 0
check "... and the clicks missed it (it reads $(calc_reads))" reads_not 63
close_calc

# e. No calculator at all: the playback stops after the longest wait.
settings $'[Playback]\nWindowWait=2\n'
play "$work/play-missing.out" --follow-windows "$work/calc.mcr"
check "--play --follow-windows without the calculator: exit 3 (exit $CODE)" test "$CODE" = 3
check "... after the longest wait, 2 s, from its first click ($lead s in), and not much later (${PLAY_SECONDS} s)" \
  python3 -c "import sys; t = float('$PLAY_SECONDS'); sys.exit(0 if $lead + 2 <= t < $lead + 5 else 1)"
check "... and says which window it waited for: $(said "$work/play-missing.out")" \
  grep -q "kestrow-calc.*KestrowCalc" "$work/play-missing.out"

# f. Where a click may not go, the playback waits for the place to come
# free and stops before the click when it does not (WindowWait is 2 s):
# exit 3, with what was in the way; every click before it went to its key.
stopped_for() {  # stopped_for WHAT OUT REASON PRESSES READS: the checks of one such playback
  check "$1: exit 3 (exit $CODE)" test "$CODE" = 3
  check "... and says why: $(said "$2")" grep -q "$3" "$2"
  check "... no click went elsewhere: $(presses_since)" pressed "$4"
  check "... and the calculator reads $5 (it reads $(calc_reads))" reads "$5"
}
# Partly off the screen: its 7 is on it, its * beyond the right edge.
open_calc --at 1050,300
mark
play "$work/play-off.out" --follow-windows "$work/calc.mcr"
stopped_for "the calculator partly off the screen" "$work/play-off.out" \
  "the place $((WX + 250)), $((WY + 130)) of its click lies off the screen" "$(calc_presses "$WX" "$WY" 2)" 7
close_calc

# Under a panel: trayer along the bottom edge, over the calculator's keys.
if command -v trayer >/dev/null; then
  trayer --edge bottom --align left --widthtype percent --width 100 --height 64 --SetDockType true \
    --SetPartialStrut true >/dev/null 2>&1 &
  panel=$!
  pids+=("$panel")
  panelWindow=""
  for _ in $(seq 50); do
    panelWindow=$(xdotool search --onlyvisible --classname '^panel$' 2>/dev/null | head -1)
    [ -n "$panelWindow" ] && break
    sleep 0.1
  done
  open_calc --at 400,400
  xdotool windowmove --sync "$CALC" 400 900 >/dev/null 2>&1
  sleep 0.3
  geometry "$CALC"
  shot follow-under-panel
  under_panel() {  # the calculator's 7 lies where the panel is
    local x=$((WX + 40)) y=$((WY + 80)) calcX=$WX calcY=$WY inside
    geometry "$panelWindow"
    inside=$(( x >= WX && x < WX + WW && y >= WY && y < WY + WH ))
    WX=$calcX WY=$calcY
    [ "$inside" = 1 ]
  }
  check "the panel lies over the calculator's keys (calculator at $WX, $WY)" under_panel
  mark
  play "$work/play-panel.out" --follow-windows "$work/calc.mcr"
  stopped_for "the calculator's keys under the panel" "$work/play-panel.out" \
    'is covered by program "panel", class "trayer" at the place' "" 0
  close_calc
  kill "$panel" 2>/dev/null
  wait "$panel" 2>/dev/null
else
  skip "the calculator under a panel" "trayer is not installed"
fi

# Under a window that stays on top of the others, which activating the
# calculator does not change.
open_calc --at 400,400
"$build/kestrow_x11_target" --at 420,460 --size 200,120 --above "$work/typed.txt" &
above=$!
pids+=("$above")
wait_window "Kestrow target" >/dev/null
sleep 0.3
mark
play "$work/play-above.out" --follow-windows "$work/calc.mcr"
stopped_for "the calculator under a window always on top" "$work/play-above.out" \
  'is covered by program "kestrow-target", class "KestrowTarget" at the place' "" 0
kill "$above" 2>/dev/null
wait "$above" 2>/dev/null
wait_gone "Kestrow target" 5
close_calc

# Made smaller: its 7 is still in it, its * no longer.
open_calc --at 400,400
xdotool windowsize --sync "$CALC" 150 150 >/dev/null 2>&1
sleep 0.3
geometry "$CALC"
check "the calculator is smaller now (${WW}x$WH)" test "$WW" -lt 250
mark
play "$work/play-smaller.out" --follow-windows "$work/calc.mcr"
stopped_for "the calculator made smaller" "$work/play-smaller.out" \
  "the place $((WX + 250)), $((WY + 130)) of its click lies outside the window" "$(calc_presses "$WX" "$WY" 2)" 7
close_calc

# g. Minimised: the playback shows it again and clicks where it is then.
settings
open_calc --at 400,400
xdotool windowminimize --sync "$CALC"
check "the calculator is minimised" bash -c "xprop -id $CALC WM_STATE | grep -q Iconic"
mark
play "$work/play-minimised.out" --follow-windows "$work/calc.mcr"
check "--play --follow-windows with the calculator minimised: exit 0 (exit $CODE)" test "$CODE" = 0
check "... it is shown again" bash -c "xprop -id $CALC WM_STATE | grep -q Normal"
geometry "$CALC"
check "... and it reads 63 (it reads $(calc_reads))" reads 63
check "... every click at its place once shown ($WX, $WY): $(presses_since)" pressed "$(calc_presses "$WX" "$WY")"
close_calc

# The same with a real program, minimised elsewhere: xedit, a click into
# its text, a word typed, a click on its Save.
if command -v xedit >/dev/null; then
  xedit_pid=""
  start_xedit() {  # xedit on $work/words.txt at X Y; sets XEDIT, WX WY WW WH (its client area)
    xedit "$work/words.txt" >>"$work/xedit.log" 2>&1 &
    xedit_pid=$!
    pids+=("$xedit_pid")
    XEDIT=$(wait_window "^xedit$") &&
      xdotool windowmove --sync "$XEDIT" "$1" "$2" >/dev/null 2>&1 && sleep 0.3 && geometry "$XEDIT"
  }
  stop_xedit() {
    kill "$xedit_pid" 2>/dev/null
    wait "$xedit_pid" 2>/dev/null
    wait_gone "^xedit$" 5
  }
  words() { tr -d '\n' <"$work/words.txt" 2>/dev/null; }
  xedit_text="60 200" xedit_save="65 13"  # from the client corner: its text, its Save button
  : >"$work/words.txt"
  start_xedit 100 100
  "$app" --record --follow-windows "$work/xedit.mcr" >"$work/record-xedit.out" 2>&1 &
  rec=$!
  pids+=("$rec")
  sleep 1
  set -- $xedit_text
  click_at $((WX + $1)) $((WY + $2))
  xdotool type --delay 60 kestrow
  set -- $xedit_save
  click_at $((WX + $1)) $((WY + $2))
  sleep 0.3
  kill -INT "$rec"
  wait_exit "$rec" 10
  check "a recording in xedit: exit 0 (exit $CODE), the word typed and saved ($(words))" \
    test "$CODE" = 0 -a "$(words)" = kestrow
  stop_xedit
  : >"$work/words.txt"
  start_xedit 400 300
  xdotool windowminimize --sync "$XEDIT"
  check "xedit is minimised elsewhere" bash -c "xprop -id $XEDIT WM_STATE | grep -q Iconic"
  mark
  play "$work/play-xedit.out" --follow-windows "$work/xedit.mcr"
  geometry "$XEDIT"
  check "--play --follow-windows with xedit minimised: exit 0 (exit $CODE), the word typed and saved ($(words))" \
    test "$CODE" = 0 -a "$(words)" = kestrow
  set -- $xedit_text $xedit_save
  check "... its clicks on its text and its Save, where it is shown again ($WX, $WY): $(presses_since)" \
    pressed "1 $((WX + $1)) $((WY + $2)) 1 $((WX + $3)) $((WY + $4))"
  stop_xedit
else
  skip "a real program minimised" "xedit is not installed"
fi

# h. A dialog of the same program and class: mousepad's Find and Replace,
# transient for its main window, lies on top with the focus. The click
# recorded in the main window's text, and the keys after it, go to the
# main window: the text typed is saved.
if command -v mousepad >/dev/null; then
  editor=""
  start_editor() {  # the text editor on $work/notes.txt; sets EDITOR_WINDOW, WX WY WW WH (its client area)
    env -u DBUS_SESSION_BUS_ADDRESS GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 mousepad "$work/notes.txt" \
      >>"$work/mousepad.log" 2>&1 &
    editor=$!
    pids+=("$editor")
    EDITOR_WINDOW=$(wait_window "notes.txt - Mousepad") &&
      xdotool windowmove --sync "$EDITOR_WINDOW" "$1" "$2" >/dev/null 2>&1 && sleep 0.3 && geometry "$EDITOR_WINDOW"
  }
  stop_editor() {
    kill "$editor" 2>/dev/null
    wait "$editor" 2>/dev/null
    wait_gone "Mousepad" 5
  }
  notes() { cat "$work/notes.txt" 2>/dev/null; }
  : >"$work/notes.txt"
  start_editor 100 100
  editX=$WX editY=$WY
  "$app" --record --follow-windows "$work/editor.mcr" >"$work/record-editor.out" 2>&1 &
  rec=$!
  pids+=("$rec")
  sleep 1
  click_at $((editX + 40)) $((editY + 400))
  xdotool type --delay 60 kestrow
  xdotool key ctrl+s
  sleep 0.5
  kill -INT "$rec"
  wait_exit "$rec" 10
  check "a recording in mousepad's main window: exit 0 (exit $CODE), and the text was saved ($(notes))" \
    test "$CODE" = 0 -a "$(notes)" = kestrow
  check "... its click has the main window's record, no dialog's: $(press_windows "$work/editor.mcr")" \
    test "$(press_windows "$work/editor.mcr")" = "window mousepad Mousepad $editX $editY $WW $WH"
  stop_editor
  : >"$work/notes.txt"
  start_editor 300 200
  xdotool windowactivate --sync "$EDITOR_WINDOW" 2>/dev/null
  xdotool key ctrl+r
  dialog=$(wait_window "^Find and Replace$" 10)
  check "the Find and Replace dialog is open over the main window" test -n "$dialog"
  check "... transient for it" bash -c "xprop -id $dialog WM_TRANSIENT_FOR | grep -q 'window id'"
  check "... of the same class" bash -c "xprop -id $dialog WM_CLASS | grep -q '\"mousepad\", \"Mousepad\"'"
  shot follow-editor-dialog
  mark
  play "$work/play-editor.out" --follow-windows "$work/editor.mcr"
  check "--play --follow-windows with the dialog on top: exit 0 (exit $CODE)" test "$CODE" = 0
  check "... the click went to the main window's text at its place ($((WX + 40)), $((WY + 400))): $(presses_since)" \
    pressed "1 $((WX + 40)) $((WY + 400))"
  check "... and the keys after it: the text typed is saved ($(notes))" test "$(notes)" = kestrow
  stop_editor
else
  skip "a dialog of the same program and class" "mousepad is not installed"
fi

# i. Nothing of Kestrow's own in a recording. Clicks and keys for the
# target (x_target) go into it; Kestrow's File menu opened and closed
# (Escape), a click into its playlist, Tab and Space there, Alt+Tab away
# to the target, and at the end File, Exit (a click in the menu) or Alt+F4
# on Kestrow's window do not.
target_at="750 675"
menu_window() {  # the open menu of Kestrow's window: the window no manager handles
  local w
  for w in $(xdotool search --onlyvisible --class '^kestrow$' 2>/dev/null); do
    xwininfo -id "$w" | grep -q "Override Redirect State: yes" && echo "$w"
  done | tail -1
}
kestrow_own_use() {  # kestrow_own_use MAIN_WINDOW exit|alt+F4: the person's use, the window's and the target's
  local main=$1 menu
  click_at $target_at
  xdotool type --delay 60 ab
  geometry "$main"
  click_at $((WX + 18)) $((WY + 8))  # File
  sleep 0.3
  xdotool key Escape
  sleep 0.3
  click_main "$main" 100 22  # the first entry
  xdotool key Tab
  sleep 0.2
  xdotool key space
  sleep 0.2
  xdotool key alt+Tab
  sleep 0.5
  xdotool type --delay 60 cd
  click_main "$main" 300 60
  if [ "$2" = exit ]; then
    geometry "$main"
    click_at $((WX + 18)) $((WY + 8))  # File
    menu=$(menu_window)
    geometry "$menu"
    click_at $((WX + 30)) $((WY + WH - 12))  # Exit, the menu's last
  else
    xdotool key alt+F4
  fi
  wait_gone "Kestrow 1.00" 10
}
# The macro's keys pressed and its presses, as the text form names them.
keys_pressed() { "$app" --dump "$1" | awk '$2 == "key" && $3 == "down" {printf "%s ", $4}' | sed 's/ $//'; }
presses_in() { "$app" --dump "$1" | awk '$2 == "button" && $3 == "down" {printf "%s %s ", $5, $6}' | sed 's/ $//'; }
windows_in() { "$app" --dump "$1" | awk '$2 == "window" || $2 == "desktop" {print $3}' | sort -u | tr '\n' ' ' | sed 's/ $//'; }
nothing_of_kestrow() {  # nothing_of_kestrow WHAT FILE
  check "$1: the keys are the target's only: $(keys_pressed "$2")" test "$(keys_pressed "$2")" = "A B C D"
  check "... the clicks are on the target only: $(presses_in "$2")" test "$(presses_in "$2")" = "$target_at"
  check "... and the windows noted are the target's only: $(windows_in "$2")" test "$(windows_in "$2")" = '"kestrow-target"'
  : >"$work/typed.txt"
  play "$work/play-own.out" --follow-windows "$2"
  check "... played back (exit $CODE), it types what went to the target: $(cat "$work/typed.txt")" \
    test "$CODE" = 0 -a "$(cat "$work/typed.txt")" = abcd
}
"$build/kestrow_x11_target" "$work/typed.txt" &
pids+=($!)
wait_window "Kestrow target" >/dev/null

settings $'[Playback]\nFollowWindows=1\n'
"$app" "$work/own.mcr" >>"$work/kestrow.log" 2>&1 &
pids+=($!)
main=$(wait_window "Kestrow 1.00")
xdotool windowactivate --sync "$main" 2>/dev/null
click_main "$main" 568 10  # Record
sleep 0.5
kestrow_own_use "$main" exit
check "the window's Record, ended by File, Exit: the recording is written" wait_file "$work/own.mcr" 5
nothing_of_kestrow "... and it" "$work/own.mcr"

settings
"$app" >>"$work/kestrow.log" 2>&1 &
pids+=($!)
main=$(wait_window "Kestrow 1.00")
"$app" --record --follow-windows "$work/beside.mcr" >"$work/record-beside.out" 2>&1 &
rec=$!
pids+=("$rec")
sleep 1
kestrow_own_use "$main" alt+F4
check "... Alt+F4 closed Kestrow's window" test -z "$(xdotool search --onlyvisible --name "Kestrow 1.00" 2>/dev/null)"
kill -INT "$rec"
wait_exit "$rec" 10
check "--record beside Kestrow's window: exit 0 (exit $CODE)" test "$CODE" = 0
nothing_of_kestrow "... and it" "$work/beside.mcr"

summary "follow windows end-to-end"
