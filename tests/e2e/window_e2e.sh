#!/usr/bin/env bash
# End-to-end tests of the main window itself, for both programs: on a small
# screen (800x600) it opens inside the work area with every button on the
# screen; made larger, the buttons keep to the right edge and the grid takes
# the room; View, Playlist hides and shows the grid. The first start's offer
# by the keyboard (Escape, Alt+F4, Enter on the check box, its focus shown)
# and a start ended during it, not counted; the window by the keyboard
# (access keys, File's shortcuts, the grid's focus, a cancel chord refused
# as a hotkey) and the Time column showing a time to the second whole; on
# Linux a Record that cannot start (the kernel's devices, none to read):
# one message, the buttons as before. Then a playlist entry's
# macro edited as text from the window: on Windows in the program bound to
# .txt (Wine's notepad, typed into); on Linux in the person's editor (a
# script, made the default for text files through xdg-open's own
# configuration), and the macro plays the change. On Linux also the window
# as a native Wayland client of a headless compositor, with no X display.
# usage: window_e2e.sh LINUX_BUILD WINDOWS_BUILD   ("-" leaves one out)
#   (DISPLAY set for the editing scenario; SHOTS: where screenshots go)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/../xvfb.sh"
linux=$1 windows=$2
[ "$linux" != - ] && linux=$(cd "$linux" && pwd)
[ "$windows" != - ] && windows=$(cd "$windows" && pwd)
new_work window-e2e
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
SHOTS=${SHOTS:-$work/shots}
mkdir -p "$SHOTS"
cd "$work" || exit 1
outer_display=${DISPLAY:-}

# ---- the two programs, each in a folder of its own with a settings file
# that is past the first start
if [ "$linux" != - ]; then
  mkdir -p "$work/linux"
  cp "$linux/kestrow" "$work/linux/"
  printf '[Stat]\nStart=5\n' >"$work/linux/kestrow.ini"
fi
if [ "$windows" != - ]; then
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$work/windows"
  cp "$windows/kestrow.exe" "$work/windows/"
  printf '[Stat]\r\nStart=5\r\n' >"$work/windows/kestrow.ini"
fi
start_program() {  # start_program linux|windows ARG...
  local which=$1
  shift
  if [ "$which" = linux ]; then
    "$work/linux/kestrow" "$@" >>"$work/kestrow.log" 2>&1 &
  else
    wine "$work/windows/kestrow.exe" "$@" >>"$work/kestrow.log" 2>&1 &
  fi
}

# The frame the window manager put around a window: FL FR FT FB.
frame_extents() {
  local e
  e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r FL FR FT FB <<<"${e:-0,0,0,0}"
}

# True when a window named $1 opens within 5 seconds; it is closed again
# with Escape.
opens() {
  local id
  id=$(wait_window "$1" 5) || return 1
  xdotool windowactivate --sync "$id" 2>/dev/null
  xdotool key Escape
  wait_gone "$1" 5
}
stays_shut() { ! opens "$@"; }

# View, Playlist: from the File menu one to the right, its first item.
toggle_playlist() {
  xdotool windowactivate --sync "$1" 2>/dev/null
  xdotool key alt+f
  sleep 0.4
  xdotool key Right
  sleep 0.4
  xdotool key Return
  sleep 1
}

