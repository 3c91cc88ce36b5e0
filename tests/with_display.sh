#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) with a window manager, the way
# the programs run on a desktop. The server takes a display number no other
# server uses, so that two checkouts can run their tests side by side; DISPLAY
# tells the command which. The display goes away with the command.
# Exits with the command's status, or 125 when no X server came up (the
# command does not run then).
set -u
. "$(dirname "$0")/xvfb.sh"
if ! start_xvfb; then
  echo "with_display.sh: cannot run without a display: $*" >&2
  exit 125
fi
echo "private X display $DISPLAY" >&2
# An X11 session, also when this runs from a Wayland desktop's terminal:
# the programs choose their input system by the session.
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11
# Openbox as it comes, but for Wine's stand-in for a notification area (the
# window Wine opens for a tray icon where the desktop has no tray): openbox
# would give it the focus, taking the keys a playback sends to its target,
# which a real notification area never does. KESTROW_OPENBOX_PLAIN=1 leaves
# that out: openbox exactly as it comes, as on a plain desktop.
rc=$(mktemp)
if [ "${KESTROW_OPENBOX_PLAIN:-}" = 1 ]; then
  openbox >/dev/null 2>&1 &
elif sed 's|<applications>|<applications><application class="explorer.exe" title="Wine System Tray"><focus>no</focus></application>|' \
  /etc/xdg/openbox/rc.xml >"$rc" 2>/dev/null; then
  openbox --config-file "$rc" >/dev/null 2>&1 &
else
  openbox >/dev/null 2>&1 &
fi
wm=$!
sleep 0.5
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
rm -f "$rc"
stop_xvfb
exit $status
