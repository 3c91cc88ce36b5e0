#!/usr/bin/env bash
# End-to-end tests of the main window itself, for both programs: on a small
# screen (800x600) it opens inside the work area with every button on the
# screen; made larger, the buttons keep to the right edge and the grid takes
# the room; View, Playlist hides and shows the grid. Then a playlist entry's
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

on_small_screen() {
  if ! XVFB_SCREEN=800x600x24 start_xvfb; then
    skip "the window on a small screen" "no second X display"
    return
  fi
  openbox >/dev/null 2>&1 &
  local wm=$!
  sleep 0.5
  [ "$linux" != - ] && small_screen linux
  if [ "$windows" != - ]; then
    wine wineboot -i >/dev/null 2>&1
    small_screen windows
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