small_screen() {  # small_screen linux|windows
  local which=$1 main menu first_width
  echo "== $which: the window on an 800x600 screen"
  start_program "$which"
  main=$(wait_window "Kestrow 1.00" 60) || { check "$which: the window opens" false; return; }
  sleep 1.5  # the frame is known, and the window placed for it
  geometry "$main"
  frame_extents "$main"
  echo "window $WX,$WY ${WW}x$WH, frame $FL $FR $FT $FB"
  shot "$which-small-screen"
  check "$which: the whole window is on the screen" \
    test $((WX - FL)) -ge 0 -a $((WX + WW + FR)) -le 800 -a $((WY - FT)) -ge 0 -a $((WY + WH + FB)) -le 600
  check "$which: the buttons are on the screen" test $((WX + 605)) -le 800
  check "$which: the window opens at its first size" test "$WW" -eq 606
  menu=$((WH - mainClientHeight))  # the menu bar above the client area
  click_main "$main" 567 73  # Add
  check "$which: the Add button opens the file dialog" opens "^Open$"

  # Larger: the buttons at the right edge, the grid where they were.
  xdotool windowsize "$main" 780 400
  sleep 1
  geometry "$main"
  echo "resized: ${WW}x$WH"
  shot "$which-resized"
  check "$which: the window can be made larger" test "$WW" -gt 700 -a "$WH" -gt 300
  xdotool mousemove $((WX + WW - 39)) $((WY + menu + 73)) click 1
  check "$which: made larger, the buttons keep to the right edge" opens "^Open$"
  xdotool mousemove $((WX + 567)) $((WY + menu + 73)) click 1
  check "$which: ... and the grid takes their place" stays_shut "^Open$"
  first_width=$WW

  # View, Playlist: the buttons alone, then the grid again.
  toggle_playlist "$main"
  geometry "$main"
  echo "without the playlist: ${WW}x$WH"
  shot "$which-without-playlist"
  check "$which: View, Playlist hides the grid: the window is the buttons alone" test "$WW" -lt 250
  xdotool mousemove $((WX + WW - 39)) $((WY + WH - mainClientHeight + 73)) click 1
  check "$which: ... whose Add button still works" opens "^Open$"
  toggle_playlist "$main"
  geometry "$main"
  echo "with the playlist again: ${WW}x$WH"
  check "$which: View, Playlist again shows the grid at the size before" test "$WW" -eq "$first_width"
  exit_kestrow
}

# Windows: the program bound to .txt (Wine's notepad) opens the text; a line
# typed there and saved is taken into the macro.
edit_in_notepad() {
  echo "== windows: a macro edited as text in notepad"
  local main pad
  # Windows binds .txt to notepad; a fresh Wine prefix has the class only.
  wine reg add 'HKCR\.txt' /ve /d txtfile /f >/dev/null 2>&1
  python3 "$here/make_macro.py" "$work/notepad.mcr" type ab
  cp "$work/notepad.mcr" "$work/notepad-original.mcr"
  start_program windows "Z:$(echo "$work/notepad.mcr" | tr / '\\')"
  main=$(wait_window "Kestrow 1.00" 60) || { check "windows: the window opens" false; return; }
  click_main "$main" 100 22  # the first entry
  xdotool key alt+f
  sleep 0.5
  xdotool key t
  pad=$(wait_window "notepad.txt" 60)
  check "windows: File, Edit as text opens the text in the program bound to .txt" test -n "$pad"
  [ -n "$pad" ] || return
  shot "windows-notepad"
  xdotool windowactivate --sync "$pad" 2>/dev/null
  sleep 0.5
  xdotool key ctrl+End
  xdotool type --delay 30 "+50 key down C
+50 key up C
"
  xdotool key ctrl+s
  check "windows: the saved text is taken: the window says so" test -n "$(wait_window "^Information$" 15)"
  shot "windows-text-taken"
  xdotool key Return
  wait_gone "^Information$" 5
  local last
  last=$(python3 -c "import sys; sys.path.insert(0, '$here/../tools'); import mcr; e = mcr.read('$work/notepad.mcr'); print(len(e), hex(e[-1][1] & 0xff))")
  echo "the macro now: $last events, last key"
  check "windows: ... the macro holds the two lines typed" test "$last" = "6 0x43"
  check "windows: ... and the version before is kept" cmp -s "$work/notepad.mcr.bak" "$work/notepad-original.mcr"
  xdotool windowactivate --sync "$pad" 2>/dev/null
  xdotool key alt+F4
  exit_kestrow
}

# ---- the first start's offer, left by the keyboard

