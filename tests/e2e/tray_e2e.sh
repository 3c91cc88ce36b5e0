#!/bin/bash
# End to end on Linux: hands off (--play --stop-on-input) cancelled by a
# person's click and not by the playback's own input, and a run from the
# window with its icon in the notification area where the desktop has one.
#
# usage: tray_e2e.sh [KESTROW]   (default build/kestrow)
# Runs on the current display (tests/with_display.sh gives a private one).
here=$(cd "$(dirname "$0")" && pwd)
app=$(realpath "${1:-$here/../../build/kestrow}")
. "$here/lib.sh"
skipped=0

work=$(mktemp -d)
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$work"' EXIT

# About 8 s: the macro's own click and keys first, then moves 500 ms apart
# far from where the person's click lands.
moves=()
for i in $(seq 16); do moves+=(raw 0x200 $((300 + i * 10)) 300 0); done
python3 "$here/make_macro.py" "$work/long.mcr" gap 300 click 200 900 type ab gap 500 "${moves[@]}"

# play OPTIONS...: plays long.mcr, a person's click after 2.5 s unless
# NOCLICK is set; sets RC and SECONDS_TAKEN.
play() {
  local start=$SECONDS
  "$app" --play "$@" "$work/long.mcr" 2>"$work/play.err" &
  local pid=$!
  sleep 2.5
  [ -z "$NOCLICK" ] && xdotool mousemove 640 700 click 1
  wait $pid
  RC=$?
  SECONDS_TAKEN=$((SECONDS - start))
  echo "  exit $RC after ${SECONDS_TAKEN}s: $(cat "$work/play.err")"
}

echo "== hands off"
play --stop-on-input
check "--stop-on-input: a person's click cancels the playback (exit 2)" test "$RC" -eq 2
check "... at once, long before the macro's end" test "$SECONDS_TAKEN" -le 5
play
check "without --stop-on-input the click changes nothing (exit 0)" test "$RC" -eq 0
NOCLICK=1 play --stop-on-input
check "--stop-on-input: the macro's own clicks, keys and moves never cancel (exit 0)" test "$RC" -eq 0

# Whether the desktop has a notification area: an owner of the tray selection.
has_tray() {
  python3 - <<'PY'
import ctypes, ctypes.util, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S0", 0)) else 1)
PY
}

echo "== a run from the window"
mkdir -p "$work/app"
cp "$app" "$work/app/kestrow"
printf '[Stat]\nStart=5\n' >"$work/app/kestrow.ini"
python3 "$here/make_macro.py" "$work/short.mcr" gap 400 raw 0x200 400 400 0 raw 0x200 420 400 0 raw 0x200 440 400 0 \
  raw 0x200 460 400 0 raw 0x200 480 400 0
"$work/app/kestrow" "$work/short.mcr" >"$work/window.log" 2>&1 &
kestrow=$!
main=$(wait_window "Kestrow 1.00")
check "the window opens" test -n "$main"
if [ -n "$main" ]; then
  click_main "$main" 567 52  # Play
  check "the window hides for the run" wait_gone "Kestrow 1.00" 5
  if has_tray; then
    import -window root "$work/tray.png" && cp "$work/tray.png" "${KESTROW_SCREENSHOTS:-/tmp}/kestrow-tray.png"
    check "a screenshot of the tray icon" test -s "$work/tray.png"
  else
    echo "note: this desktop (openbox) has no notification area: no icon to see, the run goes on without it"
  fi
  window_back() { wait_window "Kestrow 1.00" 10 >/dev/null; }
  check "the run ends and the window comes back" window_back
fi
kill $kestrow 2>/dev/null
wait $kestrow 2>/dev/null

echo "tray end-to-end: $passed passed, $skipped skipped, $failed failed"
[ "$failed" -eq 0 ]
