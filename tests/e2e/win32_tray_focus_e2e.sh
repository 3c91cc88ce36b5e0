#!/usr/bin/env bash
# The run's notification icon under Wine never takes the focus from the
# window the run types into: the real kestrow.exe plays a macro by the
# Play/Stop hotkey into the focused target while openbox runs as it comes,
# on a desktop without a tray (where Wine opens its stand-in window, "Wine
# System Tray", for an icon, and openbox gives that window the focus), then
# with one (trayer, where it is installed). Every key of the run must reach
# the target, and the stand-in must never be the active window.
# usage: win32_tray_focus_e2e.sh BUILD_DIR   (the build has kestrow.exe and
#   kestrow_target.exe). It runs on a private display of its own with plain
#   openbox (tests/with_display.sh, KESTROW_OPENBOX_PLAIN=1) unless that is
#   already where it runs.
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ "${KESTROW_OPENBOX_PLAIN:-}" != 1 ]; then
  KESTROW_OPENBOX_PLAIN=1 exec bash "$here/../with_display.sh" bash "$0" "$@"
fi
. "$here/lib.sh"
build=$(cd "$1" && pwd)
new_work win-tray-focus
wine_program "$build" kestrow_target.exe
typed() { tr -d '\r' <"$work/typed.txt" 2>/dev/null; }
stand_in="Wine System Tray"

# A run by the Play/Stop hotkey of a fresh program, the target focused.
run_by_hotkey() {
  wine "$work/kestrow_target.exe" "$(winpath "$work/typed.txt")" >>"$work/wine.log" 2>&1 & pids+=($!)
  local target main names active
  target=$(wait_window "Kestrow target" 60)
  wine "$app/kestrow.exe" "$(winpath "$work/typed.mcr")" >>"$work/wine.log" 2>&1 & pids+=($!)
  main=$(wait_window "Kestrow 1.00" 60)
  check "the program's window and the target are open" test -n "$main" -a -n "$target"
  sleep 1.5  # what the program does at its start is done
  xdotool windowactivate --sync "$target" 2>/dev/null
  xdotool mousemove --window "$target" 50 50 click 1
  sleep 0.5
  active=$(xdotool getactivewindow getwindowname 2>/dev/null)
  check "the target has the focus before the run" test "$active" = "Kestrow target"
  : >"$work/typed.txt"
  # Every change of the window manager's active window, as it happens.
  xprop -root -spy _NET_ACTIVE_WINDOW >"$work/active.txt" 2>/dev/null &
  local spy=$!
  xdotool key ctrl+alt+shift+p
  for _ in $(seq 200); do [ "$(typed)" = $letters ] && break; sleep 0.05; done
  sleep 0.5
  kill "$spy" 2>/dev/null
  wait "$spy" 2>/dev/null
  names=$(grep -o '0x[0-9a-f]*' "$work/active.txt" | uniq | while read -r id; do
    xdotool getwindowname "$id" 2>/dev/null || echo "$id"
  done)
  echo "active windows during the run: $(echo "$names" | tr '\n' ',' | sed 's/,$//')"
  echo "typed: $(typed)"
  check "every letter of the run reaches the target" test "$(typed)" = $letters
  check "... and the stand-in is never the active window" bash -c "! grep -qx '$stand_in' <<<'$names'"
  wineserver -k 2>/dev/null
  sleep 1
}
letters=abcdefghijklmnopqrst
python3 "$here/make_macro.py" "$work/typed.mcr" gap 60 type $letters

echo "== openbox as it comes, no tray on the desktop"
run_by_hotkey

echo "== a tray on the desktop (trayer)"
if command -v trayer >/dev/null; then
  trayer --edge bottom >/dev/null 2>&1 & pids+=($!)
  sleep 1
  run_by_hotkey
else
  skip "a run with a tray on the desktop" "trayer is not installed"
fi

summary "windows tray focus"
