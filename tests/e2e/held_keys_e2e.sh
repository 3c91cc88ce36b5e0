#!/usr/bin/env bash
# Held keys the same on every system: a real 1.5 s hold of the letter a,
# recorded on X11 (linux_e2e.sh), under Wine (win32_hotkeys_e2e.sh) and
# through the kernel's devices in the virtual machine (its seat plan), each
# played on the other systems. The virtual machine plays the X11 and Wine
# recordings into a terminal; this plays what came after it: the kernel's
# recording here on X11 and under Wine, and the X11 one under Wine. Then the
# table of all of them, from the lines each part noted (held-keys.txt here
# and in vm-files).
#
# A playback types one character for each key-down of the macro, exactly.
# Between the systems' recordings the count differs by the phase of the
# auto-repeat alone: each repeats after 660 ms, then every 40 ms (the X
# server's defaults; the test person's keyboard in the virtual machine is
# set to the same), so the hold's end at 1500 ms falls on the 22nd repeat's
# instant, and whether that repeat comes before the release depends on when
# the hold began within the timers' tick: one character either way.
# usage: held_keys_e2e.sh LINUX_BUILD WINDOWS_BUILD LOG_DIR
#   (DISPLAY set; a build given as "-" is left out; LOG_DIR holds the
#   recordings and the notes of the earlier stages)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
linux=$1 windows=$2
logs=$(cd "$3" && pwd)
export KESTROW_SHARE=$logs
new_work held
# How far apart two systems' recordings of the same hold may be, in
# characters (see above).
tolerance=1
x11_held=$logs/x11-held.mcr win32_held=$logs/win32-held.mcr kernel_held=$logs/vm-files/held-kernel.mcr

where() {  # where SYSTEM: the system in words
  case $1 in
    x11) echo "on X11" ;;
    win32) echo "under Wine" ;;
    kernel) echo "through the kernel's devices" ;;
  esac
}
# plays RECORDED_ON PLAYED_ON MACRO COMMAND...: COMMAND plays MACRO into the
# target (typed.txt); its a's against the macro's presses.
plays() {
  local recorded=$1 system=$2 macro=$3 presses played
  shift 3
  if [ ! -f "$macro" ]; then
    skip "a 1.5 s hold recorded $(where "$recorded") types as many a's $(where "$system")" "no recording: $macro"
    return
  fi
  : >"$work/typed.txt"
  "$@" >>"$work/play.log" 2>&1
  sleep 0.5
  presses=$(a_presses "$macro") played=$(tr -cd a <"$work/typed.txt" | wc -c)
  note_held "$recorded" "$system" "$presses" "$played"
  check "a 1.5 s hold recorded $(where "$recorded") types its $presses a's $(where "$system") (typed $played)" \
    bash -c "[ $presses -gt 5 ] && [ $played -eq $presses ]"
}
: >"$work/typed.txt"

if [ "$linux" != - ]; then
  build=$(cd "$linux" && pwd)
  echo "== on X11"
  show_autorepeat
  "$build/kestrow_x11_target" "$work/typed.txt" & pids+=($!)
  sleep 1
  xdotool mousemove 750 675 click 1  # the target takes the keys
  sleep 0.3
  plays kernel x11 "$kernel_held" "$build/kestrow" --play "$kernel_held"
  kill "${pids[@]}" 2>/dev/null
  wait 2>/dev/null
fi

if [ "$windows" != - ]; then
  echo "== under Wine"
  wine_program "$(cd "$windows" && pwd)" kestrow_target.exe
  wine "$work/kestrow_target.exe" "$(winpath "$work/typed.txt")" >>"$work/wine.log" 2>&1 & pids+=($!)
  target=$(wait_window "Kestrow target" 60)
  xdotool windowactivate --sync "$target" 2>/dev/null
  xdotool mousemove --window "$target" 50 50 click 1
  sleep 0.3
  for recorded in x11 kernel; do
    macro=$x11_held
    [ $recorded = kernel ] && macro=$kernel_held
    plays $recorded win32 "$macro" wine "$app/kestrow.exe" --play "$(winpath "$macro")"
  done
fi

echo "== every system's hold on every system"
PYTHONPATH="$here/../tools" python3 - "$tolerance" "$logs/held-keys.txt" "$logs/vm-files/held-keys.txt" "$kernel_held" <<'PY' | tee "$work/table.txt"
import os, sys
tolerance, notes, kernel = int(sys.argv[1]), sys.argv[2:4], sys.argv[4]
systems = ["x11", "win32", "kernel"]
cells, presses = {}, {}
for path in notes:
    if os.path.exists(path):
        for line in open(path):
            words = line.split()
            if len(words) == 4 and words[2].isdigit() and words[3].isdigit():
                cells[(words[0], words[1])] = int(words[3])
                presses[words[0]] = int(words[2])
if os.path.exists(kernel) and "kernel" not in presses:
    import mcr
    presses["kernel"] = sum(1 for e in mcr.read(kernel) if e.message == mcr.KEY_DOWN and (e.low >> 8) & 0xFF == 0x1E)
print("a's typed by a 1.5 s hold of a (the recording's key downs in brackets; along the diagonal what the hold")
print("typed as it was recorded; the kernel's devices play into a Wayland terminal in the virtual machine):")
print(f"  {'recorded on':<14}" + "".join(f"{'played on ' + s:>18}" for s in systems))
for r in systems:
    row = "".join(f"{str(cells.get((r, p), '-')):>18}" for p in systems)
    print(f"  {r + ' (' + str(presses.get(r, '-')) + ')':<14}{row}")
missing = [f"{r} on {p}" for r in systems for p in systems if r != p and (r, p) not in cells]
off = [f"{r} on {p}: {cells[(r, p)]} of {presses[r]}" for r in systems for p in systems
       if r != p and (r, p) in cells and cells[(r, p)] != presses[r]]
counts = [presses[s] for s in systems if s in presses]
spread = max(counts) - min(counts) if counts else 0
print(f"every recording played on every other system: {'yes' if not missing else 'no, not ' + ', '.join(missing)}")
print(f"each typed its key downs: {'yes' if not off else 'no: ' + '; '.join(off)}")
print(f"the systems' recordings of the hold: {counts}, within {spread} of each other (tolerance {tolerance})")
print(f"result: {int(not missing)} {int(not off)} {int(len(counts) == 3 and spread <= tolerance)}")
PY
read -r _ all_played all_typed agree <<<"$(grep '^result:' "$work/table.txt")"
check "every system's recording of the hold was played on both others" test "${all_played:-0}" = 1
check "... and typed as many a's as it has key downs" test "${all_typed:-0}" = 1
check "the three systems' recordings of the hold are within $tolerance a of each other" test "${agree:-0}" = 1

summary "held keys"
