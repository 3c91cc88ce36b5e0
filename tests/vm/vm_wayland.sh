# shellcheck shell=sh
# The compositor's part of the kernel-input tests, sourced by vm_tests.sh in
# the virtual machine (its build, work, tool, checks, ok, failed, watch and
# unwatch): a Wayland compositor (weston, DRM on the emulated VGA card,
# pixman, the kiosk shell) with Kestrow's window as its native client on the
# kernel's devices. Through the window and the person's Record/Stop and
# Play/Stop chords: a person types into a terminal and clicks in it while
# Kestrow records; the recording plays into a fresh terminal; the person's
# Ctrl+Break ends a playback at once. Checked from what the terminals got:
# the bytes `cat` wrote in raw mode and their protocol log (WAYLAND_DEBUG).
# Then kestrow --play without --screen (the desktop's size from the
# compositor) plays held keys recorded here, on X11 and under Wine (files
# the stage brought in, /run/kestrow-vm/inputs). A screenshot of
# the desktop with Kestrow's window is kept with the logs.

export XDG_RUNTIME_DIR=/run/kestrow-xdg WAYLAND_DISPLAY=wayland-1 QT_QPA_PLATFORM=wayland
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p /dev/shm && { mountpoint -q /dev/shm || mount -t tmpfs tmpfs /dev/shm; }  # the clients' shared memory
mkdir -p /dev/pts && { mountpoint -q /dev/pts || mount -t devpts devpts /dev/pts; }  # the terminal's
modprobe virtio-gpu 2>/dev/null  # two outputs, Virtual-1 and Virtual-2
udevadm trigger && udevadm settle
# The window's own copy, its settings file beside it: no first start.
mkdir -p "$work/app" "$work/config"
cp "$build/kestrow" "$work/app/kestrow"
printf '[Stat]\nStart=5\n' >"$work/app/kestrow.ini"
export XDG_CONFIG_HOME=$work/config

wayland_pids=""
# terminal NAME: a weston-terminal whose `cat` writes what it is typed,
# raw, to $work/NAME.txt, its protocol log in $work/NAME-wayland.log; waits
# until it has the keyboard.
terminal() {
  : >"$work/$1.txt"
  rm -f "$work/$1.ready"
  printf '#!/bin/sh\nstty raw -echo\n: >%s\nexec cat >%s\n' "$work/$1.ready" "$work/$1.txt" >"$work/$1.sh"
  chmod +x "$work/$1.sh"
  WAYLAND_DEBUG=client weston-terminal --shell="$work/$1.sh" >"$work/$1-wayland.log" 2>&1 &
  term=$!
  wayland_pids="$wayland_pids $term"
  until_true 60 grep -q "wl_keyboard[@#][0-9]*\.enter" "$work/$1-wayland.log" || {
    failed "wayland: the terminal $1 never had the keyboard"
    return 1
  }
  until_true 60 test -e "$work/$1.ready" || failed "wayland: the terminal $1 never ran its cat"
}
stop_terminal() {
  kill "$term" 2>/dev/null
  wait "$term" 2>/dev/null
}
# clickdot NAME: a weston-clickdot, its protocol log in $work/NAME-wayland.log,
# once it has drawn.
clickdot() {
  WAYLAND_DEBUG=client weston-clickdot >"$work/$1-wayland.log" 2>&1 &
  dot=$!
  wayland_pids="$wayland_pids $dot"
  until_true 60 grep -q "wl_surface[@#][0-9]*\.commit" "$work/$1-wayland.log" || failed "wayland: weston-clickdot $1 never drew"
}
person_types() {  # person_types PLAN: the person does PLAN, now
  timeout 120 "$tool" person "$1" >>"$work/wayland-person.log" 2>&1
}
chord() {  # the plan's lines for Ctrl+Alt+Shift+KEY (evdev code)
  printf 'key 29 1\nkey 56 1\nkey 42 1\nkey %s 1\nsleep 60\nkey %s 0\nkey 42 0\nkey 56 0\nkey 29 0\nsleep 100\n' "$1" "$1"
}
# A key's lines, with Shift when the second word is S.
tap() {
  [ "${2:-}" = S ] && printf 'key 42 1\n'
  printf 'key %s 1\nsleep 30\nkey %s 0\nsleep 40\n' "$1" "$1"
  [ "${2:-}" = S ] && printf 'key 42 0\nsleep 20\n'
}

