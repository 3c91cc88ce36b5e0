#!/usr/bin/env bash
# End to end: `kestrow --doctor` on desktops where everything works and on
# ones where something is missing. Linux: an X11 session (exit 0), a hotkey
# another client holds (named as taken), an X server without RECORD (exit 1,
# the fix named), an ordinary user in a Wayland session without access to
# /dev/uinput (exit 1, the fix named). Windows, under Wine: all well (exit
# 0), then a hotkey another program holds.
#
# usage: doctor_e2e.sh LINUX_BUILD [WINDOWS_BUILD]   (a build given as "-" is left out)
# Runs on the current display (tests/with_display.sh gives a private one).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
linux=${1:--} windows=${2:--}
[ "$linux" != - ] && linux=$(cd "$linux" && pwd)
[ "$windows" != - ] && windows=$(cd "$windows" && pwd)
new_work doctor
chmod 755 "$work"

# says FILE TEXT: the report says TEXT, however its lines are wrapped.
says() { tr '\n' ' ' <"$1" | tr -s ' ' | grep -qF -- "$2"; }
# doctor OUT [ENV...]: runs the Linux program's doctor with a settings
# folder of its own; sets RC and shows the report.
doctor() {
  local out=$1
  shift
  env HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$@" "$work/linux/kestrow" --doctor >"$out" 2>&1
  RC=$?
  sed 's/^/  | /' "$out"
  echo "  exit $RC"
}

if [ "$linux" != - ]; then
  mkdir -p "$work/linux" "$work/home" "$work/config"
  cp "$linux/kestrow" "$work/linux/"
  chmod -R a+rX "$work/linux"

  echo "== Linux: an X11 session"
  doctor "$work/x11.txt" XDG_SESSION_TYPE=x11
  check "an X11 session with RECORD and XTEST: exit 0" test "$RC" -eq 0
  check "... it chose X11 for the session" says "$work/x11.txt" "Input system: X11 (RECORD and XTEST), because this is an X11 session."
  check "... and says both work" says "$work/x11.txt" "Recording: works. Playing: works."
  check "... the screen as the X server tells it" says "$work/x11.txt" "Screen: 1280x1024, as the X server tells it."
  check "... the hotkeys are free" says "$work/x11.txt" "Play/Stop: Ctrl+Alt+Shift+P is free."

  echo "== Linux: a hotkey another client holds"
  "$linux/kestrow_x11_grab_key" p >"$work/grab.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q grabbed "$work/grab.out" && break; sleep 0.1; done
  check "the other client holds Ctrl+Alt+Shift+P" grep -q grabbed "$work/grab.out"
  doctor "$work/taken.txt" XDG_SESSION_TYPE=x11
  check "a taken hotkey is named as taken" says "$work/taken.txt" "NO Play/Stop: Ctrl+Alt+Shift+P is taken: another program holds it"
  check "... with the fix" says "$work/taken.txt" "Fix: choose another in the window's View > Hotkeys"
  check "... the other chords are free" says "$work/taken.txt" "Record/Stop: Ctrl+Alt+Shift+R is free."
  check "... and recording and playing still work: exit 0" test "$RC" -eq 0
  kill "${pids[-1]}" 2>/dev/null

  echo "== Linux: an X server without RECORD"
  saved=$DISPLAY
  ready=$(mktemp "$work/xvfb.XXXXXX")
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -extension RECORD 3>"$ready" >/dev/null 2>&1 &
  pids+=($!)
  number=""
  for _ in $(seq 200); do number=$(head -1 "$ready" 2>/dev/null); [[ $number =~ ^[0-9]+$ ]] && break; sleep 0.1; done
  if [[ $number =~ ^[0-9]+$ ]]; then
    doctor "$work/norecord.txt" DISPLAY=":$number" XDG_SESSION_TYPE=x11
    check "without RECORD: exit 1" test "$RC" -eq 1
    check "... the missing extension named" says "$work/norecord.txt" "NO The X server has no RECORD extension"
    check "... with the fix" says "$work/norecord.txt" "for Xvfb, start it with +extension RECORD"
    check "... and why playing stops too" says "$work/norecord.txt" "needs all three: without one it neither records nor plays"
    check "... XInput 2 is still there" says "$work/norecord.txt" "ok The X server has XInput 2"
  else
    echo "skipped: no second Xvfb without RECORD came up"
    skipped=$((skipped + 1))
  fi
  kill "${pids[-1]}" 2>/dev/null
  export DISPLAY=$saved

  echo "== Linux: an ordinary user in a Wayland session, without /dev/uinput"
  user=kestrowtest
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo flock /run/lock/kestrow-user.lock sh -c "id '$user' >/dev/null 2>&1 || useradd -m '$user'"
  mkdir -p "$work/user"
  chmod 777 "$work/user"
  $sudo setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups \
    env -i HOME="$work/user" XDG_CONFIG_HOME="$work/user/config" PATH=/usr/bin:/bin XDG_SESSION_TYPE=wayland \
    WAYLAND_DISPLAY=wayland-kestrow-test "$work/linux/kestrow" --doctor >"$work/user.txt" 2>&1
  RC=$?
  sed 's/^/  | /' "$work/user.txt"
  echo "  exit $RC"
  check "as $user without /dev/uinput: exit 1" test "$RC" -eq 1
  check "... it chose the kernel's devices for Wayland" says "$work/user.txt" "because this is a Wayland session"
  if [ -e /dev/uinput ] && ls /etc/udev/rules.d/70-kestrow-uinput.rules /usr/lib/udev/rules.d/70-kestrow-uinput.rules \
    /lib/udev/rules.d/70-kestrow-uinput.rules >/dev/null 2>&1; then
    check "... the refused /dev/uinput named with its fix" says "$work/user.txt" "sudo setfacl -m u:$user:rw /dev/uinput"
  elif [ -e /dev/uinput ]; then
    check "... the refused /dev/uinput named with its fix (the udev rule)" says "$work/user.txt" "install Kestrow's package"
  else
    check "... the missing /dev/uinput named with its fix" says "$work/user.txt" "Fix: sudo modprobe uinput"
  fi
  check "... and it says playing does not work" says "$work/user.txt" "Playing: does not work"
  check "... nor recording" says "$work/user.txt" "Recording: does not work"
  check "... the group input told" says "$work/user.txt" "($user) are not in the group input"
