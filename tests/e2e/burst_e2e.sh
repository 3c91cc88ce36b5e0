#!/usr/bin/env bash
# A burst of input recorded whole: another program (kestrow_x11_burst) sends
# keys and moves as fast as the X server takes them while `kestrow --record`
# or the window's Record records, on a quiet machine and on a busy one (a
# CPU hog on every core beside it). Every event the program sent must be in
# the macro, in order (check_burst.py). On the busy machine the program's
# reader of the RECORD connection runs at the real-time priority the test's
# user (root) is granted; see docs/linux.md for a user who is not.
# usage: burst_e2e.sh BUILD_DIR   (DISPLAY set)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$(cd "$1" && pwd)
new_work burst-e2e
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" "$work/app" && chmod 700 "$XDG_RUNTIME_DIR"
app=$work/app/kestrow
cp "$build/kestrow" "$app"
printf '[Stat]\nStart=5\n' >"$work/app/kestrow.ini"  # past the first start
cd "$work" || exit 1

# The grid the burst's moves go to: along the bottom of the screen.
grid="20 900 1000"
burst() { "$build/kestrow_x11_burst" "$1" $grid >/dev/null; }
whole() {  # whole FILE COUNT: the burst of COUNT events is in FILE, whole and in order
  # shellcheck disable=SC2086
  python3 "$here/check_burst.py" "$1" "$2" $grid
}

record_burst() {  # record_burst FILE COUNT: `kestrow --record` while the burst comes
  "$app" --record "$1" >>"$work/kestrow.log" 2>&1 &
  local recorder=$!
  sleep 1
  burst "$2"
  sleep 1  # the loop hands the last of it to the recording
  kill -INT "$recorder"
  wait "$recorder"
}

window_burst() {  # window_burst FILE COUNT: the window's Record, the burst into another program, Stop
  "$app" "$1" >>"$work/kestrow.log" 2>&1 &
  pids+=($!)
  local main target
  main=$(wait_window "Kestrow 1.00") || return 1
  click_main "$main" 568 10  # Record
  # Keys that go to Kestrow's own window are no part of a recording: the
  # burst's go to another program's.
  target=$(wait_window "Kestrow target") || return 1
  xdotool windowactivate --sync "$target" 2>/dev/null
  sleep 0.3
  burst "$2"
  sleep 1
  click_main "$main" 567 31  # Stop
  wait_file "$1" 5
  exit_kestrow
}

"$build/kestrow_x11_target" "$work/typed.txt" &
pids+=($!)
for load in quiet busy; do
  echo "== a burst on a $load machine"
  hog=""
  if [ "$load" = busy ]; then
    stress-ng --cpu "$(nproc)" --timeout 120s --quiet &
    hog=$!
    sleep 1
  fi
  record_burst "$work/cli-$load.mcr" 10000
  check "--record keeps a burst of 10,000 keys and moves whole, on a $load machine" whole "$work/cli-$load.mcr" 10000
  record_burst "$work/cli-long-$load.mcr" 90000
  check "--record keeps a burst of 90,000 keys and moves whole, on a $load machine" whole "$work/cli-long-$load.mcr" 90000
  window_burst "$work/window-$load.mcr" 10000
  check "the window's Record keeps a burst of 10,000 keys and moves whole, on a $load machine" \
    whole "$work/window-$load.mcr" 10000
  if [ -n "$hog" ]; then
    kill "$hog"
    wait "$hog" 2>/dev/null
  fi
done

summary "burst end-to-end"