# A copy of a program that has never started, in $work/fresh-WHICH:
# start_fresh starts it there (fresh_pid its process).
start_fresh() {  # start_fresh linux|windows
  mkdir -p "$work/fresh-$1"
  if [ "$1" = linux ]; then
    cp -n "$linux/kestrow" "$work/fresh-linux/"
    "$work/fresh-linux/kestrow" >>"$work/kestrow.log" 2>&1 &
  else
    cp -n "$windows/kestrow.exe" "$work/fresh-windows/"
    wine "$work/fresh-windows/kestrow.exe" >>"$work/kestrow.log" 2>&1 &
  fi
  fresh_pid=$!
  pids+=("$fresh_pid")
}
bound() {  # bound linux|windows: macro files open with the program (a copy binds under a class of its own)
  if [ "$1" = linux ]; then
    grep -Eq '^application/x-mcrfile-velmor=kestrow-mcrFile_Velmor(\.Portable\.[0-9A-F]{8})?\.desktop$' \
      "$XDG_CONFIG_HOME/mimeapps.list" 2>/dev/null
  else
    [[ $(reg_default 'HKCR\.mcr') =~ ^mcrFile_Velmor(\.Portable\.[0-9A-F]{8})?$ ]]
  fi
}
not_bound() { ! bound "$1"; }
# A part of the screen as a picture: crop FILE WIDTH HEIGHT X Y.
crop() {
  import -window root "$work/screen.png" 2>/dev/null &&
    convert "$work/screen.png" -crop "$2x$3+$4+$5" +repage "$1"
}
# Two pictures of the same place differ (both there, not one pixel alike
# counted as a difference).
pictures_differ() {
  local n
  [ -s "$1" ] && [ -s "$2" ] || return 1
  n=$(compare -metric AE "$1" "$2" null: 2>&1)
  echo "$n pixels differ"
  [[ $n =~ ^[0-9]+$ ]] && [ "$n" -gt 0 ]
}

first_start_offer() {  # first_start_offer linux|windows
  local which=$1 ini=$work/fresh-$1/kestrow.ini dialog main
  echo "== $which: the first start's offer, by the keyboard"
  start_fresh "$which"
  dialog=$(wait_window "Set file associations" 60) || { check "$which: a first start offers the file types" false; return; }
  check "$which: while the offer is open, the start is not counted" grep -q '^Start=0' "$ini"
  kill "$fresh_pid"
  check "$which: the program ended during the offer" wait_exit "$fresh_pid" 20
  check "$which: ... and its start is not counted" grep -q '^Start=0' "$ini"
  start_fresh "$which"
  dialog=$(wait_window "Set file associations" 60)
  check "$which: ... so the next start offers the file types again" test -n "$dialog"
  [ -n "$dialog" ] || return
  xdotool windowactivate --sync "$dialog" 2>/dev/null
  sleep 0.5
  geometry "$dialog"
  crop "$work/box-focused.png" 72 21 $((WX + 14)) $((WY + 26))  # the check box MCR and its text
  xdotool key Tab
  sleep 0.4
  crop "$work/box-left.png" 72 21 $((WX + 14)) $((WY + 26))
  check "$which: the check box shows the focus it has" pictures_differ "$work/box-focused.png" "$work/box-left.png"
  xdotool key shift+Tab
  sleep 0.3
  shot "$which-offer-focus"
  xdotool key Escape
  check "$which: Escape leaves the offer" wait_gone "Set file associations" 10
  main=$(wait_window "Kestrow 1.00" 30)
  check "$which: ... the window opens" test -n "$main"
  check "$which: ... the start is counted" grep -q '^Start=1' "$ini"
  check "$which: ... and nothing is bound" not_bound "$which"
  [ -n "$main" ] && xdotool windowactivate --sync "$main" 2>/dev/null
  xdotool key ctrl+q
  check "$which: Ctrl+Q ends the program" wait_exit "$fresh_pid" 20

  printf '[Stat]\nStart=0\n' >"$ini"
  start_fresh "$which"
  dialog=$(wait_window "Set file associations" 60) && xdotool windowactivate --sync "$dialog" 2>/dev/null
  sleep 0.3
  xdotool key alt+F4
  check "$which: Alt+F4, the close box's command, leaves the offer" wait_gone "Set file associations" 10
  check "$which: ... and the window opens" test -n "$(wait_window "Kestrow 1.00" 30)"
  exit_kestrow

  printf '[Stat]\nStart=0\n' >"$ini"
  start_fresh "$which"
  dialog=$(wait_window "Set file associations" 60) && xdotool windowactivate --sync "$dialog" 2>/dev/null
  sleep 0.3
  xdotool key Return
  check "$which: Enter on the check box presses OK" wait_gone "Set file associations" 10
  check "$which: ... and the window opens" test -n "$(wait_window "Kestrow 1.00" 30)"
  check "$which: ... and macro files are bound" bound "$which"
  exit_kestrow
}