fi

if [ "$windows" != - ]; then
  echo "== Windows, under Wine"
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$work/win"
  cp "$windows/kestrow.exe" "$windows/grab_hotkey.exe" "$work/win/"
  (cd "$work" && wine wineboot -i >/dev/null 2>&1)
  wine_doctor() {  # wine_doctor OUT
    wine "$work/win/kestrow.exe" --doctor 2>/dev/null | tr -d '\r' >"$1"
    RC=${PIPESTATUS[0]}
    sed 's/^/  | /' "$1"
    echo "  exit $RC"
  }
  wine_doctor "$work/wine.txt"
  check "under Wine, all well: exit 0" test "$RC" -eq 0
  check "... Wine's journal hooks told apart" says "$work/wine.txt" "Kestrow uses low-level hooks and SendInput"
  check "... the low-level hooks granted" says "$work/wine.txt" "ok The system grants low-level keyboard and mouse hooks."
  check "... a portable program's settings" says "$work/wine.txt" "(portable: beside the program"
  check "... the .mcr binding told" says "$work/wine.txt" ".mcr files:"
  check "... the hotkeys free" says "$work/wine.txt" "Play/Stop: Ctrl+Alt+Shift+P is free."

  wine "$work/win/grab_hotkey.exe" p >"$work/wgrab.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 150); do grep -q grabbed "$work/wgrab.out" && break; sleep 0.1; done
  check "another program holds Ctrl+Alt+Shift+P" grep -q grabbed "$work/wgrab.out"
  wine_doctor "$work/wine-taken.txt"
  check "under Wine, a taken hotkey is named as taken" says "$work/wine-taken.txt" "NO Play/Stop: Ctrl+Alt+Shift+P is taken"
  check "... the others free" says "$work/wine-taken.txt" "Pause/Resume: Ctrl+Alt+Shift+Space is free."
  check "... and recording and playing still work: exit 0" test "$RC" -eq 0
fi

echo "doctor end-to-end: $passed passed, $skipped skipped, $failed failed"
[ "$failed" -eq 0 ]