# A keyboard and a mouse on the seat from the start, as a desktop has them:
# the compositor gives its clients a keyboard and a pointer only while the
# seat has such a device.
printf 'waitname Test person mouse\nsleep 900000\n' >"$work/idle-plan"
timeout 900 "$tool" person "$work/idle-plan" >"$work/idle-plan.log" 2>&1 &
idle=$!
until_true 60 grep -q "waitname Test person mouse$" "$work/idle-plan.log" ||
  failed "wayland: the seat's keyboard and mouse were not made"
# Two outputs side by side, 1024x768 and 800x600 (a gap below the second),
# a program on each (kiosk-shell's app-ids: the terminals on the first,
# weston-clickdot on the second; a program without one goes to the output
# of the program that has the keyboard),
# and a usual repeat of held keys, after 400 ms, 40 a second: a playback's
# held key, which the macro repeats on its own schedule, must not be
# repeated by the programs as well.
cat >"$work/weston.ini" <<INI
[keyboard]
repeat-delay=400
repeat-rate=40
[output]
name=Virtual-1
mode=1024x768
app-ids=org.freedesktop.weston.wayland-terminal
[output]
name=Virtual-2
mode=800x600
app-ids=org.freedesktop.weston.wayland-clickdot
INI
weston --config="$work/weston.ini" --backend=drm-backend.so --use-pixman --shell=kiosk-shell.so --tty=1 --continue-without-input --debug \
  --socket=wayland-1 --log="$work/weston.log" >/dev/null 2>&1 &
weston=$!
if until_true 60 test -S "$XDG_RUNTIME_DIR/wayland-1"; then
  ok "wayland: weston runs (DRM on the emulated VGA card, pixman, kiosk shell)"
else
  failed "wayland: weston did not start"
  tail -20 "$work/weston.log"
fi

