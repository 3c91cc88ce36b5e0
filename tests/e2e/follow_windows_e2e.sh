#!/usr/bin/env bash
# End-to-end tests of following windows with the real Linux program on an X
# display with a window manager: a macro of clicks on the test calculator
# (7 * 9 =) recorded with --follow-windows, then played where the calculator
# opened elsewhere and larger, where it opens only after the playback began,
# without following, and where it never comes.
# usage: follow_windows_e2e.sh BUILD_DIR   (DISPLAY set; the build has
#   kestrow and kestrow_x11_calc)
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

# The calculator, its display's text in $work/calc.txt; $calc is its PID.
calc=""
start_calc() {  # start_calc [OPTION...]
  rm -f "$work/calc.txt"
  "$build/kestrow_x11_calc" "$@" "$work/calc.txt" >/dev/null &
  calc=$!
  pids+=("$calc")
}
open_calc() {  # open_calc [OPTION...]: started and on the screen; sets WX WY (its client area)
  start_calc "$@"
  local w
  w=$(wait_window "Kestrow calc") && wait_file "$work/calc.txt" && geometry "$w"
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

# The keys' centres from the calculator's client corner (x_calc.cpp).
key_7="40 80" key_times="250 130" key_9="180 80" key_equals="180 230"
click_key() {  # click_key "DX DY": on the calculator at WX, WY
  set -- $1
  xdotool mousemove $((WX + $1)) $((WY + $2))
  sleep 0.15
  xdotool click 1
  sleep 0.25
}

# The recording's window records: each names the calculator, at the corner
# it had (python prints what is wrong).
window_records_name_calc() {  # window_records_name_calc FILE X Y
  python3 - "$1" "$2" "$3" "$here/../tools" <<'EOF'
import sys
sys.path.insert(0, sys.argv[4])
import mcr
events = mcr.read(sys.argv[1])
x, y = int(sys.argv[2]), int(sys.argv[3])
h = 2166136261
for b in b"kestrow-calc\0KestrowCalc":
    h = ((h ^ b) * 16777619) & 0xFFFFFFFF
windows = [i for i, e in enumerate(events) if e.message == 0xA000]
presses = [e for e in events if e.message == mcr.LEFT_DOWN]
ok = len(windows) >= len(presses) == 4
for i in windows:
    e = events[i]
    signed = lambda v: v - (1 << 32) if v >= 1 << 31 else v
    text = b""
    for n in events[i + 1:]:
        if n.message != 0xA001:
            break
        text += b"".join(v.to_bytes(4, "little") for v in (n.low, n.high, n.hwnd))
    name = text.rstrip(b"\0").decode()
    if e.low != h or (signed(e.high), signed(e.hwnd)) != (x, y) or name != "kestrow-calc\nKestrowCalc":
        print("window record", hex(e.low), signed(e.high), signed(e.hwnd), repr(name), "expected", hex(h), x, y)
        ok = False
if not ok:
    print(len(windows), "window records for", len(presses), "presses")
sys.exit(0 if ok else 1)
EOF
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

# a. Recording: four clicks on the calculator at (100, 100).
open_calc --at 100,100
recX=$WX recY=$WY
"$app" --record --follow-windows "$work/calc.mcr" >"$work/record.out" 2>&1 &
rec=$!
pids+=("$rec")
sleep 1.5
for key in "$key_7" "$key_times" "$key_9" "$key_equals"; do click_key "$key"; done
kill -INT "$rec"
wait_exit "$rec" 10
check "--record --follow-windows ends with exit 0 at SIGINT (exit $CODE)" test "$CODE" = 0
check "... the clicks reached the calculator: it reads 63" reads 63
check "... each press has a window record naming the calculator at its corner ($recX, $recY)" \
  window_records_name_calc "$work/calc.mcr" "$recX" "$recY"
close_calc
# When the playback comes to the first window record, in seconds.
lead=$(python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import mcr
print(next((e.time for e in mcr.read(sys.argv[2]) if e.message == 0xA000), 0) / 1000)" "$here/../tools" "$work/calc.mcr")

# b. The calculator 300 px further right and down, and larger.
open_calc --at 400,400 --size 520,420
check "the calculator opened elsewhere ($WX, $WY)" test "$((WX - recX)),$((WY - recY))" = "300,300"
play "$work/play-moved.out" --follow-windows "$work/calc.mcr"
check "--play --follow-windows with the calculator moved and larger: exit 0 (exit $CODE)" test "$CODE" = 0
check "... and it reads 63 (it reads $(cat "$work/calc.txt"))" reads 63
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
check "... and it reads 63 (it reads $(cat "$work/calc.txt"))" reads 63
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
check "... and it reads 63 (it reads $(cat "$work/calc.txt" 2>/dev/null))" reads 63
close_calc

# d. Without following, the clicks go to the screen positions recorded.
open_calc --at 100,100
play "$work/play-plain.out" "$work/calc.mcr"
check "--play without following, the calculator where it was: exit 0 (exit $CODE)" test "$CODE" = 0
check "... and it reads 63 (it reads $(cat "$work/calc.txt"))" reads 63
close_calc
open_calc --at 400,400 --size 520,420
play "$work/play-plain-moved.out" "$work/calc.mcr"
check "--play without following, the calculator moved: exit 0 (exit $CODE)" test "$CODE" = 0
check "... and the clicks missed it (it reads $(cat "$work/calc.txt"))" reads_not 63
close_calc

# e. No calculator at all: the playback stops after the longest wait.
settings $'[Playback]\nWindowWait=2\n'
play "$work/play-missing.out" --follow-windows "$work/calc.mcr"
check "--play --follow-windows without the calculator: exit 3 (exit $CODE)" test "$CODE" = 3
check "... after the longest wait, 2 s, from its first click ($lead s in), and not much later (${PLAY_SECONDS} s)" \
  python3 -c "import sys; t = float('$PLAY_SECONDS'); sys.exit(0 if $lead + 2 <= t < $lead + 5 else 1)"
check "... and says which window it waited for: $(tr '\n' ' ' <"$work/play-missing.out")" \
  grep -q "kestrow-calc.*KestrowCalc" "$work/play-missing.out"
settings

summary "follow windows end-to-end"