# ---- the window by the keyboard

in_program() {  # in_program linux|windows FILE: FILE as the program takes it
  if [ "$1" = linux ]; then echo "$2"; else winpath "$2"; fi
}
box_comes() { test -n "$(wait_window "$1" 10)"; }
menu_keys() {  # menu_keys MENU ITEM: Alt and the menu's access key, then the item's
  xdotool key "alt+$1"
  sleep 0.5
  xdotool key "$2"
  sleep 1
}

keyboard_use() {  # keyboard_use linux|windows
  local which=$1 main ini=$work/$1/kestrow.ini program
  echo "== $which: the window by the keyboard"
  rm -f "$work/keys.mcr"
  python3 "$here/make_macro.py" "$work/second.mcr" type a
  start_program "$which" "$(in_program "$which" "$work/keys.mcr")" "$(in_program "$which" "$work/second.mcr")"
  program=$!
  main=$(wait_window "Kestrow 1.00" 60) || { check "$which: the window opens" false; return; }
  xdotool windowactivate --sync "$main" 2>/dev/null
  pointer_on_main "$main"
  xdotool key ctrl+o
  check "$which: Ctrl+O is File, Open" box_comes "^Open$"
  xdotool key Escape
  wait_gone "^Open$" 5
  xdotool key ctrl+n
  check "$which: Ctrl+N is File, New" box_comes "New macro"
  xdotool key Escape
  wait_gone "New macro" 5
  xdotool key alt+a
  check "$which: Alt+A is the Add button" box_comes "^Open$"
  xdotool key Escape
  wait_gone "^Open$" 5
  menu_keys v p
  geometry "$main"
  check "$which: Alt+V, P is View, Playlist: the grid hides" test "$WW" -lt 250
  menu_keys v p
  geometry "$main"
  check "$which: ... and shows again" test "$WW" -gt 500

  # View > Hotkeys...: Ctrl+Break as Play/Stop is refused and said.
  menu_keys v h
  local hotkeys
  hotkeys=$(wait_window "^Hotkeys$" 10)
  check "$which: Alt+V, H is View, Hotkeys" test -n "$hotkeys"
  xdotool key Tab End shift+Home
  xdotool type --delay 40 "Ctrl+Break"
  xdotool key Return
  check "$which: Ctrl+Break as the Play/Stop hotkey is refused, and said" box_comes "^Warning$"
  shot "$which-hotkeys-cancel-chord"
  xdotool key Return
  wait_gone "^Warning$" 5
  check "$which: ... the Hotkeys dialog comes back for another chord" box_comes "^Hotkeys$"
  xdotool key Escape
  wait_gone "^Hotkeys$" 5
  check "$which: ... and the settings keep no cancel chord" bash -c "test -s '$ini' && ! grep -qi break '$ini'"

  # The grid's focus: the grid as it looks with the focus on the loop
  # counter, then with its own.
  click_main "$main" 560 117
  geometry "$main"
  crop "$work/grid-unfocused.png" 520 16 $((WX + 2)) $((WY + WH - mainClientHeight + 16))
  click_main "$main" 100 22
  crop "$work/grid-focused.png" 520 16 $((WX + 2)) $((WY + WH - mainClientHeight + 16))
  shot "$which-grid-focus"
  check "$which: the grid shows its focus" pictures_differ "$work/grid-unfocused.png" "$work/grid-focused.png"

  # A time to the second in the Time cell of the second entry (not
  # highlighted), the grid's focus elsewhere: all eight characters show.
  click_main "$main" 496 37
  xdotool type --delay 60 "20:49:18"
  click_main "$main" 100 22
  click_main "$main" 560 117
  sleep 0.3
  geometry "$main"
  import -window root "$work/time.png" 2>/dev/null
  cp "$work/time.png" "$SHOTS/$which-time-column.png" 2>/dev/null
  local glyphs
  glyphs=$(python3 "$here/../tools/glyphs.py" "$work/time.png" $((WX + 455)) $((WY + WH - mainClientHeight + 33)) 60 12)
  echo "the Time cell shows $glyphs glyphs"
  check "$which: the Time column shows 20:49:18 whole, not 20:4..." test "$glyphs" = 8

  # Alt+R and Alt+S: Record and Stop, into the first entry.
  xdotool key alt+r
  sleep 1
  xdotool key alt+s
  check "$which: Alt+R and Alt+S record and stop: the macro is written" wait_file "$work/keys.mcr" 5
  xdotool windowactivate --sync "$main" 2>/dev/null
  xdotool key ctrl+q
  check "$which: Ctrl+Q is File, Exit" wait_exit "$program" 20
}

