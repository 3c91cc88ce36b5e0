#!/bin/sh
# The kernel-input tests, run as root inside the virtual machine (run_vm.sh
# boots it; vm_stage.sh runs the stage): Kestrow records a person's uinput
# devices and plays through its own, read back from them and through
# libinput; the person's Ctrl+Break cancels; the playback's own does not;
# without access the message is clear; the timing beside a plain uinput
# loop. One "ok:"/"FAILED:" line each, then the stage's line.
#   vm_tests.sh BUILD_DIR
build=$1
here=$(dirname "$0")
out=/run/kestrow-vm
work=$(mktemp -d)
tool=$build/kestrow_vm_tool
checks="python3 $here/vm_checks.py"
screen=1024x768
# Every wait below is for an event (a device there, a line written, a
# process ended), never for a fixed time, with limits a busy host does not
# reach: the machine is emulated, and a host with every core taken runs it
# three times slower.
kestrow() { timeout -s INT 150 "$build/kestrow" "$@"; }
ok() { echo "ok: $1"; }
failed() { echo "FAILED: $1"; }
# until_true SECONDS COMMAND...: true once COMMAND succeeds, polling.
until_true() {
  limit=$(($(date +%s) + $1))
  shift
  while ! "$@" 2>/dev/null; do
    [ "$(date +%s)" -ge $limit ] && return 1
    sleep 0.1
  done
}
# The readers of the devices read each event as it comes, before anything
# else the machine runs (a device's events still unread when it goes are
# lost to its readers).
promptly() { chrt -f 50 "$@"; }
# watch PREFIX LOG: a reader of those devices, in the background ($watcher),
# once it reads them.
watch() {
  promptly timeout 300 "$tool" watch "$1" "$2" &
  watcher=$!
  until_true 60 grep -q "^watching" "$2" || failed "the watcher of $1 did not start"
}
# What the devices hold is read before the watcher ends.
unwatch() {
  kill -TERM "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
}
libinput_view() {
  promptly timeout 300 stdbuf -oL libinput debug-events --udev seat0 --show-keycodes >"$1" 2>&1 &
  viewer=$!
  until_true 60 grep -q "DEVICE_ADDED" "$1" || failed "libinput debug-events did not start"
}
# libinput's reader prints what it read as it reads it: the events of the
# devices that are gone are all there once it has printed their removal.
unview() {
  until_true 30 sh -c "! grep -q 'DEVICE_ADDED *Kestrow' '$1' || grep -q 'DEVICE_REMOVED *Kestrow' '$1'"
  kill -TERM "$viewer" 2>/dev/null
  wait "$viewer" 2>/dev/null
}
# record_during PLAN MACRO OUT [COMMAND...]: kestrow --record into MACRO (its
# output in OUT) while the person does PLAN (its log in PLAN.log); COMMAND
# runs once the plan is done, while Kestrow still records; then SIGTERM ends
# the recording. Sets code to its exit status.
record_during() {
  local plan=$1 macro=$2 out=$3 person recorder
  shift 3
  promptly timeout 150 "$tool" person "$plan" >"$plan.log" &
  person=$!
  timeout 150 "$build/kestrow" --record --backend evdev --screen $screen "$macro" >"$out" 2>&1 &
  recorder=$!
  wait $person
  [ $# -gt 0 ] && "$@"
  kill -TERM $recorder
  wait $recorder
  code=$?
}

{
  t0=$(date +%s)
  phase() { echo "== $1 ($(($(date +%s) - t0)) s in)"; }
  phase "the machine"
  if modprobe evdev && modprobe uinput && [ -c /dev/uinput ]; then ok "modprobe evdev uinput"; else failed "modprobe evdev uinput"; fi
  # Kestrow's udev rule, as its package installs it.
  mkdir -p /run/udev/rules.d && cp "$out/70-kestrow-uinput.rules" /run/udev/rules.d/
  /lib/systemd/systemd-udevd --daemon >/dev/null 2>&1
  # udevadm does nothing in a chroot unless told to.
  export SYSTEMD_IGNORE_CHROOT=1
  # The devices there before udev are added again, as a boot does: a
  # "change" gives them their properties but not their group and mode.
  udevadm trigger --action=add && udevadm settle && ok "udev gives the devices their properties" || failed "udev"

  phase "the backend's scenarios"
  (cd "$work" && timeout 150 "$build/kestrow_evdev_tests" --gtest_output="xml:$work/contract.xml" >"$out/contract.log" 2>&1)
  $checks gtest "contract" "$work/contract.xml"

  phase "kestrow --record: what a person does"
  cat >"$work/plan" <<PLAN
waitevent Kestrow pointer
sleep 300
key 42 1
sleep 20
key 30 1
sleep 20
key 30 0
sleep 20
key 42 0
sleep 20
key 54 1
sleep 20
key 48 1
sleep 20
key 48 0
sleep 20
key 54 0
sleep 20
key 97 1
sleep 20
key 97 0
sleep 20
key 100 1
sleep 20
key 100 0
sleep 20
key 103 1
sleep 20
key 103 0
sleep 20
key 108 1
sleep 20
key 108 0
sleep 20
key 105 1
sleep 20
key 105 0
sleep 20
key 106 1
sleep 20
key 106 0
sleep 20
key 101 1
sleep 20
key 101 0
sleep 20
key 112 1
sleep 20
key 112 0
sleep 20
key 118 1
sleep 20
key 118 0
sleep 20
key 120 1
sleep 20
key 120 0
sleep 20
move 10 5
sleep 20
move -3 7
sleep 20
move 25 0
sleep 20
button 272 1
sleep 30
button 272 0
sleep 60
button 273 1
sleep 20
button 273 0
sleep 60
button 274 1
sleep 20
button 274 0
sleep 60
move 4 -2
sleep 20
button 275 1
sleep 20
button 275 0
sleep 60
button 276 1
sleep 20
button 276 0
sleep 60
wheel 1
sleep 20
wheel -2
sleep 20
hwheel 1
sleep 300
PLAN
  libinput_view "$work/libinput-record.log"
  watch Kestrow "$work/record-watch.log"
  keys_watcher=$watcher
  watch "Test person keyboard" "$work/record-keys.log"
  record_during "$work/plan" "$work/rec.mcr" "$work/record.out"
  unwatch
  watcher=$keys_watcher
  unwatch
  unview "$work/libinput-record.log"
  [ $code = 0 ] && ok "record: kestrow --record ends with 0 on SIGTERM" || { failed "record: exit $code"; cat "$work/record.out"; }
  $checks record "$work/plan.log" "$work/rec.mcr" "$work/record-watch.log" "$work/record-keys.log"
  grep -q "POINTER_MOTION_ABSOLUTE.*50\.00/ *50\.00" "$work/libinput-record.log" &&
    ok "record: libinput puts Kestrow's pointer at 50.00/50.00, the centre" ||
    failed "record: libinput did not see the pointer at the centre"

  phase "kestrow --record: a key typed while its devices are being made"
  printf 'waitname Kestrow keyboard\nkey 30 1\nsleep 20\nkey 30 0\nwaitevent Kestrow pointer\nsleep 300\nkey 48 1\nsleep 20\nkey 48 0\nsleep 300\n' \
    >"$work/made-plan"
  record_during "$work/made-plan" "$work/made.mcr" "$work/made.out"
  $checks made "$work/made.mcr" "$work/made-plan.log"

  phase "kestrow --record: two keyboards, the keys past 127, a held key"
  # Shift held on both keyboards, A typed on the second; then keys a PC
  # keyboard's first 127 codes do not have; then A held for 1.5 s, the
  # keyboard repeating it as the X server does by default (after 660 ms,
  # every 40 ms), so that the hold is recorded as on X11 and under Wine.
  # The keyboard repeats it itself: the kernel's repeat timer, re-armed
  # from each late tick of the emulated machine, repeats every 44 ms or so
  # (19 repeats in 1.5 s rather than 21 or 22).
  cat >"$work/seat-plan" <<PLAN
waitevent Kestrow pointer
sleep 300
key 42 1
sleep 20
key2 42 1
sleep 20
key 42 0
sleep 20
key2 30 1
sleep 20
key2 30 0
sleep 20
key2 42 0
sleep 20
key 183 1
sleep 20
key 183 0
sleep 20
key 194 1
sleep 20
key 194 0
sleep 20
key 115 1
sleep 20
key 115 0
sleep 20
key 122 1
sleep 20
key 122 0
sleep 20
key 117 1
sleep 20
key 117 0
sleep 20
key 89 1
sleep 20
key 89 0
sleep 20
key 140 1
sleep 20
key 140 0
sleep 20
hold 30 1500 660 40
sleep 300
PLAN
  watch "Test person keyboard" "$work/seat-keys.log"
  # Kestrow's devices are in the kernel's list while it records.
  kernel_devices() { cat /proc/bus/input/devices >"$work/devices.txt"; }
  record_during "$work/seat-plan" "$work/seat.mcr" "$work/seat.out" kernel_devices
  unwatch
  $checks seat "$work/seat.mcr" "$work/seat-keys.log" "$work/held-keys.txt"
  # The hold alone, for the other systems (vm-files/held-kernel.mcr).
  python3 -c "
import sys; sys.path.insert(0, '$here/../tools'); import mcr
seat = mcr.read('$work/seat.mcr')
last = max(i for i, e in enumerate(seat) if e.message == 0x101 and (e.low >> 8) & 0xFF == 0x21)
held = [e for e in seat[last + 1:] if e.message in (0x100, 0x101)]
mcr.write('$work/held-kernel.mcr', [(e.message, e.low, e.high, e.time - held[0].time + 300) for e in held])
"
  $checks keyboard "$work/devices.txt"

  phase "signals during start-up"
  python3 -c "
import sys; sys.path.insert(0, '$here/../tools'); import mcr
ev = [(0x100, 0x10 | 0x2A << 8, 1, 0), (0x100, 0x41 | 0x1E << 8, 1, 10), (0x101, 0x41 | 0x1E << 8, 1, 20)]
mcr.write('$work/long.mcr', ev + [(0x200, 100 + i, 200, 100 + i * 100) for i in range(600)])
"
  # Started from a script, in the background: the shell hands the program
  # SIGINT ignored. The signal comes as soon as the program's first line
  # has taken it (SigCgt), before any device is made: until then, loading
  # the program's libraries (over 9p, emulated) may take longer than a
  # second, and no program can take a signal then.
  catches_int() { [ $((0x$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0) & 2)) != 0 ]; }
  "$build/kestrow" --record --backend evdev --screen $screen "$work/early.mcr" >"$work/early-record.out" 2>&1 &
  recorder=$!
  started=$(date +%s%N)
  waited=0
  while ! catches_int $recorder && [ $waited -lt 2000 ]; do sleep 0.01; waited=$((waited + 1)); done
  kill -INT $recorder
  echo "   the program's first line ran $((($(date +%s%N) - started) / 1000000)) ms after it was started"
  waited=0
  while kill -0 $recorder 2>/dev/null && [ $waited -lt 120 ]; do sleep 0.5; waited=$((waited + 1)); done
  kill -0 $recorder 2>/dev/null && { kill -KILL $recorder; code=killed; } || { wait $recorder; code=$?; }
  [ "$code" = 0 ] && [ -f "$work/early.mcr" ] && ok "signals: SIGINT at kestrow --record's first line ends it, the file written (exit 0)" ||
    { failed "signals: SIGINT at --record's first line: exit $code"; cat "$work/early-record.out"; }
  watch Kestrow "$work/early-watch.log"
  "$build/kestrow" --play --backend evdev --screen $screen "$work/long.mcr" >"$work/early-play.out" 2>&1 &
  player=$!
  # As for the recording: once its first line has taken the signal, which in
  # the emulated machine may be later than 1.6 s, and before its devices are
  # made.
  waited=0
  while ! catches_int $player && [ $waited -lt 2000 ]; do sleep 0.01; waited=$((waited + 1)); done
  kill -INT $player
  waited=0
  while kill -0 $player 2>/dev/null && [ $waited -lt 120 ]; do sleep 0.5; waited=$((waited + 1)); done
  kill -0 $player 2>/dev/null && { kill -KILL $player; code=killed; } || { wait $player; code=$?; }
  unwatch
  [ "$code" = 2 ] && ok "signals: SIGINT during kestrow --play's start cancels it (exit 2)" ||
    { failed "signals: SIGINT during --play's start: exit $code"; cat "$work/early-play.out"; }
  $checks held "$work/early-watch.log" "signals: nothing left pressed after the early SIGINT"

  phase "kestrow --play: Kestrow's own devices"
  libinput_view "$work/libinput-play.log"
  watch Kestrow "$work/play-watch.log"
  kestrow --play --backend evdev --screen $screen "$work/rec.mcr" >"$work/play.out" 2>&1
  code=$?
  unwatch
  unview "$work/libinput-play.log"
  [ $code = 0 ] && ok "play: exit 0" || { failed "play: exit $code"; cat "$work/play.out"; }
  $checks play "$work/rec.mcr" "$work/play-watch.log" "$work/libinput-play.log"
  $checks held "$work/play-watch.log" "play: nothing left pressed"
  grep -q "^open Kestrow keyboard" "$work/play-watch.log" && grep -q "^gone Kestrow keyboard" "$work/play-watch.log" &&
    ok "play: the devices come with the playback and go with it" || failed "play: the devices' coming and going"

  phase "the person's Ctrl+Break cancels"
  python3 -c "
import sys; sys.path.insert(0, '$here/../tools'); import mcr
ev = [(0x100, 0x10 | 0x2A << 8, 1, 0), (0x100, 0x41 | 0x1E << 8, 1, 10), (0x101, 0x41 | 0x1E << 8, 1, 20)]
ev += [(0x200, 100 + i, 200, 100 + i * 100) for i in range(600)]
mcr.write('$work/long.mcr', ev)
ev = [(0x100, 0x11 | 0x1D << 8, 1, 0), (0x100, 0x03 | 0x46 << 8, 0x8001, 20), (0x101, 0x03 | 0x46 << 8, 0x8001, 40),
      (0x101, 0x11 | 0x1D << 8, 1, 60), (0x100, 0x41 | 0x1E << 8, 1, 80), (0x101, 0x41 | 0x1E << 8, 1, 100)]
mcr.write('$work/own-break.mcr', ev)
"
  printf 'waitevent Kestrow pointer\nsleep 300\nkey 29 1\nsleep 50\nkey 119 1\nsleep 400\nkey 119 0\nkey 29 0\n' >"$work/break-plan"
  watch Kestrow "$work/break-watch.log"
  promptly timeout 150 "$tool" person "$work/break-plan" >/dev/null &
  person=$!
  start=$(date +%s)
  kestrow --play --backend evdev --screen $screen "$work/long.mcr" >"$work/break.out" 2>&1
  code=$?
  took=$(($(date +%s) - start))
  wait $person
  unwatch
  [ $code = 2 ] && [ $took -lt 45 ] && ok "cancel: the person's Ctrl+Break held during a play ends it with 2 (the run took ${took} s of 60)" ||
    { failed "cancel: exit $code after ${took}s"; cat "$work/break.out"; }
  $checks held "$work/break-watch.log" "cancel: nothing left pressed (EVIOCGKEY on Kestrow's keyboard)"

  kestrow --play --backend evdev --screen $screen "$work/own-break.mcr" >"$work/own.out" 2>&1
  code=$?
  [ $code = 0 ] && ok "cancel: a macro that plays its own Ctrl+Break finishes" || { failed "own Ctrl+Break: exit $code"; cat "$work/own.out"; }

  phase "the hotkeys: the playback's own chords, the person's Pause under hands off"
  python3 -c "
import sys; sys.path.insert(0, '$here/../tools'); import mcr
mods = [0x11 | 0x1D << 8, 0x12 | 0x38 << 8, 0x10 | 0x2A << 8]
ev, t = [], 0
for key in (0x50 | 0x19 << 8, 0x20 | 0x39 << 8):  # Ctrl+Alt+Shift+P, then Ctrl+Alt+Shift+Space
    for low in mods + [key]:
        t += 20; ev.append((0x100, low, 1, t))
    for low in [key] + mods[::-1]:
        t += 20; ev.append((0x101, low, 1, t))
ev += [(0x100, 0x41 | 0x1E << 8, 1, t + 20), (0x101, 0x41 | 0x1E << 8, 1, t + 40)]
mcr.write('$work/own-chords.mcr', ev)
mcr.write('$work/short.mcr', [(0x200, 100 + i, 200, i * 100) for i in range(40)])
"
  kestrow --play --backend evdev --screen $screen "$work/own-chords.mcr" >"$work/own-chords.out" 2>&1
  code=$?
  [ $code = 0 ] && ! grep -q 'kestrow: paused' "$work/own-chords.out" &&
    ok "hotkeys: a macro holding the Play/Stop and Pause chords plays to its end (its own device's keys are no hotkey)" ||
    { failed "hotkeys: the macro's own chords: exit $code"; cat "$work/own-chords.out"; }
  chord='key 29 1\nkey 56 1\nkey 42 1\nkey 57 1\nsleep 50\nkey 57 0\nkey 42 0\nkey 56 0\nkey 29 0\n'
  printf "waitevent Kestrow pointer\nsleep 500\n${chord}sleep 1500\n${chord}" >"$work/pause-plan"
  promptly timeout 150 "$tool" person "$work/pause-plan" >/dev/null &
  person=$!
  kestrow --play --stop-on-input --backend evdev --screen $screen "$work/short.mcr" >"$work/pause.out" 2>&1
  code=$?
  wait $person
  [ $code = 0 ] && grep -q 'kestrow: paused' "$work/pause.out" && grep -q 'kestrow: resumed' "$work/pause.out" &&
    ok "hotkeys: the person's Pause chord pauses and resumes a --stop-on-input play, which ends with 0" ||
    { failed "hotkeys: Pause under hands off: exit $code"; cat "$work/pause.out"; }

  phase "without access"
  chmod 755 "$work"
  chmod 644 "$work/long.mcr"
  as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp "$build/kestrow" "$@"; }
  watch Kestrow "$work/nobody-watch.log"
  as_nobody --play --backend evdev --screen $screen "$work/long.mcr" >"$work/nobody-play.out" 2>&1
  code=$?
  grep -q "/dev/uinput" "$work/nobody-play.out" && grep -q "setfacl -m u:nobody:rw /dev/uinput" "$work/nobody-play.out" &&
    [ $code = 1 ] && ok "access: playing without /dev/uinput names it and the fix" ||
    { failed "access: play said (exit $code):"; cat "$work/nobody-play.out"; }
  as_nobody --record --backend evdev --screen $screen "$work/nobody.mcr" >"$work/nobody-record.out" 2>&1
  code=$?
  grep -q "/dev/input/event" "$work/nobody-record.out" && grep -q "usermod -aG input nobody" "$work/nobody-record.out" &&
    [ $code = 1 ] && [ ! -e "$work/nobody.mcr" ] && ok "access: recording without the input devices names them and the fix" ||
    { failed "access: record said (exit $code):"; cat "$work/nobody-record.out"; }
  unwatch
  ! grep -q "^open" "$work/nobody-watch.log" && ok "access: nothing else happens (no device made)" ||
    failed "access: a device was made"
  echo "   kestrow said: $(cat "$work/nobody-play.out")"

  phase "timing"
  python3 "$here/vm_checks.py" timing-macro "$work/timing.mcr"
  # In turns, twice each, so that both have the machine as it is then:
  # Kestrow plays the schedule, then the plain loop.
  for round in 1 2; do
    watch "Kestrow pointer" "$work/timing-kestrow-$round.log"
    kestrow --play --backend evdev --screen $screen "$work/timing.mcr" >/dev/null 2>&1
    unwatch
    watch "Plain loop" "$work/timing-loop-$round.log"
    timeout 150 "$tool" loop "$work/timing.mcr" $screen
    unwatch
    $checks timing "$work/timing.mcr" "$work/timing-kestrow-$round.log" "$work/timing-loop-$round.log" "round $round"
  done

  phase "a Wayland compositor"
  . "$here/vm_wayland.sh"
} >"$out/vm-tests.log" 2>&1
mkdir -p "$out/files"
cp "$work"/*.log "$work"/*.out "$work"/*.mcr "$work"/*.txt "$work"/*.png "$out/files/" 2>/dev/null
echo "vm tests: done" >>"$out/vm-tests.log"