if [ -S "$XDG_RUNTIME_DIR/wayland-1" ]; then
  # The window, a native Wayland client, with the recording's file in its
  # playlist; its hotkeys are read from the person's keyboard.
  : >"$work/window.mcr"
  WAYLAND_DEBUG=client "$work/app/kestrow" "$work/window.mcr" >"$work/window-wayland.log" 2>&1 &
  window=$!
  wayland_pids="$wayland_pids $window"
  if until_true 90 grep -q "wl_surface[@#][0-9]*\.attach" "$work/window-wayland.log"; then
    sleep 2
    (cd "$work" && timeout 30 weston-screenshooter >/dev/null 2>&1)
    shot=$(ls "$work"/wayland-screenshot*.png 2>/dev/null | head -1)
    [ -n "$shot" ] && mv "$shot" "$work/wayland-desktop.png"
    [ -s "$work/wayland-desktop.png" ] && ok "wayland: a screenshot of the desktop with Kestrow's window (wayland-desktop.png)" ||
      failed "wayland: no screenshot"
    grep -q "xdg_toplevel[@#][0-9]*\.set_title(\"Kestrow" "$work/window-wayland.log" &&
      ok "wayland: Kestrow's window is a native client of the compositor" || failed "wayland: the window's title was not set"
  else
    failed "wayland: Kestrow's window never drew"
    tail -20 "$work/window-wayland.log"
  fi
  # The person's devices from here on: the window takes them as they come.
  watch Kestrow "$work/wayland-watch.log"

  # Record: the chord, the text, clicks at two places, the chord.
  text='Hi, Kestrow!\x7f?\rwayland 1.5'
  {
    chord 19
    printf 'waitname Kestrow pointer\nsleep 1000\n'
    tap 35 S; tap 23; tap 51; tap 57; tap 37 S; for c in 18 31 20 19 24 17; do tap $c; done; tap 2 S
    tap 14; tap 53 S; tap 28
    for c in 17 30 21 38 30 49 32 57 2 52 6; do tap $c; done
    printf 'move -150 -120\nsleep 100\nbutton 272 1\nsleep 60\nbutton 272 0\nsleep 700\n'
    printf 'move 200 90\nsleep 100\nbutton 272 1\nsleep 60\nbutton 272 0\nsleep 700\n'
    chord 19
  } >"$work/wayland-record-plan"
  if terminal typed1; then
    person_types "$work/wayland-record-plan"
    until_true 30 test -s "$work/window.mcr" && ok "wayland: the window's Record/Stop chord recorded into its playlist's file" ||
      failed "wayland: nothing recorded"
    sleep 0.5
    stop_terminal
    $checks typed "$work/typed1.txt" "$text" "wayland: recording"
    $checks clicks "$work/typed1-wayland.log" "$work/window.mcr" "wayland: recording"
    cp "$work/window.mcr" "$work/wayland-recorded.mcr"
  fi

  # Play it with the Play/Stop chord into a fresh terminal.
  chord 25 >"$work/wayland-play-plan"
  if terminal typed2; then
    person_types "$work/wayland-play-plan"
    until_true 90 sh -c "[ \$(grep -c '^gone Kestrow keyboard' '$work/wayland-watch.log') -ge 2 ]" ||
      failed "wayland: the playback did not end"
    sleep 0.5
    stop_terminal
    $checks typed "$work/typed2.txt" "$text" "wayland: playback"
    $checks clicks "$work/typed2-wayland.log" "$work/wayland-recorded.mcr" "wayland: playback"
  fi

  # The person's Ctrl+Break during a long playback of the window's.
  python3 -c "
import sys; sys.path.insert(0, '$here/../tools'); import mcr
ev = [(0x100, 0x10 | 0x2A << 8, 1, 0)]
for i in range(600):
    ev += [(0x100, 0x58 | 0x2D << 8, 1, 50 * i + 10), (0x101, 0x58 | 0x2D << 8, 1, 50 * i + 30)]
mcr.write('$work/window.mcr', ev)
"
  { chord 25; printf 'waitname Kestrow keyboard\nsleep 2000\nkey 29 1\nsleep 50\nkey 119 1\nsleep 100\nkey 119 0\nkey 29 0\n'; } \
    >"$work/wayland-break-plan"
  if terminal typed3; then
    person_types "$work/wayland-break-plan"
    broke=$(date +%s)
    until_true 30 sh -c "[ \$(grep -c '^gone Kestrow keyboard' '$work/wayland-watch.log') -ge 3 ]"
    took=$(($(date +%s) - broke))
    before=$(wc -c <"$work/typed3.txt")
    sleep 2
    after=$(wc -c <"$work/typed3.txt")
    stop_terminal
    [ "$took" -le 3 ] && [ "$before" = "$after" ] && [ "$after" -lt 400 ] &&
      ok "wayland: the person's Ctrl+Break ends the window's playback at once ($after of 600 keys typed, ended ${took} s after)" ||
      failed "wayland: Ctrl+Break: ended ${took} s after, $before then $after bytes typed"
    $checks held "$work/wayland-watch.log" "wayland: nothing left pressed (Kestrow's keyboard at each end)"
  fi

  # kestrow --play without --screen: the compositor's output gives the
  # desktop. A click, then A held 1.5 s as Windows records it (the first
  # repeat after 500 ms, then every 33 ms), then as the kernel's devices
  # recorded it (held-kernel.mcr, from the seat's recording).
  python3 -c "