# ---- Linux: a Record that cannot start

# The kernel's input devices as the input system, and none to read: Record
# cannot start. Where the machine has devices, they are hidden from the
# program (root only).
record_cannot_start() {
  echo "== linux: a Record that cannot start"
  local run=() main count program
  if compgen -G "/dev/input/event*" >/dev/null; then
    if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
      skip "a Record that cannot start" "this machine has input devices, and only root can hide them"
      return
    fi
    run=(unshare -m sh -c 'mount -t tmpfs none /dev/input && exec "$0" "$@"')
  fi
  mkdir -p "$work/evdev"
  cp "$linux/kestrow" "$work/evdev/"
  printf '[Stat]\nStart=5\n[Input]\nBackend=evdev\n' >"$work/evdev/kestrow.ini"
  "${run[@]}" "$work/evdev/kestrow" "$work/never.mcr" >>"$work/kestrow.log" 2>&1 &
  program=$!
  pids+=("$program")
  main=$(wait_window "Kestrow 1.00" 20) || { check "linux: the window opens with the kernel's devices" false; return; }
  click_main "$main" 568 10  # Record
  sleep 2                    # every message there is to come
  count=$(xdotool search --onlyvisible --name "^Kestrow$" 2>/dev/null | wc -l)
  shot linux-record-cannot-start
  check "linux: a Record that cannot start says why in one message ($count)" test "$count" -eq 1
  xdotool key Return
  wait_gone "^Kestrow$" 5
  click_main "$main" 568 10
  check "linux: ... Record is still enabled: it says so again" box_comes "^Kestrow$"
  xdotool key Return
  wait_gone "^Kestrow$" 5
  click_main "$main" 567 31  # Stop
  sleep 1
  check "linux: ... Stop is still disabled: no message, no file" \
    bash -c "! xdotool search --onlyvisible --name '^Kestrow\$' >/dev/null && test ! -e '$work/never.mcr'"
  click_main "$main" 567 52  # Play
  check "linux: ... Play is as before Record: it tries the macro, which is not there" box_comes "^Kestrow$"
  xdotool key Return
  wait_gone "^Kestrow$" 5
  exit_kestrow
  check "linux: ... and the program ends" wait_exit "$program" 10
}