import sys; sys.path.insert(0, '$here/../tools'); import mcr
a = 0x41 | 0x1E << 8
ev = [(0x200, 300, 200, 0), (0x201, 300, 200, 100), (0x202, 300, 200, 160)]
ev += [(0x100, a, 1, 500 + (0 if i == 0 else 500 + 33 * (i - 1))) for i in range(31)] + [(0x101, a, 1, 2000)]
mcr.write('$work/held-elsewhere.mcr', ev)
"
  # Then the holds recorded on X11 and under Wine (the desktop's stages, when
  # they ran before), one after the other into the same terminal.
  for held in x11 win32; do
    [ -f "$out/inputs/$held-held.mcr" ] && cp "$out/inputs/$held-held.mcr" "$work/held-$held.mcr"
  done
  if terminal typed-held; then
    for held in elsewhere kernel x11 win32; do
      if [ ! -f "$work/held-$held.mcr" ]; then
        echo "skipped: wayland: a held key recorded by $held (no recording from the desktop's stages)"
        continue
      fi
      before=$(wc -c <"$work/typed-held.txt")
      "$work/app/kestrow" --play --backend evdev "$work/held-$held.mcr" >"$work/held-$held.out" 2>&1
      code=$?
      sleep 0.5
      [ $code = 0 ] && ok "wayland: kestrow --play held-$held.mcr without --screen (exit 0)" ||
        { failed "wayland: kestrow --play held-$held.mcr: exit $code"; cat "$work/held-$held.out"; }
      # The table of the held keys notes the other systems' holds played here.
      case $held in
        elsewhere) how="as Windows and X record it" recorded= ;;
        kernel) how="here" recorded= ;;
        x11) how="on X11" recorded=x11 ;;
        win32) how="under Wine" recorded=win32 ;;
      esac
      $checks count "$work/typed-held.txt" a "$work/held-$held.mcr" "wayland: a held key recorded $how" \
        "$work/held-keys.txt" "$recorded" "$before"
    done
    stop_terminal
  fi
  $checks clicks "$work/typed-held-wayland.log" "$work/held-elsewhere.mcr" "wayland: kestrow --play, the desktop from the compositor"
  unwatch
  kill $wayland_pids 2>/dev/null
  wayland_pids=""
fi

# On two outputs, with kestrow --record and --play (the desktop from the
# compositor): the person clicks in the program on the second output and in
# the terminal on the first, then holds A 1.5 s, the kernel repeating it
# (which no Wayland program sees: the compositor's programs repeat it on
# the compositor's schedule); the recording is played into fresh programs.
# NAME is the compositor, DELAY and RATE its repeat; its outputs Virtual-1 (1024x768 at 0,0) and
# Virtual-2 (800x600 at 1024,0); its programs fill their output.
two_outputs() {  # two_outputs NAME DELAY RATE
  name=$1
  cat >"$work/$name-plan" <<PLAN
waitevent Kestrow pointer
sleep 500
move 200 0
sleep 30
move 200 0
sleep 30
move 200 0
sleep 30
move 200 -100
sleep 300
button 272 1
sleep 60
button 272 0
sleep 300
move -300 50
sleep 30
move -300 0
sleep 30
move -300 0
sleep 300
button 272 1
sleep 60
button 272 0
sleep 500
key 30 1
sleep 1500
key 30 0
sleep 700
PLAN
  clickdot "$name-dot1"
  terminal "$name-typed1" || return
  promptly timeout 150 "$tool" person "$work/$name-plan" >"$work/$name-plan.log" 2>&1 &
  person=$!
  timeout 150 "$work/app/kestrow" --record --backend evdev "$work/$name.mcr" >"$work/$name-record.out" 2>&1 &
  recorder=$!
  wait $person
  kill -TERM $recorder
  wait $recorder
  code=$?
  [ $code = 0 ] || { failed "$name: kestrow --record: exit $code"; cat "$work/$name-record.out"; }
  sleep 0.5
  stop_terminal
  kill $dot 2>/dev/null
  $checks landed "$work/$name-dot1-wayland.log" "$work/$name.mcr" 1024 0 800 600 "$name: recording on two outputs"
  $checks landed "$work/$name-typed1-wayland.log" "$work/$name.mcr" 0 0 1024 768 "$name: recording on two outputs"
  $checks held-recorded "$work/$name-plan.log" "$work/$name.mcr" $2 $3 "$work/$name-typed1.txt" \
    "$name: a hold recorded under the compositor's repeat ($2 ms, $3 a second)"
  clickdot "$name-dot2"
  terminal "$name-typed2" || return
  "$work/app/kestrow" --play --backend evdev "$work/$name.mcr" >"$work/$name-play.out" 2>&1
  code=$?
  [ $code = 0 ] || { failed "$name: kestrow --play: exit $code"; cat "$work/$name-play.out"; }
  sleep 0.5
  stop_terminal
  kill $dot 2>/dev/null
  $checks landed "$work/$name-dot2-wayland.log" "$work/$name.mcr" 1024 0 800 600 "$name: playback on two outputs"
  $checks landed "$work/$name-typed2-wayland.log" "$work/$name.mcr" 0 0 1024 768 "$name: playback on two outputs"
  $checks hold "$work/$name-typed2.txt" "$work/$name.mcr" "$name: the hold played" exact
  grep -q "^open Kestrow pointer Virtual-2" "$work/$name-watch.log" &&
    ok "$name: a pointer for each output (Kestrow pointer Virtual-1, Kestrow pointer Virtual-2)" ||
    failed "$name: no pointer for the second output: $(grep '^open' "$work/$name-watch.log" | sort -u | tr '\n' ' ')"
}
if [ -S "$XDG_RUNTIME_DIR/wayland-1" ]; then
  watch Kestrow "$work/weston-watch.log"
  two_outputs weston 400 40
  unwatch
  kill $wayland_pids 2>/dev/null