on_small_screen() {
  if ! XVFB_SCREEN=800x600x24 start_xvfb; then
    skip "the window on a small screen" "no second X display"
    return
  fi
  openbox >/dev/null 2>&1 &
  local wm=$!
  sleep 0.5
  if [ "$linux" != - ]; then
    small_screen linux
    first_start_offer linux
    keyboard_use linux
    record_cannot_start
  fi
  if [ "$windows" != - ]; then
    wine wineboot -i >/dev/null 2>&1
    small_screen windows
    first_start_offer windows
    keyboard_use windows
    edit_in_notepad
    wineserver -k 2>/dev/null
  fi
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  stop_xvfb
  export DISPLAY=$outer_display
}

# ---- a macro edited as text from the window (Linux)

# The person's editor: a script that changes the text as $work/edit.sed
# says, then notes that it ran. xdg-open finds it as the default program for
# text files in the configuration this test gives it, and nowhere else.
make_editor() {
  cat >"$work/editor.sh" <<EOF
#!/bin/sh
sed -i -f "$work/edit.sed" "\$1"
echo "\$1" >>"$work/editor-ran"
EOF
  chmod +x "$work/editor.sh"
  # xdg-mime takes the program from Exec's first word as it stands: no
  # quotes (the folder's name has no blank).
  cat >"$XDG_DATA_HOME/applications/kestrowtesteditor.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Test editor
Exec=$work/editor.sh %f
MimeType=text/plain;
NoDisplay=true
EOF
  printf '[Default Applications]\ntext/plain=kestrowtesteditor.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
}

# File, Edit as text on the first entry; waits for the editor to have run.
edit_as_text() {  # edit_as_text MAIN
  rm -f "$work/editor-ran"
  click_main "$1" 100 22  # the first entry
  xdotool key alt+f
  sleep 0.4
  xdotool key t
  wait_file "$work/editor-ran" 15
}

macro_times() {  # the last event's time of a macro, in ms
  python3 -c "import sys; sys.path.insert(0, '$here/../tools'); import mcr; print(mcr.read('$1')[-1][3])"
}

edit_from_the_window() {
  echo "== linux: a macro edited as text from the window"
  if ! command -v xdg-open >/dev/null; then
    skip "a macro edited as text from the window" "xdg-open is not installed (xdg-utils)"
    return
  fi
  make_editor
  "$linux/kestrow_x11_target" "$work/typed.txt" &
  local target=$! main
  wait_window "Kestrow target" >/dev/null
  python3 "$here/make_macro.py" "$work/edit.mcr" click 750 675 type ab
  cp "$work/edit.mcr" "$work/original.mcr"
  start_program linux "$work/edit.mcr"
  main=$(wait_window "Kestrow 1.00")

  echo 's/key \(down\|up\) B\b/key \1 C/' >"$work/edit.sed"
  check "File, Edit as text opens the macro's text in the person's editor" edit_as_text "$main"
  check "the saved text is taken: the window says so" test -n "$(wait_window "^Information$" 10)"
  shot "linux-text-taken"
  xdotool key Return
  wait_gone "^Information$" 5
  check "... the version before is kept as edit.mcr.bak" cmp -s "$work/edit.mcr.bak" "$work/original.mcr"
  : >"$work/typed.txt"
  click_main "$main" 567 52  # Play
  for _ in $(seq 100); do [ "$(cat "$work/typed.txt" 2>/dev/null)" = ac ] && break; sleep 0.1; done
  check "... and Play types the edited text" test "$(cat "$work/typed.txt" 2>/dev/null)" = ac
  main=$(wait_window "Kestrow 1.00" 10)

  # A text that does not compile: told with its line, the macro unchanged.
  cp "$work/edit.mcr" "$work/before-wrong.mcr"
  echo 's/key up A/key up NoSuchKey/' >"$work/edit.sed"
  edit_as_text "$main"
  local box
  box=$(wait_window "^Error$" 10)
  check "a text that does not compile is told" test -n "$box"
  shot "linux-text-wrong"
  xdotool key Return
  wait_gone "^Error$" 5
  check "... and the macro is unchanged" cmp -s "$work/edit.mcr" "$work/before-wrong.mcr"

  # Tidy with the dialog's own values: the 3 s pause becomes 1 s.
  python3 "$here/make_macro.py" "$work/edit.mcr" click 750 675 type a wait 3000 type b
  cp "$work/edit.mcr" "$work/before-tidy.mcr"
  click_main "$main" 100 22
  xdotool key alt+f
  sleep 0.4
  xdotool key i
  box=$(wait_window "^Tidy$" 10)
  check "File, Tidy asks for the edits" test -n "$box"
  shot "linux-tidy-dialog"
  xdotool key Return
  check "the tidied macro is told" test -n "$(wait_window "^Information$" 10)"
  xdotool key Return
  wait_gone "^Information$" 5
  echo "the macro lasts $(macro_times "$work/before-tidy.mcr") ms, tidied $(macro_times "$work/edit.mcr") ms"
  check "... its long pause is 1 s now" test "$(macro_times "$work/edit.mcr")" -lt 1400
  check "... and the version before is kept" cmp -s "$work/edit.mcr.bak" "$work/before-tidy.mcr"
  exit_kestrow
  kill "$target" 2>/dev/null
}