fi
kill "$weston" 2>/dev/null
wait "$weston" 2>/dev/null

# Sway (wlroots, its pixman renderer) as an ordinary user, seatd giving it
# the card and the input devices; its repeat after 600 ms, 25 a second; the
# programs fullscreen on their outputs' workspaces.
wayland_pids=""
seatd -u nobody -g nogroup >"$work/seatd.log" 2>&1 &
seatd=$!
until_true 30 test -S /run/seatd.sock || failed "sway: seatd did not start"
sway_home=$work/sway-home
mkdir -p "$sway_home" /run/kestrow-sway
chown nobody "$sway_home" /run/kestrow-sway
chmod 700 /run/kestrow-sway
cat >"$sway_home/config" <<CONFIG
output Virtual-1 mode 1024x768 pos 0 0 scale 1
output Virtual-2 mode 800x600 pos 1024 0 scale 1
workspace 1 output Virtual-1
workspace 2 output Virtual-2
assign [app_id="org.freedesktop.weston.wayland-clickdot"] workspace 2
assign [app_id="org.freedesktop.weston.wayland-terminal"] workspace 1
for_window [app_id="^org[.]freedesktop[.]weston[.]"] fullscreen enable
default_border none
input type:keyboard repeat_delay 600
input type:keyboard repeat_rate 25
CONFIG
setpriv --reuid=65534 --regid=65534 --clear-groups env -u WAYLAND_DISPLAY HOME="$sway_home" \
  XDG_RUNTIME_DIR=/run/kestrow-sway LIBSEAT_BACKEND=seatd WLR_BACKENDS=drm,libinput WLR_RENDERER=pixman \
  timeout 300 sway -c "$sway_home/config" >"$work/sway.log" 2>&1 &
sway=$!
export WAYLAND_DISPLAY=/run/kestrow-sway/wayland-1
if until_true 60 test -S "$WAYLAND_DISPLAY"; then
  ok "sway: runs as an ordinary user (nobody), seatd giving it the devices (DRM, pixman, two outputs)"
  watch Kestrow "$work/sway-watch.log"
  two_outputs sway 600 25
  unwatch
  kill $wayland_pids 2>/dev/null
else
  failed "sway: did not start"
  tail -20 "$work/sway.log"
fi
kill "$sway" "$seatd" "$idle" 2>/dev/null
wait 2>/dev/null