# Linux in a Wayland session: the window is a native Wayland client of a
# headless compositor, with no X display at all.
wayland_window() {
  echo "== linux: the window as a native Wayland client"
  if ! command -v weston >/dev/null; then
    skip "the window as a native Wayland client" "no weston"
    return
  fi
  local socket=kestrow-$$ compositor program title shots_before
  weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --socket="$socket" \
    --idle-time=0 --debug >"$work/weston.log" 2>&1 &
  compositor=$!
  wait_file "$XDG_RUNTIME_DIR/$socket" 20 || { check "linux, Wayland: the compositor starts" false; kill "$compositor"; return; }
  env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client \
    "$work/linux/kestrow" >"$work/wayland.out" 2>"$work/wayland.log" &
  program=$!
  for _ in $(seq 300); do
    title=$(grep -o 'xdg_toplevel@[0-9]*\.set_title("[^"]*")' "$work/wayland.log" | tail -1)
    [ -n "$title" ] && break
    sleep 0.1
  done
  echo "toplevel: ${title:-none}"
  check "linux, Wayland: the window opens as a Wayland toplevel named Kestrow 1.00" \
    grep -q 'set_title("Kestrow 1.00' <<<"$title"
  check "linux, Wayland: ... of the desktop file kestrow" grep -q 'xdg_toplevel@[0-9]*\.set_app_id("kestrow")' "$work/wayland.log"
  sleep 1
  shots_before=$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | wc -l)
  WAYLAND_DISPLAY="$socket" weston-screenshooter >/dev/null 2>&1
  local picture
  picture=$(ls -t "$work"/wayland-screenshot-*.png 2>/dev/null | head -1)
  if [ -n "$picture" ] && [ "$(ls "$work"/wayland-screenshot-*.png | wc -l)" -gt "$shots_before" ]; then
    cp "$picture" "$SHOTS/linux-wayland.png"
  fi
  kill -TERM "$program" 2>/dev/null
  local ended=false
  for _ in $(seq 50); do
    kill -0 "$program" 2>/dev/null || { ended=true; break; }
    sleep 0.1
  done
  check "linux, Wayland: the program ends at SIGTERM" $ended
  kill -9 "$program" 2>/dev/null
  kill "$compositor" 2>/dev/null
  wait "$compositor" 2>/dev/null
}

on_small_screen
if [ "$linux" != - ]; then
  wayland_window
  if [ -n "$outer_display" ]; then
    edit_from_the_window
  else
    skip "a macro edited as text from the window" "no X display"
  fi
fi
summary "window end-to-end"
